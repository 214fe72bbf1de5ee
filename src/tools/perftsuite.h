// The perft suite: every position of an EPD file counted to each depth up to a chosen one
// and compared with the file's expected counts.
#pragma once

struct Position;
struct ToolConsole;

// The "perftsuite" / "pe" command on `pos`, the position that console.setBoard sets.
// Everything is asked for interactively; console.showBoard draws each position before it is
// counted.
void PerftSuiteCommand(Position& pos, const ToolConsole& console);

// The vertical line between the columns of a row, U+2502 in UTF-8.
inline constexpr const char* RowSeparator = "\xE2\x94\x82";
