// Text helpers shared by every parser: trimming, case, the tokenizer, number reading.
#pragma once
#include <cstdint>
#include <string>
#include "core/types.h"

// Removes every character with code 0..32 from both ends.
std::string Trim(const std::string& s);
// Change only the 26 ASCII letters.
std::string ToLower(std::string s);
std::string ToUpper(std::string s);

// Takes the first token of `source` up to `separator`; `source` keeps the trimmed rest.
// With a blank separator, runs of blanks are collapsed first.
std::string NextToken(std::string& source, char separator);

// Reads a whole decimal number (optional sign). Text that is not a number gives
// `fallback`; a number beyond the 64-bit range saturates instead of wrapping.
int64_t ParseInt64(const std::string& text, int64_t fallback);
// The same, clamped into [lo, hi] once it is known to be a number.
int64_t ParseClamped(const std::string& text, int64_t fallback, int64_t lo, int64_t hi);
// True when the text is a whole number (sign allowed).
bool IsNumber(const std::string& text);

std::string SquareToText(Square s);
Square TextToSquare(const std::string& text);
