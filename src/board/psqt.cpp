/*
 * Unpacks a resource block of 32-bit words into piece-square scores for both colours. Pawns have
 * six full rows; the other pieces store four files, mirrored onto the other four. Black gets each
 * value negated on the vertically flipped square. One running index feeds both loops, so the group
 * order must match the block.
 */
#include "board/psqt.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "core/resource.h"

PackedScore PieceSquareTable[16][64];

namespace {

// Each half negated by itself, so a negative middle-game half cannot borrow from the other.
PackedScore Negate(PackedScore v) { return PackScore(-MgHalf(v), -EgHalf(v)); }

}  // namespace

void InitPieceSquareTable() {
  // Five pieces of 8 x 4 values plus 6 x 8 for pawns: 160 + 48.
  constexpr int kValues = 208;
  unsigned char bytes[kValues * 4];
  if (!LoadResourceData("R17", bytes, sizeof bytes)) {
    std::fputs("Piece-square block R17 is missing\n", stderr);
    std::abort();
  }
  for (auto& row : PieceSquareTable)
    for (PackedScore& entry : row) entry = PackedScore();

  int next = 0;
  auto nextValue = [&] {
    const unsigned char* p = bytes + 4 * next++;
    uint32_t stored = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    // Unsigned subtraction wraps, so a stored 29999 becomes 0xFFFFFFFF.
    return PackedScore(stored - 30000u);
  };
  // Block order of the groups: bishop, king, knight, pawn, queen, rook.
  for (PieceType p : {Bishop, King, Knight, Pawn, Queen, Rook}) {
    if (p == Pawn) {
      for (int i = 1; i <= 6; ++i)
        for (int j = 0; j < 8; ++j) {
          PackedScore v = nextValue();
          PieceSquareTable[p][8 * i + j] = v;
          PieceSquareTable[p + 8][8 * (7 - i) + j] = Negate(v);
        }
      continue;
    }
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 4; ++j) {
        PackedScore v = nextValue();
        PieceSquareTable[p][8 * i + j] = PieceSquareTable[p][8 * i + 7 - j] = v;
        PieceSquareTable[p + 8][8 * (7 - i) + j] = PieceSquareTable[p + 8][8 * (7 - i) + 7 - j] = Negate(v);
      }
  }
}
