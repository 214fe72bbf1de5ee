/*
 * Checks the piece-square table against fixed numbers and against its symmetries. The fixture
 * builds the table once, and the tests then only read it, splitting each packed score into its
 * middlegame and endgame halves.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "core/types.h"
#include "board/psqt.h"

namespace {

class Psqt : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the tests can run in any order.
  static void SetUpTestSuite() { InitPieceSquareTable(); }
};

// White pieces use codes 1 to 6 and black ones the same code plus 8, with both expected scores
// negated for Black.
struct Entry {
  Piece piece;
  const char* square;
  int mg, eg;
};

void ExpectEntries(const Entry* begin, const Entry* end) {
  for (const Entry* e = begin; e != end; ++e) {
    PackedScore v = PieceSquareTable[e->piece][TextToSquare(e->square)];
    EXPECT_EQ(MgHalf(v), e->mg) << PieceLetters[e->piece] << e->square;
    EXPECT_EQ(EgHalf(v), e->eg) << PieceLetters[e->piece] << e->square;
  }
}

}  // namespace

TEST_F(Psqt, EdgeCases) {
  // Pawns score zero on the first and last ranks. The king on e8 has halves of opposite sign, -1
  // and 78, so a borrow between the packed halves would show.
  const Entry cases[] = {
      {1, "a2", 127, 196},   {9, "a7", -127, -196},  {1, "a1", 0, 0},     {1, "a8", 0, 0},
      {9, "h1", 0, 0},       {9, "h8", 0, 0},        {6, "e1", 198, 76},  {6, "g1", 327, 45},
      {6, "e8", -1, 78},     {14, "e1", 1, -78},     {14, "e8", -198, -76},
  };
  ExpectEntries(std::begin(cases), std::end(cases));
}

// A few squares of every piece, files e..h included, against the value tables.
TEST_F(Psqt, ValuesMatchTheTables) {
  const Entry cases[] = {
      {3, "c1", 817, 878},    {3, "f1", 817, 878},    {3, "d5", 856, 930},    {3, "h8", 777, 869},
      {3, "g2", 833, 902},    {6, "h1", 271, 1},      {6, "c8", 45, 73},      {6, "f4", 138, 172},
      {6, "a6", 123, 92},     {2, "a1", 606, 758},    {2, "f3", 787, 846},    {2, "e5", 832, 893},
      {2, "h8", 580, 754},    {1, "h2", 119, 187},    {1, "e4", 164, 193},    {1, "d7", 111, 227},
      {1, "g5", 111, 220},    {1, "c3", 135, 196},    {5, "d1", 2542, 2656},  {5, "e4", 2546, 2706},
      {5, "a8", 2536, 2607},  {5, "g7", 2544, 2655},  {4, "a1", 1245, 1371},  {4, "h7", 1274, 1384},
      {4, "e8", 1285, 1393},  {4, "c6", 1282, 1373},  {12, "a8", -1245, -1371},
  };
  ExpectEntries(std::begin(cases), std::end(cases));
}

TEST_F(Psqt, BlackRowsMirrorWhiteNegated) {
  for (Piece p = 1; p <= 6; ++p)
    for (Square s = 0; s < 64; ++s) {
      // s ^ 56 flips the rank and keeps the file: a2 is 8 and becomes 48, which is a7.
      PackedScore w = PieceSquareTable[p][s], b = PieceSquareTable[p + 8][s ^ 56];
      EXPECT_EQ(MgHalf(b), -MgHalf(w)) << PieceLetters[p] << SquareToText(s);
      EXPECT_EQ(EgHalf(b), -EgHalf(w)) << PieceLetters[p] << SquareToText(s);
      // Pieces other than pawns mirror across files too: a serves h, b serves g, and so on.
      if (p != Pawn) {
        EXPECT_EQ(PieceSquareTable[p][s], PieceSquareTable[p][s ^ 7]) << PieceLetters[p] << SquareToText(s);
      }
    }
  // The zero rows let code add up all 64 squares without testing for empty ones.
  for (Piece unused : {0, 7, 8, 15})
    for (Square s = 0; s < 64; ++s) EXPECT_EQ(PieceSquareTable[unused][s].w, 0u) << unused;
}

TEST_F(Psqt, StartPositionSumsToZero) {
  // Row 0 is rank 1, so the index 8 * r + f puts White at the bottom.
  const std::string rows[8] = {"RNBQKBNR", "PPPPPPPP", "", "", "", "", "pppppppp", "rnbqkbnr"};
  PackedScore sum;
  for (int r = 0; r < 8; ++r)
    for (size_t f = 0; f < rows[r].size(); ++f) sum += PieceSquareTable[PieceFromChar(rows[r][f])][8 * r + f];
  EXPECT_EQ(MgHalf(sum), 0);
  EXPECT_EQ(EgHalf(sum), 0);
}
