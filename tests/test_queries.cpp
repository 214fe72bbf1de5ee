#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/queries.h"
#include "core/text.h"
#include "test_support.h"

namespace {

// The board these tests set up and query: a value of their own.
Position pos{};

void Set(const std::string& fen) {
  InitEngineTablesOnce();
  ASSERT_EQ(SetPosition(pos, fen), "") << fen;
}

// "e2e4", "e7e8q" style text to a move word; a trailing "x" sets the capture flag. A king's
// two-square step on the current board is castling.
Move Word(const std::string& text) {
  const Square from = TextToSquare(text.substr(0, 2)), to = TextToSquare(text.substr(2, 2));
  if (pos.TypeOn(from) == King && (from - to == 2 || to - from == 2)) return MakeCastlingMove(from, to);
  Move m = from | (to << 6);
  for (size_t i = 4; i < text.size(); ++i) {
    switch (text[i]) {
      case 'x': m |= CaptureFlag; break;
      case 'Q': m |= Queen << 12; break;
      case 'R': m |= Rook << 12; break;
      case 'B': m |= Bishop << 12; break;
      case 'N': m |= Knight << 12; break;
    }
  }
  return m;
}

TEST(Queries, CheckInfoFields) {
  // White: bishop b1 behind the d3 pawn towards f5 (a candidate); black rook e8 pins e2.
  Set("4r3/8/8/5k2/8/3P4/4B3/1B2K3 w - - 0 1");
  CheckInfo ci;
  ComputeCheckInfo(pos, ci);
  EXPECT_EQ(ci.kingSquare, F5);
  EXPECT_EQ(ci.discoverers, SquareBB[D3]);
  EXPECT_EQ(ci.pinned, SquareBB[E2]);
  EXPECT_EQ(ci.checkSquares[Pawn - 1], SquareBB[E4] | SquareBB[G4]);
  EXPECT_EQ(ci.checkSquares[Knight - 1], PseudoAttacks[Knight][F5]);
  EXPECT_EQ(ci.checkSquares[Bishop - 1], BishopAttacks(F5, pos.occupied));
  EXPECT_EQ(ci.checkSquares[Rook - 1], RookAttacks(F5, pos.occupied));
  EXPECT_EQ(ci.checkSquares[Queen - 1], ci.checkSquares[Bishop - 1] | ci.checkSquares[Rook - 1]);
  EXPECT_EQ(ci.checkSquares[King - 1], 0u);
}

struct MoveCase {
  const char* fen;
  const char* move;
  bool expected;
};

TEST(Queries, IsLegal) {
  const MoveCase cases[] = {
      {"4r1k1/8/8/8/8/8/4B3/4K3 w - - 0 1", "e2d3", false},  // pinned bishop leaves the file
      {"4k3/8/8/8/1b6/8/3B4/4K3 w - - 0 1", "d2c3", true},   // stays on the pin diagonal
      {"4k3/8/8/8/1b6/8/3B4/4K3 w - - 0 1", "d2b4x", true},  // takes the pinner
      {"4k3/8/8/8/1b6/8/3B4/4K3 w - - 0 1", "d2e3", false},
      {"8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1", "b5c6x", false},  // en passant opens the rank
      {"8/8/8/KPp5/8/8/8/4k3 w - c6 0 1", "b5c6x", true},
      {"4k3/8/8/8/8/8/6r1/4K2R w K - 0 1", "e1g1", false},    // castles into the rook's file
      {"4k3/8/8/8/8/8/6r1/4K2R w K - 0 1", "e1f1", true},
      {"4k3/8/8/8/8/8/6r1/4K2R w K - 0 1", "e1f2", false},
      {"4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", "e1e2x", true},    // unprotected checker
  };
  for (const MoveCase& c : cases) {
    Set(c.fen);
    CheckInfo ci;
    ComputeCheckInfo(pos, ci);
    EXPECT_EQ(IsLegal(pos, Word(c.move), ci.pinned), c.expected) << c.fen << " " << c.move;
  }
}

TEST(Queries, IsPseudoLegal) {
  const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  const char* kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  const char* doubleCheck = "4k3/8/8/8/1b6/5n2/8/1R2K3 w - - 0 1";
  const char* tripleCheck = "4k2b/2R5/8/8/8/1n6/8/K6r w - - 0 1";
  const MoveCase cases[] = {
      {start, "e2e4", true},
      {start, "g1f3", true},
      {start, "e3e4", false},   // nothing on e3
      {start, "e7e5", false},   // not ours
      {start, "e2e2", false},
      {start, "a1a1", false},   // the no-move word
      {start, "d1d2", false},   // own piece on d2
      {start, "f1c4", false},   // blocked by e2... the bishop does not see c4
      {start, "e1g1", false},   // castling through pieces
      {start, "e2e5", false},
      {"4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", "e3e5", false},  // double step off its rank
      {"4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", "e3e4", true},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4", true},
      {"4k3/8/8/8/8/4p3/4P3/4K3 w - - 0 1", "e2e4", false},  // jumps the blocker
      {"4k3/8/8/8/4p3/8/4P3/4K3 w - - 0 1", "e2e4", false},  // lands on it
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8", false},      // promotion rank, no piece
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8Q", true},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8Nx", false},    // flag without a piece there
      {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "a1a8Q", false},     // a rook does not promote
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},
      {"4k3/8/8/8/8/8/8/3K4 w - - 0 1", "d1f1", false},       // two files, not castling
      {"8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1", "b5c6x", false},   // en passant checked in full
      {"8/8/8/KPp5/8/8/8/4k3 w - c6 0 1", "b5c6x", true},
      {"8/8/8/KPp5/8/8/8/4k3 w - c6 0 1", "b5c6", false},     // en passant needs the flag
      {"8/8/8/KPp5/8/8/8/4k3 w - - 0 1", "b5c6x", false},     // no en-passant square
      {"8/8/8/KPp5/8/8/8/4k3 w - c6 0 1", "b5a6x", false},    // capture onto nothing
      // The capture flag must match the board for pieces too.
      {kiwipete, "e5g6x", true},
      {kiwipete, "e5g6", false},
      {kiwipete, "e2a6", false},
      {kiwipete, "c3b5x", false},
      {kiwipete, "e1d1x", false},
      {kiwipete, "f3f5x", false},
      // In check: the king may not retreat along the checking line (lifted from its square).
      {"4k3/8/8/8/4r3/8/4K3/8 w - - 0 1", "e2e1", false},
      {"4k3/8/8/8/4r3/8/4K3/8 w - - 0 1", "e2d2", true},
      {"4k3/8/8/8/4r3/8/4K3/3R4 w - - 0 1", "d1d4", false},   // does not meet the check
      {"4k3/8/8/8/4r3/8/4K3/3R4 w - - 0 1", "d1d3", false},
      {"4k3/8/8/8/4r3/8/3RK3/8 w - - 0 1", "d2d4", false},
      {"4k3/8/8/8/4r3/8/3NK3/8 w - - 0 1", "d2e4x", true},    // takes the checker
      {"4k3/8/8/8/4r3/3R4/4K3/8 w - - 0 1", "d3e3", true},    // blocks
      {doubleCheck, "b1b4x", false},
      {doubleCheck, "e1e2", true},
      {tripleCheck, "c7c1", false},  // blocks one of three checks
      {tripleCheck, "a1a2", true},
  };
  for (const MoveCase& c : cases) {
    Set(c.fen);
    EXPECT_EQ(IsPseudoLegal(pos, Word(c.move)), c.expected) << c.fen << " " << c.move;
  }
  Set(start);
  EXPECT_FALSE(IsPseudoLegal(pos, Word("g1f3") | 0x10000));  // bits above the move word
}

TEST(Queries, GivesCheck) {
  const MoveCase cases[] = {
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},        // the castled rook checks
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false},
      {"8/8/8/8/8/8/8/R3K2k w Q - 0 1", "e1c1", true},         // along the rank the king left
      {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", true},
      {"8/5k2/8/3pP3/8/1B6/8/4K3 w - d6 0 1", "e5d6x", true},  // en passant opens a diagonal
      {"8/8/8/R2pP2k/8/8/8/4K3 w - d6 0 1", "e5d6x", true},   // both pawns leave the rank
      {"3k4/8/8/3pP3/8/8/8/3RK3 w - d6 0 1", "e5d6x", false},  // the pawn blocks on d6
      {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", "f1g3", false},
      {"4k3/8/8/8/8/5N2/8/4K3 w - - 0 1", "f3d6", true},       // knight check square
      {"4k3/8/8/8/4P3/8/8/K3R3 w - - 0 1", "e4e5", false},     // candidate stays on the file
      {"4k3/8/8/3p4/4P3/8/8/K3R3 w - - 0 1", "e4d5x", true},   // candidate leaves it
      {"4k3/8/8/8/4B3/8/8/K3Q3 w - - 0 1", "e4d5", true},      // discovered by a bishop
      {"4k3/8/8/8/8/8/4K3/4R3 w - - 0 1", "e2d3", true},       // discovered by the king
      {"4k3/8/8/8/8/8/4K3/4R3 w - - 0 1", "e2e3", false},      // the king stays on the line
      {"k7/6P1/8/8/8/8/8/K7 w - - 0 1", "g7g8Q", true},
      {"k7/6P1/8/8/8/8/8/K7 w - - 0 1", "g7g8R", true},
      {"k7/6P1/8/8/8/8/8/K7 w - - 0 1", "g7g8N", false},
      {"k7/6P1/8/8/8/8/8/K7 w - - 0 1", "g7g8B", false},
      {"8/1P6/8/8/8/1k6/8/K7 w - - 0 1", "b7b8Q", true},       // through the square it left
      {"7k/5P2/8/8/8/8/8/K7 w - - 0 1", "f7f8N", false},
      {"6k1/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8N", false},
      {"8/4P1k1/8/8/8/8/8/K7 w - - 0 1", "e7e8N", true},
  };
  for (const MoveCase& c : cases) {
    Set(c.fen);
    CheckInfo ci;
    ComputeCheckInfo(pos, ci);
    EXPECT_EQ(GivesCheck(pos, Word(c.move), ci), c.expected) << c.fen << " " << c.move;
  }
}

struct SeeCase {
  const char* name;
  const char* fen;
  const char* move;
  int see;   // SeeValueOf
  int sign;  // SeeSign
};

TEST(Queries, StaticExchange) {
  const SeeCase cases[] = {
      {"rook takes a pawn guarded by a pawn", "4k3/8/2p5/3p4/8/8/8/3RK3 w - - 0 1", "d1d5x",
       124 - 1276, 124 - 1276},
      {"pawn takes a loose knight", "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5x", 781, 10000},
      {"queen joins behind the bishop", "4k3/8/3p4/4n3/8/8/1B6/Q3K3 w - - 0 1", "b2e5x",
       781 - 825 + 124, 781 - 825 + 124},
      {"without the queen the bishop is lost", "4k3/8/3p4/4n3/8/8/1B6/4K3 w - - 0 1", "b2e5x",
       781 - 825, 781 - 825},
      {"the king may not take while a rook still attacks", "3k4/4n3/8/8/8/8/4R3/4RK2 w - - 0 1",
       "e2e7x", 781, 781},
      {"the king takes when nothing else attacks", "3k4/4n3/8/8/8/8/4R3/5K2 w - - 0 1", "e2e7x",
       781 - 1276, 781 - 1276},
      {"en passant counts a pawn", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6x", 124, 124},
      {"en passant into a recapture", "4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6x", 0, 0},
      {"castling", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 0, 10000},
      {"king takes a loose pawn", "4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "e1d2x", 124, 10000},
      {"equal trade", "4k3/8/2p5/3n4/8/4N3/8/4K3 w - - 0 1", "e3d5x", 0, 10000},
      // Queen takes queen, rook takes back, and the rook behind the first wins the rook.
      {"x-ray along a file", "3r3k/3q4/2p5/3Q4/8/8/3R4/3RK3 w - - 0 1", "d5d7x",
       2538 - 2538 + 1276, 10000},
      {"quiet move onto a guarded square", "4k3/2p5/8/8/8/8/8/1R2K3 w - - 0 1", "b1b6", -1276,
       -1276},
  };
  for (const SeeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Set(c.fen);
    const Move m = Word(c.move);
    EXPECT_EQ(SeeValueOf(pos, m), c.see) << c.move;
    EXPECT_EQ(SeeSign(pos, m), c.sign) << c.move;
  }
}

// The properties over every position met while walking small perft trees.
struct Counters {
  long nodes = 0, captures = 0, checks = 0;
};

void CheckNode(Counters& k) {
  ++k.nodes;
  const std::string fen = PositionToFen(pos);
  MoveList legal;
  const int n = GenerateLegal(pos, 0, legal);
  std::vector<Move> want;
  for (int i = 0; i < n; ++i) want.push_back(legal[i].move);
  std::sort(want.begin(), want.end());

  CheckInfo ci;
  ComputeCheckInfo(pos, ci);

  // The staged generators, filtered by the legality test, give exactly the legal list.
  MoveList staged;
  int s = 0;
  if (pos.checkers) {
    s = GenerateEvasions(pos, 0, staged);
  } else {
    s = GenerateCaptures(pos, 0, pos.colorBB[pos.sideToMove ^ 1], staged);
    s += GenerateQuiets(pos, s, ~pos.occupied, staged);
  }
  std::vector<Move> got;
  for (int i = 0; i < s; ++i)
    if (IsLegal(pos, staged[i].move, ci.pinned)) got.push_back(staged[i].move);
  std::sort(got.begin(), got.end());
  ASSERT_EQ(got, want) << fen;

  // Every quiet check is found by the quiet-check stage, and it finds nothing else.
  std::vector<Move> quietChecks, wantChecks;
  if (!pos.checkers) {
    MoveList qc;
    const int q = GenerateQuietChecks(pos, 0, ~pos.occupied, ci, qc);
    for (int i = 0; i < q; ++i)
      if (IsLegal(pos, qc[i].move, ci.pinned)) quietChecks.push_back(qc[i].move);
    std::sort(quietChecks.begin(), quietChecks.end());
    quietChecks.erase(std::unique(quietChecks.begin(), quietChecks.end()), quietChecks.end());
  }

  UndoInfo undo;
  SaveState(pos, undo);
  const Color us = pos.sideToMove;
  for (int i = 0; i < n; ++i) {
    const Move m = legal[i].move;
    ASSERT_TRUE(IsPseudoLegal(pos, m)) << fen << " " << MoveToText(pos, m, false);
    const bool gives = GivesCheck(pos, m, ci);
    if (IsCapture(m)) {
      ++k.captures;
      const int see = SeeValueOf(pos, m), sign = SeeSign(pos, m);
      if (SeeValue[pos.TypeOn(ToOf(m))] < SeeValue[pos.TypeOn(FromOf(m))]) {
        ASSERT_EQ(sign, see) << fen << " " << MoveToText(pos, m, false);
      } else {
        ASSERT_EQ(sign, 10000) << fen << " " << MoveToText(pos, m, false);
        ASSERT_GE(see, 0) << fen << " " << MoveToText(pos, m, false);
      }
    }
    MakeMove(pos, m, undo, false);
    const bool attacked =
        (pos.AttackersTo(pos.kingSquare[us ^ 1], pos.occupied) & pos.colorBB[us]) != 0;
    UnmakeMove(pos, m, undo);
    ASSERT_EQ(gives, attacked) << fen << " " << MoveToText(pos, m, false);
    if (gives) ++k.checks;
    if (!pos.checkers && gives && !IsCapture(m) && !IsPromotion(m)) wantChecks.push_back(m);
  }
  std::sort(wantChecks.begin(), wantChecks.end());
  ASSERT_EQ(quietChecks, wantChecks) << fen;
}

void Walk(int depth, Counters& k) {
  CheckNode(k);
  if (::testing::Test::HasFatalFailure() || depth == 0) return;
  MoveList list;
  const int n = GenerateLegal(pos, 0, list);
  CheckInfo ci;
  ComputeCheckInfo(pos, ci);
  UndoInfo undo;
  SaveState(pos, undo);
  for (int i = 0; i < n; ++i) {
    MakeMove(pos, list[i].move, undo, GivesCheck(pos, list[i].move, ci));
    Walk(depth - 1, k);
    UnmakeMove(pos, list[i].move, undo);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(Queries, PropertiesOverPerftTrees) {
  // Suite positions (start, Kiwipete, castling rooks, promotions, en passant) and two odd ones.
  const char* fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
      "1k6/8/8/5pP1/4K1P1/8/8/8 w - f6 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "4k2b/2R5/8/8/8/1n6/8/K6r w - - 0 1",
  };
  Counters k;
  for (const char* fen : fens) {
    Set(fen);
    Walk(3, k);
    ASSERT_FALSE(HasFatalFailure()) << fen;
  }
  // The trees are big enough to exercise what the properties are about.
  EXPECT_GT(k.nodes, 50000);
  EXPECT_GT(k.captures, 50000);
  EXPECT_GT(k.checks, 1000);
}

}  // namespace

// An en-passant square tells two positions apart for the repetition rule only when a legal
// capture there exists.
TEST(Queries, RepetitionKeyCountsOnlyATakeableEnPassantSquare) {
  struct Case {
    const char* fen;  // Black to move after White's e2e4, en-passant square e3
    bool counts;
  } const cases[] = {
      {"4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", false},            // no pawn beside e4
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", true},            // d4 takes
      {"8/8/8/8/k2pP2R/8/8/4K3 b - e3 0 1", false},           // taking opens the rank to a4
      {"4k3/8/3N4/8/3pP3/8/8/4K3 b - e3 0 1", false},         // a knight checks
      {"8/8/8/5k2/3pP3/8/8/4K3 b - e3 0 1", true},            // the checking pawn is taken
      {"8/8/8/7k/3pP3/8/8/3BK3 b - e3 0 1", false},           // the bishop's check stays
      {"8/8/8/7k/3pPp2/8/8/3BK3 b - e3 0 1", false},          // nor does f4 block it
      {"4k3/8/8/8/3pPp2/8/8/R3K3 b - e3 0 1", true},          // either pawn
  };
  for (const Case& c : cases) {
    std::string fen = c.fen;
    Set(fen);
    const uint64_t withSquare = pos.key, repetition = RepetitionKey(pos);
    MoveList list;
    const int n = GenerateLegal(pos, 0, list);
    bool canTake = false;
    for (int i = 0; i < n; ++i) canTake |= ToOf(list[i].move) == pos.epSquare;
    EXPECT_EQ(canTake, c.counts) << fen;
    fen.replace(fen.find(" e3 "), 4, " - ");
    Set(fen);
    EXPECT_EQ(repetition, c.counts ? withSquare : pos.key) << c.fen;
    EXPECT_NE(withSquare, pos.key) << c.fen;
  }
}
