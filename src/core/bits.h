// Bit loops compile to popcnt / tzcnt / lzcnt.
#pragma once
#include <bit>
#include "core/types.h"

// Counts, finds and clears the set bits of a bitboard, where a bit's index is its square number.
inline int PopCount(Bitboard b) { return std::popcount(b); }
inline Square LowestBit(Bitboard b) { return std::countr_zero(b); }
// An empty board gives 63 - 64 = -1, which equals NoSquare; LowestBit gives 64 instead.
inline Square HighestBit(Bitboard b) { return 63 - std::countl_zero(b); }
inline Square PopLowest(Bitboard& b) {
  Square s = LowestBit(b);
  b &= b - 1;
  return s;
}
inline bool MoreThanOne(Bitboard b) { return (b & (b - 1)) != 0; }
