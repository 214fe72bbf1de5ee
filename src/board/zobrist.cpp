#include "board/zobrist.h"

#include <cstdio>
#include <cstdlib>

#include "core/resource.h"

uint64_t ZobristPiece[2][6][64];
uint64_t ZobristEnPassant[64];
uint64_t ZobristCastling[16];
uint64_t ZobristMaterial[2][5][11];
uint64_t ZobristSide;
uint64_t ZobristCastlingRook[4][8];

void LoadZobristKeys() {
  constexpr size_t kWords = 2 * 6 * 64 + 64 + 16 + 2 * 5 * 11 + 1;
  unsigned char bytes[kWords * 8];
  if (!LoadResourceData("R11", bytes, sizeof bytes)) {
    // Only a broken build gets here; running with zero keys would corrupt every table.
    std::fputs("Zobrist key block R11 is missing\n", stderr);
    std::abort();
  }
  uint64_t words[kWords];
  for (size_t i = 0; i < kWords; ++i) {
    words[i] = 0;
    for (int b = 7; b >= 0; --b) words[i] = (words[i] << 8) | bytes[i * 8 + b];
  }
  // The block follows the tables' declaration order, last index fastest.
  const uint64_t* w = words;
  for (auto& colour : ZobristPiece)
    for (auto& type : colour)
      for (uint64_t& key : type) key = *w++;
  for (uint64_t& key : ZobristEnPassant) key = *w++;
  for (uint64_t& key : ZobristCastling) key = *w++;
  for (auto& colour : ZobristMaterial)
    for (auto& type : colour)
      for (uint64_t& key : type) key = *w++;
  ZobristSide = *w++;

  // Not in the block, which keeps its fixed layout: a fixed sequence (splitmix64) instead.
  uint64_t state = 0x54757672696B3936ull;
  for (int right = 0; right < 4; ++right)
    for (int file = 0; file < 8; ++file) {
      uint64_t z = (state += 0x9E3779B97F4A7C15ull);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      const int corner = right % 2 == 0 ? 7 : 0;
      ZobristCastlingRook[right][file] = file == corner ? 0 : z ^ (z >> 31);
    }
}
