/*
 * Checks the precomputed board tables against slower or independent answers: slider lookups
 * against a ray walk over every blocker subset, Between and Line against coordinate arithmetic,
 * leaper and pawn tables against squares written out by hand. The Attacks fixture builds the board
 * tables once and its tests only read them. The Zobrist tests load their keys themselves, then
 * read the R11 resource again and compare, which fixes both the values and their order in the
 * tables.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <vector>

#include "board/attacks.h"
#include "board/zobrist.h"
#include "core/bits.h"
#include "core/resource.h"
#include "core/text.h"

namespace {

class Attacks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitBoardTables(); }
};

// The squares are OR-ed together, so order and repeats do not matter and an empty list gives 0.
Bitboard Squares(std::initializer_list<Square> list) {
  Bitboard b = 0;
  for (Square s : list) b |= SquareBB[s];
  return b;
}

using IndexFn = uint32_t (*)(const MagicEntry&, Bitboard);

// Walks every subset of every mask through `index` into `table` and compares with the ray walk.
void ExpectAllOccupancies(const Bitboard* table, IndexFn index, const char* what) {
  for (Square s = 0; s < 64; ++s)
    for (PieceType kind : {Rook, Bishop}) {
      const MagicEntry& m = kind == Rook ? RookMagics[s] : BishopMagics[s];
      // Mismatches are counted and reported once per piece and square, since one bad entry could
      // otherwise print thousands of lines.
      int wrong = 0;
      Bitboard sub = 0;
      do {
        // Squares off the mask must not change the result.
        Bitboard noise = ~m.mask & (0x9A5C3E7D1B2F4863ULL * (sub + 1));
        uint32_t i = index(m, sub | noise);
        // The index must stay inside the square's own block of 2^bits slots. A larger one would
        // read a neighbour's block or run past the table, so the walk stops here before the
        // lookup.
        ASSERT_LT(i, 1u << std::popcount(m.mask));
        if (table[m.offset + i] != SlidingAttacksSlow(kind, s, sub | noise)) ++wrong;
        // Steps to the next subset of the mask: the subtraction carries through the bits off the
        // mask. With mask 1010 in binary, sub runs 0000, 0010, 1000, 1010 and back to 0000, which
        // ends the loop. Testing at the bottom lets the empty set be checked too.
        sub = (sub - m.mask) & m.mask;
      } while (sub);
      EXPECT_EQ(wrong, 0) << what << (kind == Rook ? " rook " : " bishop ") << SquareToText(s);
    }
}

}  // namespace

TEST_F(Attacks, LiveLookupsMatchRayWalkForEveryOccupancy) {
  for (Square s = 0; s < 64; ++s)
    for (PieceType kind : {Rook, Bishop}) {
      // No index scheme is named here, so the test covers whichever one RookAttacks and
      // BishopAttacks use.
      const Bitboard mask = SliderMask(kind, s);
      int wrong = 0;
      Bitboard sub = 0;
      do {
        Bitboard got = kind == Rook ? RookAttacks(s, sub) : BishopAttacks(s, sub);
        if (got != SlidingAttacksSlow(kind, s, sub)) ++wrong;
        sub = (sub - mask) & mask;
      } while (sub);
      EXPECT_EQ(wrong, 0) << (kind == Rook ? "rook " : "bishop ") << SquareToText(s);
    }
}

TEST_F(Attacks, MagicIndexMatchesRayWalkForEveryOccupancy) {
  // A separate table, so the live one is not touched. It starts as zeros, and a slider attacks at
  // least one square from anywhere, so a slot that was needed but not filled shows up as a
  // mismatch.
  std::vector<Bitboard> table(SliderTableSize);
  FillSliderTable(table.data(), SliderIndexing::Magic);
  ExpectAllOccupancies(table.data(), MagicIndex, "magic");
}

#if defined(__BMI2__)
TEST_F(Attacks, PextIndexMatchesRayWalkForEveryOccupancy) {
  std::vector<Bitboard> table(SliderTableSize);
  // The masks and block offsets are those of the magic test; only the place of an occupancy inside
  // its block may differ, so table and index function must use the same scheme.
  FillSliderTable(table.data(), SliderIndexing::Pext);
  ExpectAllOccupancies(table.data(), PextIndex, "pext");
}
#endif

TEST_F(Attacks, SliderBlocksFollowEachOtherAndFillTheTable) {
  // Blocks lie in square order, rook before bishop. The rook on a1 has 12 mask bits and takes 4096
  // slots, so the a1 bishop starts at 4096; its 6 bits take 64, so the b1 rook starts at 4160.
  uint32_t total = 0;
  for (Square s = 0; s < 64; ++s)
    for (const MagicEntry* m : {&RookMagics[s], &BishopMagics[s]}) {
      EXPECT_EQ(m->offset, total) << SquareToText(s);
      EXPECT_EQ(m->shift, 64 - std::popcount(m->mask)) << SquareToText(s);
      total += 1u << std::popcount(m->mask);
    }
  EXPECT_EQ(total, static_cast<uint32_t>(SliderTableSize));
  // The long-standing corner multipliers are still the ones in use.
  EXPECT_EQ(RookMagics[A1].magic, 0x80001020844002ULL);
  EXPECT_EQ(RookMagics[H8].magic, 0x7645FFFECBFEA79EULL);
  EXPECT_EQ(BishopMagics[A1].magic, 0xFFEDF9FD7CFCFFFFULL);
  EXPECT_EQ(BishopMagics[H8].magic, 0x43FF9E4EF4CA2C89ULL);
}

TEST_F(Attacks, MasksLeaveOutEdgesThatCannotBlock) {
  // A slider reaches the last square of a ray whether or not it is occupied, so that square is
  // left out. For the rook on d4 the rank 4 byte is 0x76: b, c, e, f and g, without a, h and d4
  // itself.
  EXPECT_EQ(SliderMask(Rook, A1), 0x000101010101017EULL);
  EXPECT_EQ(SliderMask(Rook, D4), 0x0008080876080800ULL);
  EXPECT_EQ(SliderMask(Rook, H8), 0x7E80808080808000ULL);
  EXPECT_EQ(SliderMask(Bishop, A1), 0x0040201008040200ULL);
  EXPECT_EQ(SliderMask(Bishop, D4), 0x0040221400142200ULL);
}

TEST_F(Attacks, SliderEdgeCases) {
  EXPECT_EQ(RookAttacks(A1, 0), (FileABB | Rank1BB) & ~SquareBB[A1]);
  EXPECT_EQ(PopCount(RookAttacks(A1, 0)), 14);
  // The blocker's own square belongs to the attack set, whatever its colour; the squares behind it
  // do not.
  EXPECT_EQ(RookAttacks(A1, Squares({A4, D1})), Squares({A2, A3, A4, B1, C1, D1}));
  EXPECT_EQ(BishopAttacks(D4, 0),
            Squares({A1, B2, C3, E5, F6, G7, H8, A7, B6, C5, E3, F2, G1}));
  // Blockers on both sides, one of them directly adjacent.
  EXPECT_EQ(BishopAttacks(D4, Squares({E5, B2, G1, A7})), Squares({E5, C3, B2, C5, B6, A7, E3, F2, G1}));
  EXPECT_EQ(SlidingAttacksSlow(Rook, H8, Squares({H7, G8})), Squares({H7, G8}));
}

TEST_F(Attacks, LeaperAndPawnTables) {
  // Corner and edge squares show that no step wraps round to the opposite side of the board.
  EXPECT_EQ(PseudoAttacks[King][H1], Squares({G1, G2, H2}));
  EXPECT_EQ(PseudoAttacks[Knight][A1], Squares({B3, C2}));
  EXPECT_EQ(PseudoAttacks[Knight][H8], Squares({G6, F7}));
  EXPECT_EQ(PopCount(PseudoAttacks[Knight][D4]), 8);
  EXPECT_EQ(PopCount(PseudoAttacks[King][E4]), 8);
  EXPECT_EQ(PawnAttacks[White][A2], Squares({B3}));
  EXPECT_EQ(PawnAttacks[Black][H7], Squares({G6}));
  EXPECT_EQ(PawnAttacks[White][E4], Squares({D5, F5}));
  EXPECT_EQ(PawnAttacks[White][C8], 0u);
  EXPECT_EQ(PawnAttacks[Black][C1], 0u);
  EXPECT_EQ(PseudoAttacks[Queen][D4], PseudoAttacks[Rook][D4] | PseudoAttacks[Bishop][D4]);
  EXPECT_EQ(PseudoAttacks[Rook][A1], RookAttacks(A1, 0));
  // Pawn captures depend on colour, so they are found in PawnAttacks and this row stays empty.
  EXPECT_EQ(PseudoAttacks[Pawn][E4], 0u);
  EXPECT_EQ(Distance[A1][H8], 7);
  // Distance counts king steps, the larger of the file and rank differences: one file and two
  // ranks give 2.
  EXPECT_EQ(Distance[B1][C3], 2);
  EXPECT_EQ(Distance[E4][E4], 0);
}

TEST_F(Attacks, BetweenAndLineCases) {
  EXPECT_EQ(Between[A1][H8], Squares({B2, C3, D4, E5, F6, G7}));
  EXPECT_EQ(Between[H8][A1], Between[A1][H8]);
  EXPECT_EQ(Between[A1][B2], 0u);
  // Zero here means not aligned, but for a1 and b2 it means adjacent; Line tells the two apart,
  // being empty only without a common line.
  EXPECT_EQ(Between[A1][B3], 0u);
  EXPECT_EQ(Between[A1][A1], 0u);
  EXPECT_EQ(Between[H1][A8], Squares({G2, F3, E4, D5, C6, B7}));
  EXPECT_EQ(Between[A1][H1], Squares({B1, C1, D1, E1, F1, G1}));
  EXPECT_EQ(Between[E1][E8], Squares({E2, E3, E4, E5, E6, E7}));
  EXPECT_EQ(Line[A1][C3], Squares({A1, B2, C3, D4, E5, F6, G7, H8}));
  EXPECT_EQ(Line[A1][B3], 0u);
  EXPECT_EQ(Line[D4][D4], 0u);
  EXPECT_EQ(Line[B1][B2], FileBB(1));
}

// Between and Line over all pairs against plain geometry: squares on a common rank, file
// or diagonal are exactly those collinear with both ends.
TEST_F(Attacks, BetweenAndLineMatchGeometryForAllPairs) {
  for (Square i = 0; i < 64; ++i)
    for (Square j = 0; j < 64; ++j) {
      int df = FileOf(j) - FileOf(i), dr = RankOf(j) - RankOf(i);
      bool aligned = i != j && (df == 0 || dr == 0 || std::abs(df) == std::abs(dr));
      Bitboard line = 0, between = 0;
      if (aligned)
        for (Square k = 0; k < 64; ++k) {
          int kf = FileOf(k) - FileOf(i), kr = RankOf(k) - RankOf(i);
          // A zero cross product means k is collinear with i and j. From a1 to c3 both differences
          // are 2. For d4, 3 * 2 equals 3 * 2, so it is on the line, but t = 6 is not below len =
          // 4, so it is not between. For b2, t = 2 passes both tests.
          if (kf * dr != kr * df) continue;
          line |= SquareBB[k];
          // Strictly inside the segment: same direction from i, shorter than j.
          int t = df != 0 ? kf * df : kr * dr, len = df != 0 ? df * df : dr * dr;
          if (t > 0 && t < len) between |= SquareBB[k];
        }
      ASSERT_EQ(Line[i][j], line) << SquareToText(i) << SquareToText(j);
      ASSERT_EQ(Between[i][j], between) << SquareToText(i) << SquareToText(j);
    }
}

namespace {

std::vector<uint64_t> ReadR11() {
  std::vector<unsigned char> bytes(7672);
  EXPECT_TRUE(LoadResourceData("R11", bytes.data(), bytes.size()));
  std::vector<uint64_t> words(959);
  // Words are stored low byte first: byte 7 is shifted in first and ends on top, byte 0 last. 959
  // words of 8 bytes make the 7672 bytes read.
  for (size_t i = 0; i < words.size(); ++i)
    for (int b = 7; b >= 0; --b) words[i] = (words[i] << 8) | bytes[8 * i + b];
  return words;
}

}  // namespace

TEST(Zobrist, KeysAreNonzeroDistinctAndWellMixed) {
  LoadZobristKeys();
  std::vector<uint64_t> keys;
  for (auto& c : ZobristPiece)
    for (auto& t : c) keys.insert(keys.end(), std::begin(t), std::end(t));
  keys.insert(keys.end(), std::begin(ZobristEnPassant), std::end(ZobristEnPassant));
  keys.insert(keys.end(), std::begin(ZobristCastling), std::end(ZobristCastling));
  for (auto& c : ZobristMaterial)
    for (auto& t : c) keys.insert(keys.end(), std::begin(t), std::end(t));
  keys.push_back(ZobristSide);
  ASSERT_EQ(keys.size(), 959u);
  EXPECT_EQ(keys, ReadR11());  // tables filled in block order, last index fastest

  long bits = 0;
  for (uint64_t k : keys) {
    EXPECT_NE(k, 0u);
    bits += std::popcount(k);
  }
  // About half the bits set: catches a block of small or patterned numbers.
  EXPECT_NEAR(static_cast<double>(bits) / (959 * 64), 0.5, 0.02);
  // Sorting brings equal keys together for adjacent_find. It must follow the comparison with R11,
  // which depends on the order.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

TEST(Zobrist, TableLayoutInBlock) {
  LoadZobristKeys();
  std::vector<uint64_t> w = ReadR11();
  EXPECT_EQ(ZobristPiece[White][Pawn - 1][A1], w[0]);
  EXPECT_EQ(ZobristPiece[White][Pawn - 1][H8], w[63]);
  EXPECT_EQ(ZobristPiece[White][Knight - 1][A1], w[64]);
  EXPECT_EQ(ZobristPiece[Black][Pawn - 1][A1], w[384]);
  // Worked out from the layout: 384 keys for White, five black piece types of 64 each, then square
  // 63, giving 384 + 320 + 63 = 767.
  EXPECT_EQ(ZobristPiece[Black][King - 1][H8], w[767]);
  EXPECT_EQ(PieceKey(Black, King, H8), w[767]);
  EXPECT_EQ(ZobristEnPassant[0], w[768]);
  EXPECT_EQ(ZobristCastling[0], w[832]);
  EXPECT_EQ(ZobristCastling[15], w[847]);
  EXPECT_EQ(ZobristMaterial[White][0][0], w[848]);
  EXPECT_EQ(ZobristMaterial[White][0][1], w[849]);
  EXPECT_EQ(ZobristMaterial[Black][Queen - 1][10], w[957]);
  EXPECT_EQ(MaterialKey(Black, Queen, 10), w[957]);
  EXPECT_EQ(ZobristSide, w[958]);
}
