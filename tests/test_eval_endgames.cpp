// Material table (phase, imbalance, scale factors) and the specialised endgames, with the
// king-and-pawn table checked against the rules of the game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <string>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "eval/endgames.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval_support.h"
#include "test_support.h"

namespace {

// A FEN with the given pieces (piece code, square) and nothing else.
std::string FenOf(std::initializer_list<std::pair<char, Square>> pieces, bool whiteToMove) {
  // Indexed rank * 8 + file, so A1 is 0 and H8 is 63. A zero byte marks an empty square, which is
  // why the array is cleared before any letter is stored. Two pieces given the same square would
  // leave just the later one, so callers must pass distinct squares.
  char board[64];
  std::memset(board, 0, sizeof board);
  for (const auto& [letter, sq] : pieces) board[sq] = letter;
  std::string fen;
  // FEN lists the eighth rank first, so ranks run downwards while files run from a to h.
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const char ch = board[rank * 8 + file];
      if (!ch) {
        ++empty;
        continue;
      }
      // A run of empty squares is written as one digit just before the piece that ends it: a lone
      // king on e1 gives "4", then "K", and the trailing run adds "3".
      if (empty) fen += static_cast<char>('0' + empty);
      empty = 0;
      fen += ch;
    }
    // Flushes a run that reaches the h-file; a wholly empty rank becomes "8" here.
    if (empty) fen += static_cast<char>('0' + empty);
    // Rank 0 comes last and gets no slash, which leaves the seven separators FEN requires.
    if (rank) fen += '/';
  }
  return fen + (whiteToMove ? " w - - 0 1" : " b - - 0 1");
}

}  // namespace

// Checks the conversion from non-pawn material to phase at its limits, then once through the
// material table. The limits are 3916 and 15258, beyond which the phase stays at 0 and 128. The
// middle row fits a linear scale between them: (9000 - 3916) * 128 / (15258 - 3916) is 57 after
// truncation.
TEST(Material, Phase) {
  InitEngineTablesOnce();
  EvalSetup setup;
  Position& pos = setup.pos;
  EvalState& eval = setup.eval;
  const struct {
    int npm, phase;
  } cases[] = {{16604, 128}, {15258, 128}, {9000, 57}, {3916, 0}, {3915, 0}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(GamePhase(c.npm), c.phase) << c.npm;
  ASSERT_TRUE(Loaded(pos, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
  EXPECT_EQ(ProbeMaterial(pos, eval)->phase, 128);
}

// Each imbalance is checked twice, computed directly and read from the probed entry, so a table
// that stores a different number is caught too. The division by 16 truncates: 1737 / 16 gives 108
// and 1366 / 16 gives 85.
TEST(Material, Imbalance) {
  InitEngineTablesOnce();
  EvalSetup setup;
  Position& pos = setup.pos;
  EvalState& eval = setup.eval;
  const struct {
    const char* fen;
    int imbalance;
    const char* what;
  } cases[] = {
      {"1nn1k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", 108, "two bishops against two knights: (1515 + 222) / 16"},
      {"1r2k2r/8/8/8/8/8/8/3QK3 w - - 0 1", 85, "queen against two rooks: (522 + 844) / 16"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, "equal material"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Loaded(pos, c.fen));
    EXPECT_EQ(Imbalance(pos), c.imbalance) << c.what;
    EXPECT_EQ(ProbeMaterial(pos, eval)->imbalance, c.imbalance) << c.what;
  }
}

TEST(Material, ScaleFactors) {
  InitEngineTablesOnce();
  EvalSetup setup;
  Position& pos = setup.pos;
  EvalState& eval = setup.eval;
  // The two columns are independent because a factor belongs to the side assumed strong. In the
  // pawn rows Black has a bare king, so its factor is 0 even where White's is the full 64.
  const struct {
    const char* fen;
    int white, black;  // EndgameScale with that side strong
    bool special;
    const char* what;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", 0, 0, false, "lone bishop"},
      {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", 0, 0, false, "lone knight"},
      {"4k2r/8/8/8/8/8/8/2B1K2R w - - 0 1", 14, 14, false, "rook and bishop against rook"},
      {"4k3/8/8/8/8/8/8/2b1K2R w - - 0 1", 64, 64, true, "rook against bishop is a known ending"},
      {"r3k3/4p3/8/8/8/8/8/R3K3 w - - 0 1", 14, 64, false, "pawnless rook side against rook and pawn"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, false, "bare kings"},
      {"8/1k6/8/8/8/P7/P7/4K3 w - - 0 1", 0, 0, false, "rook pawns with the king in front"},
      {"8/3k4/8/8/8/P7/P7/4K3 w - - 0 1", 64, 0, false, "rook pawns, king off their path"},
      {"8/1k6/8/8/8/P7/1P6/4K3 w - - 0 1", 64, 0, false, "a knight pawn"},
      {"8/8/8/Pk6/8/P7/8/4K3 w - - 0 1", 64, 0, false, "a pawn level with the king is not in its path"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Loaded(pos, c.fen));
    const MaterialEntry* e = ProbeMaterial(pos, eval);
    EXPECT_EQ(e->specialEval != nullptr, c.special) << c.what;
    // An ending with its own evaluator must leave both stored factors at the neutral 64.
    // EndgameScale is not asked about such positions, hence the early continue.
    if (c.special) {
      EXPECT_EQ(e->scaleFactor[White], 64) << c.what;
      EXPECT_EQ(e->scaleFactor[Black], 64) << c.what;
      continue;
    }
    EXPECT_EQ(EndgameScale(pos, eval, White), c.white) << c.what;
    EXPECT_EQ(EndgameScale(pos, eval, Black), c.black) << c.what;
  }
}

// Pairs such as A1 and H8, B2 and G7, or D4 and E5 pin the symmetry as well as the values. There
// is no table initialisation here, so the function has to answer without it when this test runs
// alone.
TEST(Endgames, PushToEdge) {
  const struct {
    Square sq;
    int value;
  } cases[] = {{A1, 90}, {B1, 87}, {B2, 84}, {C3, 62}, {D4, 28}, {H8, 90}, {E5, 28}, {G7, 84}};
  for (const auto& c : cases) EXPECT_EQ(PushToEdge(c.sq), c.value) << c.sq;
}

TEST(Endgames, Values) {
  InitEngineTablesOnce();
  EvalSetup setup;
  Position& pos = setup.pos;
  EvalState& eval = setup.eval;
  // Values are from the side to move, with no tempo bonus: the 28 in the first three rows is
  // PushToEdge for a king on d4 or d5. The closeness part fits 140 - 20 * king distance
  // throughout: four squares apart gives 60, two apart 100, and the KQKP rows subtract 40 and 60
  // for distances of two and three. In the KBNK rows the corner measure is multiplied by 420.
  const struct {
    const char* fen;
    int value;
    const char* what;
  } cases[] = {
      {"8/8/8/3k4/8/8/8/Q3K3 w - - 0 1", 2538 + 28 + 60 + 10000, "KQK: material, edge, closeness, win bonus"},
      {"8/8/8/3k4/8/8/8/R3K3 b - - 0 1", -(1276 + 28 + 60 + 10000), "KRK, weak side to move"},
      {"q3k3/8/8/8/3K4/8/8/8 b - - 0 1", 2538 + 28 + 60 + 10000, "KQK for Black"},
      {"k1KBN3/8/8/8/8/8/8/8 b - - 0 1", -(13520 + 100 + 420 * 6), "KBNK, dark bishop, king in a light corner"},
      {"8/8/8/8/8/8/8/k1K1BN2 b - - 0 1", -(13520 + 100 + 420 * 20), "KBNK, dark bishop, king in a dark corner"},
      {"8/8/8/8/8/8/8/k1KB1N2 b - - 0 1", -(13520 + 100 + 420 * 6), "KBNK, light bishop, king in a dark corner"},
      {"7k/8/8/8/8/8/8/4K1NN w - - 0 1", 0, "KNNK"},
      {"8/8/3p4/8/3K4/7k/8/R7 w - - 0 1", 1380 - 2, "KRKP: the king stands in front of the pawn"},
      {"8/8/8/8/3K4/3p4/4k3/R7 w - - 0 1", 208, "KRKP: a pawn behind the king is not in front of it"},
      {"7Q/8/8/8/8/3K4/p7/1k6 w - - 0 1", 140 - 40, "KQKP: rook pawn on the seventh with its king"},
      {"7Q/8/8/8/8/3K4/1p6/k7 w - - 0 1", 140 - 60 + 2476, "KQKP: knight pawn"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Loaded(pos, c.fen)) << c.what;
    EXPECT_EQ(Evaluate(pos, eval), c.value) << c.what;
  }
}

TEST(Endgames, KbnkMeasureLeadsToTheBishopsCorners) {
  // Largest in the two dark corners, lowest in the centre, and rising along every edge from
  // a light corner to a dark one, so the weak king is herded along the edge.
  EXPECT_EQ(KbnkCornerMeasure(A1), 20);
  EXPECT_EQ(KbnkCornerMeasure(H8), 20);
  EXPECT_EQ(KbnkCornerMeasure(H1), 6);
  EXPECT_EQ(KbnkCornerMeasure(A8), 6);
  for (Square s = 0; s < 64; ++s) {
    // Strictly less, so no other square can tie with the two target corners and hold the weak king
    // there.
    if (s != A1 && s != H8) {
      EXPECT_LT(KbnkCornerMeasure(s), 20) << s;
    }
    EXPECT_GE(KbnkCornerMeasure(s), 0) << s;
  }
  // Steps are square-index offsets: 1 moves a file and 8 a rank. Seven steps from each light
  // corner reach a dark one, for example H1 (7) down to A1 (0) with step -1, so the four rows
  // cover all four edges.
  const struct {
    Square from;
    int step;
  } edges[] = {{H1, -1}, {H1, 8}, {A8, 1}, {A8, -8}};  // from a light corner to a dark one
  for (const auto& e : edges)
    for (int i = 0; i < 7; ++i) {
      EXPECT_LT(KbnkCornerMeasure(e.from + i * e.step), KbnkCornerMeasure(e.from + (i + 1) * e.step))
          << e.from << " step " << i;
    }
}

// Covers both colours of pawn and both sides to move, since the result depends on who must give
// way: the same kings and pawn on e4 are a draw with White to move and a win with Black to move.
TEST(Endgames, KpkClassicPositions) {
  InitEngineTablesOnce();
  EvalSetup setup;
  Position& pos = setup.pos;
  EvalState& eval = setup.eval;
  const struct {
    const char* fen;
    bool win;
    const char* what;
  } cases[] = {
      {"k7/8/8/8/8/8/P7/K7 w - - 0 1", false, "rook pawn, defending king in the corner"},
      {"7k/8/8/8/8/8/7P/7K b - - 0 1", false, "h-pawn, defending king in the corner"},
      {"8/8/8/8/8/8/P7/K6k w - - 0 1", true, "rook pawn outside the defending king's square"},
      {"8/1P6/k7/8/K7/8/8/8 w - - 0 1", true, "b8=Q stalemates, b8=R wins"},
      {"8/4k3/8/4K3/4P3/8/8/8 w - - 0 1", false, "the defender keeps the opposition"},
      {"8/4k3/8/4K3/4P3/8/8/8 b - - 0 1", true, "the defender must give way"},
      {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", true, "king on the sixth in front of the pawn"},
      {"4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", true, "the same, Black to move"},
      {"4k3/8/3K4/8/4P3/8/8/8 b - - 0 1", true, "king on a key square"},
      {"k7/P7/1K6/8/8/8/8/8 b - - 0 1", false, "stalemate"},
      {"4k3/4P3/4K3/8/8/8/8/8 b - - 0 1", false, "pawn on the seventh, stalemate"},
      {"8/8/8/4p3/4k3/8/4K3/8 b - - 0 1", false, "Black's pawn, White keeps the opposition"},
      {"8/8/8/4p3/4k3/8/4K3/8 w - - 0 1", true, "Black's pawn, White must give way"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Loaded(pos, c.fen)) << c.what;
    // Makes sure the position really goes to a specialised evaluator before its value is judged.
    ASSERT_NE(ProbeMaterial(pos, eval)->specialEval, nullptr) << c.what;
    const int v = Evaluate(pos, eval);
    // The sign depends on who is to move, so a win is recognised by size alone. A draw must be
    // exactly 0, without the tempo bonus the ordinary route adds.
    if (c.win)
      EXPECT_GT(std::abs(v), 10000) << c.what;
    else
      EXPECT_EQ(v, 0) << c.what;
  }
}

// The table must agree with the rules as the move generator plays them: a won position with
// the pawn's side to move has a move that keeps the win (or a promotion to a piece that
// survives without stalemate), a drawn one has none; with the defender to move, a won
// position has every move losing and a drawn one has a move that holds.
TEST(Endgames, KpkAgreesWithTheMoveGenerator) {
  InitEngineTablesOnce();
  EvalSetup setup;
  Position& pos = setup.pos;
  EvalState& eval = setup.eval;
  const Square pawns[] = {A2, A6, B7, C4, D2, E5, E6, G7, H3};
  int wins = 0, draws = 0;
  for (Square p : pawns)
    for (Square wk = 0; wk < 64; ++wk)
      for (Square bk = 0; bk < 64; ++bk)
        for (bool whiteToMove : {true, false}) {
          // FenOf would silently drop a piece if two shared a square.
          if (wk == p || bk == p || wk == bk) continue;
          const std::string fen = FenOf({{'K', wk}, {'k', bk}, {'P', p}}, whiteToMove);
          // A non-empty result means the position was rejected, so there is nothing to compare.
          if (!SetPosition(pos, fen).empty()) continue;
          const int v = Evaluate(pos, eval);
          // Evaluate scores for the side to move, and the pawn is White's throughout, so a White
          // win is positive with White to move and negative with Black to move.
          const bool won = whiteToMove ? v > 10000 : v < -10000;
          ASSERT_TRUE(won || v == 0) << fen << " " << v;
          (won ? wins : draws)++;

          MoveList moves;
          const int n = GenerateLegal(pos, 0, moves);
          // Starting value for the fold over the moves. White needs one winning move, so it starts
          // false and stays a draw if there is none. Black needs one saving move, so it starts
          // true, except in stalemate, where there are no moves and no check.
          bool expected = whiteToMove ? false : (n > 0 || pos.checkers);
          for (int i = 0; i < n; ++i) {
            const Move m = moves[i].move;
            UndoInfo u;
            // The state must be saved before the move is made, and the same record handed to
            // UnmakeMove, so that every move starts from the same position.
            SaveState(pos, u);
            MakeMove(pos, m, u, true);
            bool childWon;
            if (IsPromotion(m)) {
              MoveList replies;
              const int r = GenerateLegal(pos, 0, replies);
              // The pawn has left the table's scope, so promotions are judged directly. With no
              // reply, check means mate and a win, otherwise stalemate. With replies, just a queen
              // or rook can still force mate, and the loop below cancels the win if the king can
              // take the new piece.
              childWon = r == 0 ? pos.checkers != 0 : PromotionOf(m) == Queen || PromotionOf(m) == Rook;
              for (int j = 0; j < r; ++j)
                if (ToOf(replies[j].move) == ToOf(m)) childWon = false;
            } else if (IsCapture(m)) {
              childWon = false;  // the pawn is gone
            } else {
              // The other side is now to move, so the signs are the reverse of those used for won
              // above.
              const int cv = Evaluate(pos, eval);
              childWon = whiteToMove ? cv < -10000 : cv > 10000;
            }
            UnmakeMove(pos, m, u);
            if (whiteToMove)
              expected = expected || childWon;
            else
              expected = expected && childWon;
          }
          // Checks one ply only: each verdict must follow from those of its children, and since
          // the children are positions of the same kind, errors show up where neighbouring
          // verdicts disagree.
          ASSERT_EQ(won, expected) << fen;
        }
  // Guards against the loops passing while skipping nearly everything, or the table giving nearly
  // one verdict throughout.
  EXPECT_GT(wins, 10000);
  EXPECT_GT(draws, 5000);
}
