#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/queries.h"
#include "test_support.h"

namespace {

// The board these tests set up and query: a value of their own.
Position pos{};

const char* const kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const kKiwipete =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

void Set(const std::string& fen) {
  InitEngineTablesOnce();
  ASSERT_EQ(SetPosition(pos, fen), "") << fen;
}

// Coordinate texts of a list, blank separated; a capture flag shows as a trailing "x".
std::string Texts(const MoveEntry* list, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i) s += ' ';
    s += MoveToText(pos, list[i].move, false);
    if (IsCapture(list[i].move)) s += 'x';
  }
  return s;
}

std::string Legal() {
  MoveList list;
  return Texts(list, GenerateLegal(pos, 0, list));
}
std::string Captures() {
  MoveList list;
  return Texts(list, GenerateCaptures(pos, 0, pos.colorBB[pos.sideToMove ^ 1], list));
}
std::string Quiets() {
  MoveList list;
  return Texts(list, GenerateQuiets(pos, 0, ~pos.occupied, list));
}
std::string Evasions() {
  MoveList list;
  return Texts(list, GenerateEvasions(pos, 0, list));
}
std::string QuietChecks() {
  CheckInfo ci;
  ComputeCheckInfo(pos, ci);
  MoveList list;
  return Texts(list, GenerateQuietChecks(pos, 0, ~pos.occupied, ci, list));
}

bool Contains(const std::string& texts, const std::string& move) {
  return (" " + texts + " ").find(" " + move + " ") != std::string::npos;
}

// A slow reference generator that knows nothing of bitboards: it walks the board square by
// square, makes every candidate move and keeps it when its own king is not attacked.
namespace reference {

constexpr int kKnight[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                               {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int kKing[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
constexpr int kDiagonal[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr int kStraight[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

// -1 off the board.
int At(int file, int rank) {
  return file < 0 || file > 7 || rank < 0 || rank > 7 ? -1 : pos.board[rank * 8 + file];
}

bool RayHits(int f, int r, const int (&dirs)[4][2], Piece a, Piece b) {
  for (const auto& d : dirs)
    for (int k = 1;; ++k) {
      const int p = At(f + k * d[0], r + k * d[1]);
      if (p == 0) continue;
      if (p == a || p == b) return true;
      break;
    }
  return false;
}

bool Attacked(Square s, Color by) {
  const int f = FileOf(s), r = RankOf(s);
  const int pawnRank = by == White ? r - 1 : r + 1;
  if (At(f - 1, pawnRank) == MakePiece(by, Pawn) || At(f + 1, pawnRank) == MakePiece(by, Pawn))
    return true;
  for (const auto& d : kKnight)
    if (At(f + d[0], r + d[1]) == MakePiece(by, Knight)) return true;
  for (const auto& d : kKing)
    if (At(f + d[0], r + d[1]) == MakePiece(by, King)) return true;
  return RayHits(f, r, kDiagonal, MakePiece(by, Bishop), MakePiece(by, Queen)) ||
         RayHits(f, r, kStraight, MakePiece(by, Rook), MakePiece(by, Queen));
}

std::vector<Move> Candidates() {
  const Color us = pos.sideToMove, them = us ^ 1;
  std::vector<Move> out;
  auto mine = [&](int p) { return p > 0 && ColorOf(p) == us; };
  auto theirs = [&](int p) { return p > 0 && ColorOf(p) == them; };
  for (Square s = 0; s < 64; ++s) {
    const Piece p = pos.board[s];
    if (!mine(p)) continue;
    const int f = FileOf(s), r = RankOf(s);
    auto to = [](int ff, int rr) { return rr * 8 + ff; };
    switch (TypeOf(p)) {
      case Pawn: {
        const int dir = us == White ? 1 : -1;
        const int last = us == White ? 7 : 0, start = us == White ? 1 : 6;
        auto add = [&](Square t, bool capture) {
          if (RankOf(t) == last)
            for (PieceType promo : {Queen, Knight, Rook, Bishop})
              out.push_back(MakeMoveWord(s, t, promo, capture));
          else
            out.push_back(MakeMoveWord(s, t, 0, capture));
        };
        if (At(f, r + dir) == 0) {
          add(to(f, r + dir), false);
          if (r == start && At(f, r + 2 * dir) == 0) add(to(f, r + 2 * dir), false);
        }
        for (int df : {-1, 1}) {
          const int q = At(f + df, r + dir);
          if (theirs(q))
            add(to(f + df, r + dir), true);
          else if (q == 0 && to(f + df, r + dir) == pos.epSquare &&
                   At(f + df, r) == MakePiece(them, Pawn))
            out.push_back(MakeMoveWord(s, to(f + df, r + dir), 0, true));
        }
        break;
      }
      case Knight:
      case King:
        for (const auto& d : TypeOf(p) == Knight ? kKnight : kKing) {
          const int q = At(f + d[0], r + d[1]);
          if (q == -1 || mine(q)) continue;
          out.push_back(MakeMoveWord(s, to(f + d[0], r + d[1]), 0, q > 0));
        }
        break;
      default: {
        const PieceType t = TypeOf(p);
        for (int set = 0; set < 2; ++set) {
          if ((set == 0 && t == Rook) || (set == 1 && t == Bishop)) continue;
          for (const auto& d : set == 0 ? kDiagonal : kStraight)
            for (int k = 1;; ++k) {
              const int q = At(f + k * d[0], r + k * d[1]);
              if (q == -1 || mine(q)) break;
              out.push_back(MakeMoveWord(s, to(f + k * d[0], r + k * d[1]), 0, q > 0));
              if (q > 0) break;
            }
        }
      }
    }
  }
  // Castling, from the rights and the rooks the FEN named: every square the king or the rook
  // crosses or lands on empty but for the two of them, the king's start and the squares it
  // crosses not attacked; its destination is left to the test after the move, as for any move.
  const int base = us == White ? 0 : 56;
  const Piece rook = MakePiece(us, Rook);
  for (int wing = 0; wing < 2; ++wing) {
    const int i = 2 * us + wing;
    if (!(pos.castling & (1 << i))) continue;
    const Square k = pos.kingSquare[us], r = pos.castlingRookSquare[i];
    const Square kingTo = base + (wing ? 2 : 6), rookTo = base + (wing ? 3 : 5);
    if (pos.board[r] != rook || Attacked(k, them)) continue;
    bool ok = true;
    auto blocked = [&](Square sq) { return pos.board[sq] != 0 && sq != k && sq != r; };
    for (Square sq = std::min(k, kingTo); sq <= std::max(k, kingTo); ++sq)
      if (blocked(sq) || (sq != k && sq != kingTo && Attacked(sq, them))) ok = false;
    for (Square sq = std::min(r, rookTo); sq <= std::max(r, rookTo); ++sq)
      if (blocked(sq)) ok = false;
    if (ok) out.push_back(MakeCastlingMove(k, kingTo));
  }
  return out;
}

std::vector<Move> LegalMoves() {
  const Color us = pos.sideToMove;
  std::vector<Move> legal;
  UndoInfo undo;
  SaveState(pos, undo);
  for (Move m : Candidates()) {
    MakeMove(pos, m, undo, false);
    if (!Attacked(pos.kingSquare[us], us ^ 1)) legal.push_back(m);
    UnmakeMove(pos, m, undo);
  }
  std::sort(legal.begin(), legal.end());
  return legal;
}

}  // namespace reference

std::vector<Move> SortedLegal() {
  MoveList list;
  const int n = GenerateLegal(pos, 0, list);
  std::vector<Move> v;
  for (int i = 0; i < n; ++i) v.push_back(list[i].move);
  std::sort(v.begin(), v.end());
  return v;
}

// Walks the legal tree to `depth`, comparing the generator with the reference at every node.
void CompareTree(int depth, const std::string& fen, int& nodes) {
  ++nodes;
  const std::vector<Move> ours = SortedLegal();
  const std::vector<Move> want = reference::LegalMoves();
  if (ours != want) {
    ADD_FAILURE() << "legal moves differ in " << PositionToFen(pos) << " (from " << fen << ")";
    return;
  }
  ASSERT_EQ(CountLegalMoves(pos), static_cast<int>(ours.size())) << PositionToFen(pos);
  if (depth == 0) return;
  CheckInfo ci;
  ComputeCheckInfo(pos, ci);
  UndoInfo undo;
  SaveState(pos, undo);
  for (Move m : ours) {
    MakeMove(pos, m, undo, GivesCheck(pos, m, ci));
    CompareTree(depth - 1, fen, nodes);
    UnmakeMove(pos, m, undo);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(MoveGen, StartPositionListInOrder) {
  Set(kStart);
  EXPECT_EQ(Legal(),
            "b1a3 b1c3 g1f3 g1h3 a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 "
            "a2a4 b2b4 c2c4 d2d4 e2e4 f2f4 g2g4 h2h4");
  Set("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  EXPECT_EQ(Legal(),
            "b8a6 b8c6 g8f6 g8h6 a7a6 b7b6 c7c6 d7d6 e7e6 f7f6 g7g6 h7h6 "
            "a7a5 b7b5 c7c5 d7d5 e7e5 f7f5 g7g5 h7h5");
}

// The order is what the search, the SAN list and divide see, so whole lists are pinned.
TEST(MoveGen, TacticalListsInOrder) {
  Set(kKiwipete);
  const std::string captures = "e5g6x e5d7x e5f7x e2a6x f3h3x f3f6x g2h3x d5e6x";
  const std::string quiets =
      "c3b1 c3d1 c3a4 c3b5 e5d3 e5c4 e5g4 e5c6 d2c1 d2e3 d2f4 d2g5 d2h6 e2d1 e2f1 e2d3 e2c4 "
      "e2b5 a1b1 a1c1 a1d1 h1f1 h1g1 f3d3 f3e3 f3g3 f3f4 f3g4 f3f5 f3h5 e1d1 e1f1 e1g1 e1c1 "
      "a2a3 b2b3 g2g3 d5d6 a2a4 g2g4";
  EXPECT_EQ(Captures(), captures);
  EXPECT_EQ(Quiets(), quiets);
  EXPECT_EQ(Legal(), captures + " " + quiets);

  // Promotions: capturing ones in groups of four, a-side first; the queen push in the capture
  // stage, the under-promotions in the quiet stage; en passant among the a-side captures.
  Set("r3k2r/1P4P1/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
  EXPECT_EQ(Captures(),
            "a1a8x h1h8x e5d6x b7a8Qx b7a8Nx b7a8Rx b7a8Bx g7h8Qx g7h8Nx g7h8Rx g7h8Bx "
            "b7b8Q g7g8Q");
  EXPECT_EQ(Quiets(),
            "a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 h1f1 h1g1 h1h2 h1h3 h1h4 h1h5 h1h6 "
            "h1h7 e1d1 e1f1 e1d2 e1e2 e1f2 e1g1 e1c1 e5e6 b7b8N b7b8R b7b8B g7g8N g7g8R g7g8B");

  // Evasions: king first, then blocks, then the capturing promotions of the checker.
  Set("2r1k3/1P6/8/8/8/4N3/8/2K5 w - - 0 1");
  EXPECT_EQ(Evasions(), "c1b1 c1d1 c1b2 c1d2 e3c2 e3c4 b7c8Qx b7c8Nx b7c8Rx b7c8Bx");
  EXPECT_EQ(Legal(), Evasions());

  // Both pawns take the checking pawn en passant, in square order.
  Set("8/8/8/2k5/2pPp3/8/8/4K3 b - d3 0 1");
  EXPECT_EQ(Evasions(), "c5b4 c5d4x c5b5 c5d5 c5b6 c5c6 c5d6 c4d3x e4d3x");

  // Quiet checks: direct rook checks, castling into check, then the direct pawn push before
  // the discovering one.
  Set("5k2/8/4P3/2P5/8/B7/4P3/4K2R w K - 0 1");
  EXPECT_EQ(QuietChecks(), "h1f1 h1h8 e1g1 e6e7 c5c6");
  Set("8/8/8/5k2/3p4/3P4/R7/1B3NK1 w - - 0 1");
  EXPECT_EQ(QuietChecks(), "f1e3 f1g3 a2f2 a2a5");
}

struct LegalCase {
  const char* name;
  const char* fen;
  std::vector<const char*> present, absent;
};

TEST(MoveGen, LegalListEdgeCases) {
  const LegalCase cases[] = {
      {"pinned knight has no move", "4k3/8/8/8/4r3/8/4N3/4K3 w - - 0 1", {},
       {"e2c1", "e2c3", "e2d4", "e2f4", "e2g3", "e2g1"}},
      {"pinned rook slides and takes the pinner", "4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1",
       {"e2e3", "e2e6", "e2e7x"}, {"e2d2", "e2f2", "e2a2"}},
      {"en passant exposing the king on the rank", "8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1", {"b5b6"},
       {"b5c6x"}},
      {"en passant that is fine", "8/8/8/KPp5/8/8/8/4k3 w - c6 0 1", {"b5c6x", "b5b6"}, {}},
      {"king may not step back along the checking file", "4k3/8/8/8/4r3/8/4K3/8 w - - 0 1",
       {"e2d1", "e2f1", "e2d3", "e2f3"}, {"e2e1", "e2e3"}},
      {"king takes an adjacent unprotected checker", "4k3/8/8/8/8/8/4r3/4K3 w - - 0 1",
       {"e1e2x", "e1d1", "e1f1"}, {"e1d2", "e1f2"}},
      {"no castling over an attacked square", "4k3/8/8/8/8/8/5r2/4K2R w K - 0 1", {},
       {"e1g1", "e1f1"}},
      {"no castling onto an attacked square", "4k3/8/8/8/8/8/6r1/4K2R w K - 0 1", {"e1f1"},
       {"e1g1"}},
      {"no castling out of check", "4k3/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", {}, {"e1g1", "e1c1"}},
      {"queen side castling with b1 attacked", "1r2k3/8/8/8/8/8/8/R3K3 w Q - 0 1", {"e1c1"}, {}},
  };
  for (const LegalCase& c : cases) {
    SCOPED_TRACE(c.name);
    Set(c.fen);
    const std::string legal = Legal();
    for (const char* m : c.present) EXPECT_TRUE(Contains(legal, m)) << m << " missing: " << legal;
    for (const char* m : c.absent) EXPECT_FALSE(Contains(legal, m)) << m << " present: " << legal;
  }
}

TEST(MoveGen, DoubleCheckGivesOnlyKingMoves) {
  // Knight f3 and bishop b4 both check; the rook may not take the bishop, the king may not
  // step back along the diagonal to d2.
  Set("4k3/8/8/8/1b6/5n2/8/1R2K3 w - - 0 1");
  EXPECT_EQ(Evasions(), "e1d1 e1f1 e1e2 e1f2");
  EXPECT_EQ(Legal(), "e1d1 e1f1 e1e2 e1f2");
  // With a rook on h2 two of the king's squares are covered as well.
  Set("4k3/8/8/8/1b6/5n2/7r/1R2K3 w - - 0 1");
  EXPECT_EQ(Evasions(), "e1d1 e1f1 e1e2 e1f2");
  EXPECT_EQ(Legal(), "e1d1 e1f1");
  // Three checkers: still only the king, even a move that blocks one line is not listed.
  Set("4k2b/2R5/8/8/8/1n6/8/K6r w - - 0 1");
  EXPECT_EQ(Evasions(), "a1a2");
  EXPECT_EQ(Legal(), "a1a2");
  // Rooks on both sides of the king on one rank: taking either stays on the other's line.
  Set("8/1R4kR/8/8/8/8/8/4K3 b - - 0 1");
  EXPECT_EQ(Evasions(), "g7f6 g7g6 g7h6 g7f8 g7g8 g7h8");
  EXPECT_EQ(Legal(), "g7f6 g7g6 g7f8 g7g8");
}

TEST(MoveGen, CastlingIntoAttackIsLeftToTheLegalityTest) {
  Set("4k3/8/8/8/8/8/6r1/4K2R w K - 0 1");
  EXPECT_TRUE(Contains(Quiets(), "e1g1"));
  EXPECT_FALSE(Contains(Legal(), "e1g1"));
  CheckInfo ci;
  ComputeCheckInfo(pos, ci);
  EXPECT_FALSE(IsLegal(pos, MakeMoveWord(E1, G1), ci.pinned));
  // Passing over an attacked square keeps it out of the quiet stage too.
  Set("4k3/8/8/8/8/8/5r2/4K2R w K - 0 1");
  EXPECT_FALSE(Contains(Quiets(), "e1g1"));
}

// Pushes must land on empty squares: the pawn behind the checking bishop, and the discovering
// pawn blocked by an enemy pawn, have no push.
TEST(MoveGen, PawnsNeverPushOntoPieces) {
  Set("6k1/8/8/8/3b4/3P4/8/6K1 w - - 0 1");
  EXPECT_EQ(Evasions(), "g1f1 g1h1 g1g2 g1h2");
  Set("8/8/8/5k2/3p4/3P4/8/1B4K1 w - - 0 1");
  EXPECT_EQ(QuietChecks(), "");
  // The pawn on c2 uncovers the bishop's diagonal to h7: one step is a check, but not a
  // step onto the knight, nor a double step over it or onto it.
  Set("8/7k/8/8/2n5/8/2P5/KB6 w - - 0 1");
  EXPECT_TRUE(Contains(QuietChecks(), "c2c3"));
  EXPECT_FALSE(Contains(QuietChecks(), "c2c4"));
  Set("8/7k/8/8/8/2n5/2P5/KB6 w - - 0 1");
  EXPECT_FALSE(Contains(QuietChecks(), "c2c3"));
  EXPECT_FALSE(Contains(QuietChecks(), "c2c4"));
}

TEST(MoveGen, StagedGeneratorsLeaveTheBoardAlone) {
  // A caller's target set wider than the empty squares (or the enemy pieces) never makes a
  // quiet move onto a piece or a capture of an empty square.
  Set(kKiwipete);
  MoveList list;
  const int q = GenerateQuiets(pos, 0, ~Bitboard(0), list);
  for (int i = 0; i < q; ++i)
    EXPECT_EQ(pos.board[ToOf(list[i].move)], 0) << MoveToText(pos, list[i].move, false);
  const int c = GenerateCaptures(pos, 0, ~Bitboard(0), list);
  for (int i = 0; i < c; ++i) {
    const Move m = list[i].move;
    if (IsCapture(m) && ToOf(m) != pos.epSquare) {
      EXPECT_NE(pos.board[ToOf(m)], 0) << MoveToText(pos, m, false);
    }
    EXPECT_FALSE(pos.colorBB[pos.sideToMove] & SquareBB[ToOf(m)]) << MoveToText(pos, m, false);
  }
}

TEST(MoveGen, StartIndexAndCount) {
  Set(kStart);
  MoveList list;
  list[0].move = 12345;
  list[0].score = 7;
  list[3].score = 99;
  EXPECT_EQ(GenerateLegal(pos, 3, list), 20);
  EXPECT_EQ(list[0].move, 12345);  // nothing written before the start index
  EXPECT_EQ(list[3].score, 99);    // the score half is left alone
  EXPECT_EQ(MoveToText(pos, list[3].move, false), "b1a3");
  EXPECT_EQ(CountLegalMoves(pos), 20);
}

// The generator against the reference at every node of small trees: the suite's trickiest
// positions and the odd positions above.
TEST(MoveGen, MatchesReferenceGeneratorOverTrees) {
  struct Tree { const char* fen; int depth; };
  const Tree trees[] = {
      {kStart, 3},
      {kKiwipete, 2},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 3},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 2},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 2},
      {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 2},
      {"1k6/8/8/5pP1/4K1P1/8/8/8 w - f6 0 1", 3},
      {"6k1/8/8/8/3b4/3P4/8/6K1 w - - 0 1", 3},
      {"8/8/8/5k2/3p4/3P4/8/1B4K1 w - - 0 1", 3},
      {"4k2b/2R5/8/8/8/1n6/8/K6r w - - 0 1", 3},
      {"8/8/8/2k5/2pPp3/8/8/4K3 b - d3 0 1", 3},
      {"8/1R4kR/8/8/8/8/8/4K3 b - - 0 1", 3},
      // Chess960 castling: king already on its destination, king and rook swapping squares,
      // the king not moving, the rook over the king's start, a rook that screened the king.
      {"1r4kr/pp3ppp/8/8/8/8/PP3PPP/1R4KR w HBhb - 0 1", 3},
      {"3rkr2/8/8/8/8/8/8/3RKR2 w FDfd - 0 1", 3},
      {"rk5r/p6p/8/8/8/8/P6P/RK5R b AHah - 0 1", 3},
      {"2r1k1r1/8/8/8/8/8/8/r1RK2R1 w GCgc - 0 1", 3},
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 2},
  };
  for (const Tree& t : trees) {
    Set(t.fen);
    int nodes = 0;
    CompareTree(t.depth, t.fen, nodes);
    ASSERT_FALSE(HasFailure()) << t.fen;
    EXPECT_GT(nodes, 1);
  }
}

}  // namespace
