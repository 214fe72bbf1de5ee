#include "board/zobrist.h"

#include <cstdio>
#include <cstdlib>

#include "core/resource.h"

uint64_t ZobristPiece[2][6][64];
uint64_t ZobristEnPassant[64];
uint64_t ZobristCastling[16];
uint64_t ZobristMaterial[2][5][11];
uint64_t ZobristSide;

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
}
