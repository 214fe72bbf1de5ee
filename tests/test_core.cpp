/*
 * Checks the basic value types and helpers that the rest of the engine builds on: square names and
 * masks, bit scans, the packed move word, piece codes, paired 16-bit scores, text splitting,
 * number parsing and named data blocks. The tests share no state, so they can run in any order.
 * Many expectations are literal numbers, which pins the bit layouts themselves and not just that
 * packing and unpacking agree. Changing a layout therefore breaks these tests even when the
 * accessors still match each other.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/bits.h"
#include "core/resource.h"
#include "core/text.h"
#include "core/types.h"

TEST(Squares, TextRoundTripAndRejects) {
  EXPECT_EQ(SquareToText(0), "a1");
  EXPECT_EQ(SquareToText(63), "h8");
  // A square is rank * 8 + file, both counted from 0: e2 is 1 * 8 + 4 = 12.
  EXPECT_EQ(SquareToText(12), "e2");
  for (Square s = 0; s < 64; ++s) EXPECT_EQ(TextToSquare(SquareToText(s)), s);
  EXPECT_EQ(TextToSquare("e4"), 28);
  for (const char* bad : {"E4", "e9", "e0", "i1", "e", "e44", "", " e4", "4e"})
    EXPECT_EQ(TextToSquare(bad), NoSquare) << '"' << bad << '"';
}

TEST(Squares, MasksAndRanks) {
  EXPECT_EQ(SquareBB[NoSquare], 0u);
  EXPECT_EQ(SquareBB[63], 0x8000000000000000ULL);
  EXPECT_EQ(SquareBB[0], 1u);
  // For Black the rank is flipped to 7 - rank, so a1 gives 7 and e7 (rank 6) gives 1.
  EXPECT_EQ(RelativeRank(Black, A1), 7);
  EXPECT_EQ(RelativeRank(White, A1), 0);
  EXPECT_EQ(RelativeRank(Black, E7), 1);
  EXPECT_EQ(FileOf(H3), 7);
  EXPECT_EQ(RankOf(H3), 2);
  EXPECT_EQ(RankBB(7), 0xFF00000000000000ULL);
  EXPECT_EQ(FileBB(7), 0x8080808080808080ULL);
}

TEST(Bits, ScansAndCounts) {
  EXPECT_EQ(PopCount(0), 0);
  EXPECT_EQ(PopCount(~0ULL), 64);
  EXPECT_EQ(LowestBit(0x8000000000000000ULL), 63);
  EXPECT_EQ(HighestBit(1), 0);
  EXPECT_EQ(LowestBit(0x0000100000000100ULL), 8);
  EXPECT_EQ(HighestBit(0x0000100000000100ULL), 44);
  Bitboard b = SquareBB[C3] | SquareBB[F7];
  // PopLowest also clears the bit it returns: c3 is bit 18 and f7 bit 53, so f7 alone is left.
  EXPECT_EQ(PopLowest(b), C3);
  EXPECT_EQ(b, SquareBB[F7]);
  EXPECT_FALSE(MoreThanOne(b));
}

TEST(Moves, WordLayout) {
  // From-square in bits 0-5, to-square from bit 6, promotion piece from bit 12, capture flag in
  // bit 15. Here 52 + 60 * 64 + 5 * 4096 = 24372; the capture on d8 is 52 + 59 * 64 + 5 * 4096 +
  // 32768 = 57076.
  Move promo = MakeMoveWord(E7, E8, Queen);
  EXPECT_EQ(promo, 24372);
  Move capturePromo = MakeMoveWord(E7, D8, Queen, true);
  EXPECT_EQ(capturePromo, 57076);
  EXPECT_EQ(FromOf(capturePromo), E7);
  EXPECT_EQ(ToOf(capturePromo), D8);
  EXPECT_EQ(PromotionOf(capturePromo), Queen);
  EXPECT_TRUE(IsCapture(capturePromo));
  EXPECT_FALSE(IsCapture(promo));
  EXPECT_TRUE(IsPromotion(promo));
  EXPECT_FALSE(IsPromotion(MakeMoveWord(E2, E4)));
  // The four castling king steps as plain words.
  EXPECT_EQ(MakeMoveWord(E1, G1), 388);
  EXPECT_EQ(MakeMoveWord(E1, C1), 132);
  EXPECT_EQ(MakeMoveWord(E8, G8), 4028);
  EXPECT_EQ(MakeMoveWord(E8, C8), 3772);
}

TEST(Pieces, LettersAndCodes) {
  EXPECT_EQ(PieceFromChar('x'), 0);
  EXPECT_EQ(PieceFromChar(' '), 0);
  // Black's codes are White's plus 8: king 6 becomes 14, knight 2 becomes 10.
  EXPECT_EQ(PieceFromChar('k'), 14);
  EXPECT_EQ(PieceFromChar('K'), 6);
  // Every letter of the table maps back to its own code, and nothing else does.
  for (Piece p = 0; p < 16; ++p) {
    char c = PieceLetters[p];
    // Codes without a piece hold a blank in the table, and a blank maps back to 0 whatever its
    // index was.
    EXPECT_EQ(PieceFromChar(c), c == ' ' ? 0 : p) << p;
  }
  EXPECT_EQ(TypeOf(13), Queen);
  EXPECT_EQ(ColorOf(13), Black);
  EXPECT_EQ(ColorOf(6), White);
  // An empty square reads as White because its colour bit is clear, so test for a piece before
  // trusting the colour.
  EXPECT_EQ(ColorOf(0), White);
  EXPECT_EQ(MakePiece(Black, Knight), 10);
}

TEST(PackedScores, HalvesAddAndSubtractIndependently) {
  struct Case { int amg, aeg, bmg, beg; };
  const Case cases[] = {
      {-1, 78, 0, 0},         {-1, -1, 1, 1},     {-5, 10, -7, -20},
      {32000, -32000, 1000, -1000},  // wraps inside each half, never into the other
      {-32768, 32767, -1, 1},  {100, -3, -200, 7},
  };
  for (const Case& c : cases) {
    PackedScore a = PackScore(c.amg, c.aeg), b = PackScore(c.bmg, c.beg);
    EXPECT_EQ(MgHalf(a), c.amg);
    EXPECT_EQ(EgHalf(a), c.aeg);
    PackedScore sum = a + b, diff = a - b;
    // The cast gives the wrapped expectation: 32000 + 1000 = 33000 becomes -32536 in 16 bits.
    EXPECT_EQ(MgHalf(sum), static_cast<int16_t>(c.amg + c.bmg)) << c.amg << "," << c.aeg;
    EXPECT_EQ(EgHalf(sum), static_cast<int16_t>(c.aeg + c.beg)) << c.amg << "," << c.aeg;
    EXPECT_EQ(MgHalf(diff), static_cast<int16_t>(c.amg - c.bmg)) << c.amg << "," << c.aeg;
    EXPECT_EQ(EgHalf(diff), static_cast<int16_t>(c.aeg - c.beg)) << c.amg << "," << c.aeg;
    PackedScore acc = a;
    acc += b;
    acc -= b;
    EXPECT_EQ(acc, a);
  }
  // The middle-game half is the low one. Its sign must not borrow from the upper half, which has
  // to stay 78 and not drop to 77.
  EXPECT_EQ(PackScore(-1, 78).w, (78u << 16) | 0xFFFFu);
}

TEST(Text, NextTokenSplitsAndTrims) {
  std::string src = "  go   depth 5 ";
  EXPECT_EQ(NextToken(src, ' '), "go");
  EXPECT_EQ(src, "depth 5");
  EXPECT_EQ(NextToken(src, ' '), "depth");
  EXPECT_EQ(NextToken(src, ' '), "5");
  EXPECT_EQ(src, "");
  EXPECT_EQ(NextToken(src, ' '), "");

  std::string epd = " bm e4 ; id  \"x\" ";
  EXPECT_EQ(NextToken(epd, ';'), "bm e4");
  EXPECT_EQ(epd, "id  \"x\"");  // runs of blanks kept with another separator

  std::string tabs = "a\t\tb c";
  EXPECT_EQ(NextToken(tabs, ' '), "a\t\tb");  // only blanks separate and collapse
  EXPECT_EQ(tabs, "c");
}

TEST(Text, ParseInt64SaturatesAndRejects) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct Case { const char* text; int64_t expected; };
  const Case cases[] = {
      {"0", 0},
      {"-17", -17},
      {"+42", 42},
      {"9223372036854775807", kMax},
      {"9223372036854775808", kMax},
      {"99999999999999999999999", kMax},
      {"-9223372036854775808", kMin},
      {"-9223372036854775809", kMin},
      {"-99999999999999999999999", kMin},
      {"", -1},
      {"-", -1},
      {"12a", -1},
      {"1 2", -1},
      {"0x10", -1},
  };
  // The fallback -1 marks a rejected text; no valid row has that value, so the two outcomes cannot
  // be confused.
  for (const Case& c : cases) EXPECT_EQ(ParseInt64(c.text, -1), c.expected) << '"' << c.text << '"';
  EXPECT_EQ(ParseClamped("5000000", 7, 1, 1024), 1024);
  EXPECT_EQ(ParseClamped("-3", 7, 1, 1024), 1);
  // Unparsable text yields the fallback 7, whereas a number out of range goes to the nearer bound.
  EXPECT_EQ(ParseClamped("x", 7, 1, 1024), 7);
}

TEST(Resources, LookupByNameAndSize) {
  std::vector<unsigned char> r11(7672), r17(832);
  EXPECT_TRUE(LoadResourceData("R11", r11.data(), r11.size()));
  EXPECT_TRUE(LoadResourceData("R17", r17.data(), r17.size()));
  unsigned char small[16] = {};
  EXPECT_FALSE(LoadResourceData("R11", small, sizeof small));
  // The buffer is larger than the 832 bytes R17 takes and is still refused: the size must match
  // exactly, not merely suffice.
  EXPECT_FALSE(LoadResourceData("R17", r11.data(), r11.size()));
  EXPECT_FALSE(LoadResourceData("R12", r11.data(), r11.size()));
  EXPECT_FALSE(LoadResourceData("r11", r11.data(), r11.size()));
  EXPECT_FALSE(LoadResourceData("", small, 0));
  for (unsigned char c : small) EXPECT_EQ(c, 0);  // a refused load writes nothing
}
