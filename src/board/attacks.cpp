/*
 * Fills the lookup tables for piece attacks and for the geometry of square pairs. The order inside
 * InitBoardTables matters: Distance filters the leaper steps, the magic entries give each slider
 * block its place, SliderAttacks must be filled before BishopAttacks and RookAttacks are called,
 * and Line and Between are read off PseudoAttacks. SlidingAttacksSlow walks the rays square by
 * square and is the source of both the masks and the slider table.
 */
#include "board/attacks.h"

#include <bit>
#include <cstdlib>
#include <initializer_list>

uint8_t Distance[64][64];
Bitboard PseudoAttacks[7][64];
Bitboard PawnAttacks[2][64];
MagicEntry RookMagics[64];
MagicEntry BishopMagics[64];
Bitboard SliderAttacks[SliderTableSize];
Bitboard Between[64][64];
Bitboard Line[64][64];

namespace {

// File and rank steps of the four directions of each slider.
constexpr int kRookDirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int kBishopDirs[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

constexpr Bitboard kInnerSquares = 0x007E7E7E7E7E7E00ULL;

// The k-th subset of `mask`: bit i of k selects the i-th mask square from a1 upwards.
Bitboard SubsetOf(Bitboard mask, uint32_t k) {
  // With mask squares b1 and d1, k = 2 has only bit 1 set and so yields d1 alone.
  Bitboard occ = 0;
  for (int i = 0; mask; ++i, mask &= mask - 1)
    if (k & (1u << i)) occ |= mask & (~mask + 1);
  return occ;
}

// Lays the blocks end to end, rook then bishop for each square. The a1 rook has 12 mask squares,
// so shift 52 and 4096 entries at offset 0; the a1 bishop has 6, so 64 entries at offset 4096, and
// the b1 rook starts at 4160.
void InitMagicEntries() {
  uint32_t total = 0;
  for (Square s = 0; s < 64; ++s) {
    for (PieceType kind : {Rook, Bishop}) {
      MagicEntry& m = kind == Rook ? RookMagics[s] : BishopMagics[s];
      m.mask = SliderMask(kind, s);
      m.magic = kind == Rook ? RookMagicNumbers[s] : BishopMagicNumbers[s];
      m.shift = static_cast<uint8_t>(64 - std::popcount(m.mask));
      m.offset = total;
      total += 1u << std::popcount(m.mask);
    }
  }
}

}  // namespace

Bitboard SlidingAttacksSlow(PieceType kind, Square s, Bitboard occupied) {
  const int (*dirs)[2] = kind == Rook ? kRookDirs : kBishopDirs;
  Bitboard attacks = 0;
  for (int d = 0; d < 4; ++d) {
    int f = FileOf(s) + dirs[d][0], r = RankOf(s) + dirs[d][1];
    for (; f >= 0 && f < 8 && r >= 0 && r < 8; f += dirs[d][0], r += dirs[d][1]) {
      Bitboard b = 1ULL << (8 * r + f);
      attacks |= b;
      // Tested after the square is added, so the first blocker belongs to the attack set whatever
      // its colour.
      if (occupied & b) break;
    }
  }
  return attacks;
}

Bitboard SliderMask(PieceType kind, Square s) {
  Bitboard rays = SlidingAttacksSlow(kind, s, 0);
  if (kind == Bishop) return rays & kInnerSquares;
  // An edge counts only if the rook does not stand on it. From a1 this drops a8 and h1 but keeps
  // a2 to a7 and b1 to g1.
  Bitboard edges = ((RankBB(0) | RankBB(7)) & ~RankBB(RankOf(s))) |
                   ((FileBB(0) | FileBB(7)) & ~FileBB(FileOf(s)));
  return rays & ~edges;
}

void FillSliderTable(Bitboard* table, SliderIndexing indexing) {
  for (Square s = 0; s < 64; ++s) {
    for (PieceType kind : {Rook, Bishop}) {
      const MagicEntry& m = kind == Rook ? RookMagics[s] : BishopMagics[s];
      const uint32_t subsets = 1u << std::popcount(m.mask);
      for (uint32_t k = 0; k < subsets; ++k) {
        Bitboard occ = SubsetOf(m.mask, k);
        // Subsets are enumerated in pext order, so the pext index is k itself.
        uint32_t index = indexing == SliderIndexing::Pext ? k : MagicIndex(m, occ);
        // Under magic indexing two subsets may share an entry only if their attack sets are equal,
        // so the second write changes nothing.
        table[m.offset + index] = SlidingAttacksSlow(kind, s, occ);
      }
    }
  }
}

void InitBoardTables() {
  for (Square a = 0; a < 64; ++a)
    for (Square b = 0; b < 64; ++b) {
      int df = std::abs(FileOf(a) - FileOf(b)), dr = std::abs(RankOf(a) - RankOf(b));
      Distance[a][b] = static_cast<uint8_t>(df > dr ? df : dr);
    }

  InitMagicEntries();
  FillSliderTable(SliderAttacks, LiveIndexing);

  constexpr int kKingSteps[8] = {-9, -8, -7, -1, 1, 7, 8, 9};
  constexpr int kKnightSteps[8] = {-17, -15, -10, -6, 6, 10, 15, 17};
  for (Square s = 0; s < 64; ++s) {
    PseudoAttacks[King][s] = PseudoAttacks[Knight][s] = 0;
    for (int i = 0; i < 8; ++i) {
      // The distance test drops steps that would wrap around the board edge.
      int k = s + kKingSteps[i], n = s + kKnightSteps[i];
      // From h1 (7) the step +1 gives a2 (8), seven files away, so it is dropped.
      if (IsOnBoard(k) && Distance[s][k] <= 2) PseudoAttacks[King][s] |= SquareBB[k];
      if (IsOnBoard(n) && Distance[s][n] <= 2) PseudoAttacks[Knight][s] |= SquareBB[n];
    }

    Bitboard b = SquareBB[s];
    // Without the file masks a pawn on a2 (8) shifted by 7 would attack h2 (15).
    PawnAttacks[White][s] = ((b & NotFileA) << 7) | ((b & NotFileH) << 9);
    PawnAttacks[Black][s] = ((b & NotFileA) >> 9) | ((b & NotFileH) >> 7);

    PseudoAttacks[Bishop][s] = BishopAttacks(s, 0);
    PseudoAttacks[Rook][s] = RookAttacks(s, 0);
    PseudoAttacks[Queen][s] = PseudoAttacks[Bishop][s] | PseudoAttacks[Rook][s];
  }

  for (Square i = 0; i < 64; ++i)
    for (Square j = 0; j < 64; ++j) {
      // Stays empty for unaligned pairs and for i == j; otherwise it runs from edge to edge, so a1
      // and c3 give the whole a1-h8 diagonal.
      Line[i][j] = 0;
      for (PieceType kind : {Bishop, Rook})
        if (PseudoAttacks[kind][i] & SquareBB[j])
          Line[i][j] = (PseudoAttacks[kind][i] & PseudoAttacks[kind][j]) | SquareBB[i] | SquareBB[j];
    }

  for (Square i = 0; i < 64; ++i)
    for (Square j = 0; j < 64; ++j) {
      Between[i][j] = 0;
      if (i == j || (PseudoAttacks[King][i] & SquareBB[j]) || !(PseudoAttacks[Queen][i] & SquareBB[j]))
        continue;
      // Neighbours are already skipped, so a difference of 7 here means a1 to h1 and not a
      // diagonal step. The test for 9 precedes the fallback to 7 because a1 to h8 is 63, a
      // multiple of both.
      int diff = j - i, mag = std::abs(diff), step;
      if (mag <= 7)
        step = 1;
      else if (mag % 8 == 0)
        step = 8;
      else if (mag % 9 == 0)
        step = 9;
      else
        step = 7;
      if (diff < 0) step = -step;
      for (Square t = i + step; t != j; t += step) Between[i][j] |= SquareBB[t];
    }
}
