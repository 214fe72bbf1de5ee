// Chess960: castling rights in FEN, castling from any start square, its texts, the numbered
// start positions and exact move counts.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "board/castling.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/queries.h"
#include "board/zobrist.h"
#include "test_support.h"
#include "tools/perft.h"

namespace {

const char* const kBadRights = "Illegal castling rights";
const char* const kBadPieces = "Illegal King or Rook positions according to castling rights";

// The FEN as read and written again.
std::string RoundTrip(const std::string& fen) {
  InitEngineTablesOnce();
  Position pos{};
  const std::string message = SetPosition(pos, fen);
  if (!message.empty()) return message;
  return PositionToFen(pos);
}

TEST(Chess960Fen, CastlingFieldReadAndWritten) {
  struct Case {
    const char* fen;
    const char* result;  // the FEN written back, or the refusal
  };
  const Case cases[] = {
      // Shredder letters of the outermost rooks are written as KQkq: standard FENs stay as they are.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR b HFhf - 3 1",
       "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR b KQkq - 3 1"},
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1",
       "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1"},
      // An inner rook keeps its file letter, in either form of input.
      {"rk5r/8/8/8/8/8/8/RK2R2R w EAkq - 0 1", "rk5r/8/8/8/8/8/8/RK2R2R w EQkq - 0 1"},
      {"rk5r/8/8/8/8/8/8/RK2R2R w QEha - 0 1", "rk5r/8/8/8/8/8/8/RK2R2R w EQkq - 0 1"},
      {"r2rk3/8/8/8/8/8/8/4K3 w d - 0 1", "r2rk3/8/8/8/8/8/8/4K3 w d - 0 1"},
      {"r2rk3/8/8/8/8/8/8/4K3 w a - 0 1", "r2rk3/8/8/8/8/8/8/4K3 w q - 0 1"},
      // K and Q take the outermost rook on that side, wherever the king stands.
      {"4k3/8/8/8/8/8/8/1R1K2R1 w KQ - 0 1", "4k3/8/8/8/8/8/8/1R1K2R1 w KQ - 0 1"},
      {"rk6/8/8/8/8/8/8/6KR w Kq - 0 1", "rk6/8/8/8/8/8/8/6KR w Kq - 0 1"},
      // Refusals.
      {"4k3/8/8/8/8/8/8/R3K3 w K - 0 1", kBadPieces},       // no rook on the king side
      {"4k3/8/8/8/8/8/8/R3K2R w G - 0 1", kBadPieces},      // no rook on the named file
      {"4k3/8/8/8/8/8/8/R3K2R w E - 0 1", kBadPieces},      // the king's own file
      {"4k3/8/8/8/8/8/8/R3K2r w H - 0 1", kBadPieces},      // a rook of the other colour
      {"4k3/8/8/8/8/8/4K3/R6R w KQ - 0 1", kBadPieces},     // king off its first rank
      {"8/4k3/8/8/8/8/8/4K3 w a - 0 1", kBadPieces},        // black king off its first rank
      {"4k3/8/8/8/8/8/8/R3K1RR w KG - 0 1", kBadRights},    // two rights for one wing
      {"4k3/8/8/8/8/8/8/R3K2R w AQ - 0 1", kBadRights},
      {"4k3/8/8/8/8/8/8/R3K2R w KK - 0 1", kBadRights},
      {"4k3/8/8/8/8/8/8/R3K2R w KI - 0 1", kBadRights},     // no such file
      {"4k3/8/8/8/8/8/8/R3K2R w K-Q - 0 1", kBadRights},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundTrip(c.fen), c.result) << c.fen;
}

// The castling moves of the position, as the console writes them (UCI_Chess960 off, then on)
// and in SAN.
struct CastlingTexts {
  std::string plain, chess960, san;
};
CastlingTexts CastlingOf(const std::string& fen) {
  InitEngineTablesOnce();
  Position pos{};
  EXPECT_EQ(SetPosition(pos, fen), "") << fen;
  MoveList list;
  const int n = GenerateLegal(pos, 0, list);
  const std::vector<std::string> san = MovesToSan(pos, list, n);
  CastlingTexts t;
  auto add = [](std::string& to, const std::string& text) { to += (to.empty() ? "" : " ") + text; };
  for (int i = 0; i < n; ++i) {
    const Move m = list[i].move;
    if (!IsCastling(m, pos.TypeOn(FromOf(m)))) continue;
    add(t.plain, MoveToText(pos, m, false));
    add(t.chess960, MoveToText(pos, m, true));
    add(t.san, san[i]);
  }
  return t;
}

const struct CastlingCase {
  const char* name;
  const char* fen;
  const char* plain;
  const char* chess960;
  const char* san;
} kCastlingCases[] = {
    {"standard, both wings", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1 e1c1", "e1h1 e1a1",
     "O-O O-O-O"},
    {"standard, Black", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8 e8c8", "e8h8 e8a8",
     "O-O O-O-O"},
    {"king already on its destination", "1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", "g1h1 g1b1",
     "g1h1 g1b1", "O-O O-O-O"},
    {"rook already on its destination", "4k3/8/8/8/8/8/8/3RK3 w D - 0 1", "e1d1", "e1d1", "O-O-O"},
    {"king and rook swap squares", "4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", "f1g1", "O-O"},
    {"king does not move", "4k3/8/8/8/8/8/8/R1K5 w A - 0 1", "c1a1", "c1a1", "O-O-O"},
    {"rook jumps over the king's start", "4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", "b1a1", "O-O-O"},
    {"black king next to its rook", "1kr5/8/8/8/8/8/8/4K3 b c - 0 1", "b8c8", "b8c8", "O-O"},
    {"the b1 rook screened c1 from the a1 rook", "4k3/8/8/8/8/8/8/rRK5 w B - 0 1", "", "", ""},
    {"the rook's path blocked", "4k3/8/8/8/8/8/8/RN4K1 w A - 0 1", "", "", ""},
    {"the king's path blocked", "4k3/8/8/8/8/8/8/R1B3K1 w A - 0 1", "", "", ""},
    {"a square the king crosses attacked", "4k3/8/8/8/8/8/3r4/R5K1 w A - 0 1", "", "", ""},
    {"the king's start attacked", "4k3/8/8/8/8/8/6r1/R5K1 w A - 0 1", "", "", ""},
    {"the king's destination attacked", "4k3/8/8/8/8/8/2r5/R5K1 w A - 0 1", "", "", ""},
    {"the rook's squares may be attacked", "4k3/8/8/8/8/8/1r6/R5K1 w A - 0 1", "g1a1", "g1a1",
     "O-O-O"},
    {"check with the rook", "5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "e1h1", "O-O+"},
    {"check through the king's start square", "8/8/8/8/8/8/8/R3K1k1 w Q - 0 1", "e1c1", "e1a1",
     "O-O-O+"},
    {"no check: the rook's file is shut", "5k2/8/8/8/8/8/4PPPP/4K2R w K - 0 1", "e1g1", "e1h1",
     "O-O"},
};

TEST(Chess960Castling, LegalCastlingInBothNotations) {
  for (const CastlingCase& c : kCastlingCases) {
    const CastlingTexts t = CastlingOf(c.fen);
    EXPECT_EQ(t.plain, c.plain) << c.name;
    EXPECT_EQ(t.chess960, c.chess960) << c.name;
    EXPECT_EQ(t.san, c.san) << c.name;
  }
}

TEST(Chess960Castling, MoveWordsStayDistinctAndPassTheChecks) {
  Position pos{};
  for (const CastlingCase& c : kCastlingCases) {
    ASSERT_EQ(SetPosition(pos, c.fen), "") << c.name;
    MoveList list;
    const int n = GenerateLegal(pos, 0, list);
    std::set<uint16_t> words;
    CheckInfo ci;
    ComputeCheckInfo(pos, ci);
    for (int i = 0; i < n; ++i) {
      const Move m = list[i].move;
      // Every word fits the table's 16 bits, is unique, and passes the table-move checks.
      EXPECT_EQ(m & ~0xFFFF, 0) << c.name;
      EXPECT_TRUE(words.insert(static_cast<uint16_t>(m)).second) << c.name << " " << MoveToText(pos, m, false);
      EXPECT_TRUE(IsPseudoLegal(pos, static_cast<uint16_t>(m))) << c.name << " " << MoveToText(pos, m, false);
      EXPECT_TRUE(IsLegal(pos, m, ci.pinned)) << c.name << " " << MoveToText(pos, m, false);
      if (IsCastling(m, pos.TypeOn(FromOf(m)))) {
        EXPECT_EQ(SeeValueOf(pos, m), 0) << c.name;
      }
      // Check detection against the position after the move, worked out from scratch.
      const bool gives = GivesCheck(pos, m, ci);
      const std::string text = MoveToText(pos, m, false);
      UndoInfo undo;
      SaveState(pos, undo);
      MakeMove(pos, m, undo, true);
      const Color them = pos.sideToMove;
      EXPECT_EQ(gives, (pos.AttackersTo(pos.kingSquare[them], pos.occupied) & pos.colorBB[them ^ 1]) != 0)
          << c.name << " " << text;
      UnmakeMove(pos, m, undo);
    }
  }
}

TEST(Chess960StartPositions, NumberedAsTheStandardTable) {
  InitEngineTablesOnce();
  Position pos{};
  EXPECT_EQ(Chess960StartFen(518), StartFen);
  EXPECT_EQ(Chess960StartFen(0), "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1");
  EXPECT_EQ(Chess960StartFen(1), "bqnbnrkr/pppppppp/8/8/8/8/PPPPPPPP/BQNBNRKR w KQkq - 0 1");
  EXPECT_EQ(Chess960StartFen(959), "rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w KQkq - 0 1");
  // All 960 are different, readable, with the king between the rooks and the bishops on
  // squares of both colours.
  std::set<std::string> seen;
  for (int n = 0; n < 960; ++n) {
    const std::string fen = Chess960StartFen(n);
    ASSERT_EQ(SetPosition(pos, fen), "") << n;
    const std::string rank = fen.substr(fen.rfind('/') + 1, 8);
    EXPECT_LT(rank.find('R'), rank.find('K')) << n;
    EXPECT_GT(rank.rfind('R'), rank.find('K')) << n;
    EXPECT_NE(rank.find('B') % 2, rank.rfind('B') % 2) << n;
    EXPECT_EQ(pos.castling, 15) << n;
    seen.insert(fen);
  }
  EXPECT_EQ(seen.size(), 960u);
}

// Published move counts of numbered start positions (0 to depth 6), matched independently by
// a rules library's perft.
TEST(Chess960Perft, StartPositions) {
  InitEngineTablesOnce();
  Position pos{};
  struct Case {
    int number;
    std::vector<uint64_t> counts;  // depth 1, 2, ...
  };
  const Case cases[] = {
      {0, {20, 400, 9006, 201143, 4975808, 121983565}},
      {1, {20, 400, 8948, 198393, 4863733}},
      {2, {20, 400, 8988, 200096, 4916733}},
      {3, {21, 441, 10238, 235990, 5965500}},
      {87, {19, 361, 7630, 160541, 3802312}},
      {100, {20, 400, 9026, 201178, 4958510}},
      {330, {18, 324, 6680, 136995, 3192082}},
      {518, {20, 400, 8902, 197281, 4865609}},
      {777, {19, 361, 7718, 164507, 3916372}},
      {912, {20, 400, 8832, 194215, 4733954}},
      {959, {20, 400, 9006, 201143, 4973573}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SetPosition(pos, Chess960StartFen(c.number)), "") << c.number;
    for (size_t d = 0; d < c.counts.size(); ++d)
      EXPECT_EQ(Perft(pos, PerftTable().entries, static_cast<int>(d) + 1), c.counts[d]) << c.number << " depth " << d + 1;
  }
}

// Positions built on the castling edge cases, to depth 4 (the move-generation tests walk
// several of them node by node against their slow reference generator).
TEST(Chess960Perft, CastlingEdgeCases) {
  InitEngineTablesOnce();
  Position pos{};
  struct Case {
    const char* fen;
    uint64_t counts[4];
  };
  const Case cases[] = {
      {"6kr/8/8/8/8/8/8/6KR w Hh - 0 1", {11, 90, 1283, 18794}},
      {"3rkr2/3p1p2/8/8/8/8/3P1P2/3RKR2 w FDfd - 0 1", {12, 142, 2168, 32167}},
      {"1k3r2/5p2/8/8/8/8/5P2/1K3R2 w Ff - 0 1", {13, 163, 2444, 35826}},
      {"1r2k1r1/8/8/8/8/8/8/R3K2R w HAgb - 0 1", {25, 617, 15138, 369764}},
      {"2rk4/8/8/8/8/8/8/5KR1 w Gc - 0 1", {13, 168, 2745, 42548}},
      {"1rk5/8/8/8/8/8/8/R1K5 w Ab - 0 1", {12, 142, 2093, 31612}},
      {"rk6/8/8/8/8/8/8/RK6 w Aa - 0 1", {11, 92, 1351, 19894}},
      {"3k4/8/8/8/8/8/8/rR1K3R w HB - 0 1", {18, 210, 4885, 69097}},
      {"3k4/8/8/8/8/8/8/R4K1R w HA - 0 1", {26, 114, 3228, 17761}},
      {"8/8/8/8/8/8/8/R4K1k w A - 0 1", {15, 18, 288, 944}},
      {"4k3/8/8/8/8/8/8/4K1RR w G - 0 1", {21, 91, 2446, 12409}},
      {"4k3/8/8/8/8/8/8/RN4K1 w A - 0 1", {15, 70, 1380, 8334}},
      {"1r2kr2/8/8/8/8/8/8/R3K2R w HA - 0 1", {23, 504, 11783, 274906}},
      {"4k3/8/8/8/8/8/4r3/R3K2R w HA - 0 1", {3, 41, 842, 12032}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SetPosition(pos, c.fen), "") << c.fen;
    for (int d = 0; d < 4; ++d) EXPECT_EQ(Perft(pos, PerftTable().entries, d + 1), c.counts[d]) << c.fen << " depth " << d + 1;
  }
}

}  // namespace

namespace {

// Which rook may castle is part of the key: a kept count of one position must never answer
// for the other. Standard chess keeps its keys: the castling part is the table's entry alone.
TEST(Chess960Keys, TheCastlingRookIsPartOfTheKey) {
  InitEngineTablesOnce();
  Position pos{};
  struct Case {
    const char* fen;
    uint64_t counts[5];
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/R1R1K3 w Q - 0 1", {22, 98, 2691, 13800, 403128}},
      {"4k3/8/8/8/8/8/8/R1R1K3 w C - 0 1", {23, 101, 2765, 14230, 414442}},
  };
  uint64_t keys[2];
  for (int order = 0; order < 2; ++order) {
    PerftTable keep;  // one table for both positions, as a perft suite keeps it
    for (int i = 0; i < 2; ++i) {
      const Case& c = cases[order == 0 ? i : 1 - i];
      ASSERT_EQ(SetPosition(pos, c.fen), "") << c.fen;
      keys[order == 0 ? i : 1 - i] = pos.key;
      for (int d = 0; d < 5; ++d) EXPECT_EQ(Perft(pos, keep.entries, d + 1), c.counts[d]) << c.fen << " depth " << d + 1;
    }
  }
  EXPECT_NE(keys[0], keys[1]);

  for (const char* fen : {StartFen, "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", "4k2r/8/8/8/8/8/8/4K3 b k - 0 1"}) {
    ASSERT_EQ(SetPosition(pos, fen), "") << fen;
    uint64_t k = ZobristCastling[pos.castling] ^ (pos.sideToMove == Black ? ZobristSide : 0);
    for (Square s = 0; s < 64; ++s)
      if (pos.board[s]) k ^= PieceKey(ColorOf(pos.board[s]), TypeOf(pos.board[s]), s);
    EXPECT_EQ(pos.key, k) << fen;
  }
}

}  // namespace
