// The perft suite: every position of an EPD file counted to each depth up to a chosen one
// and compared with the file's expected counts.
#pragma once

// The "perftsuite" / "pe" command. Everything is asked for interactively; `showBoard` draws
// each position before it is counted.
void PerftSuiteCommand(void (*showBoard)());

// The vertical line between the columns of a row, U+2502 in UTF-8.
inline constexpr const char* RowSeparator = "\xE2\x94\x82";
