/*
 * Runs the worker's main, quiescence and ProbCut pickers on fixed positions and checks the order
 * and the completeness of the moves they hand out. A test sets a board, turns coordinate texts
 * into move words, starts a picker at stage 0 and calls it until it returns 0; the drained list is
 * then compared as text, or sorted against the generators' output. The pickers take the stored
 * moves by reference and clear those they refuse, so the caller's variables are part of the
 * expected result. The board must be set before a text becomes a word, because the capture, en
 * passant and castling marks are read from it. The stage lives in the search stack entry of one
 * fixed ply, which the drains of a test share.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/queries.h"
#include "core/text.h"
#include "search/history.h"
#include "search/worker.h"
#include "test_support.h"

namespace {

constexpr int Ply = 5;  // any ply with four plies of stack below it

// The same from and to as a quiet word, as killers and counter moves are stored.
Move Quiet(const std::string& t) {
  // An empty text gives 0, the word for no move, so a table row can use "" both for a move that is
  // not supplied and for a variable the picker must have cleared.
  if (t.empty()) return 0;
  // The board is not looked at: b1c3 gives the same word when a black pawn stands on c3, while
  // Word marks that move as a capture. The case of the killer that became a capture depends on
  // this difference.
  return MakeMoveWord(TextToSquare(t.substr(0, 2)), TextToSquare(t.substr(2, 2)));
}

// Each test's own worker: the pickers read its board and tables and keep their state in its
// search stack.
class Picker : public ::testing::Test {
 protected:
  void SetUp() override { InitEngineTablesOnce(); }

  // SetPosition returns an empty text on success. A failed ASSERT leaves this helper only; the
  // calling test goes on with the failure recorded.
  void Set(const std::string& fen) { ASSERT_EQ(SetPosition(w.pos, fen), "") << fen; }

  // The word the generators would write for a coordinate text in the current position.
  Move Word(const std::string& t) {
    if (t.empty()) return 0;
    const Square from = TextToSquare(t.substr(0, 2)), to = TextToSquare(t.substr(2, 2));
    // A fifth character names the promotion piece, as in a7a8q. Only its type goes into the word.
    const PieceType promo = t.size() > 4 ? TypeOf(PieceFromChar(t[4])) : 0;
    // A pawn that changes file onto an empty square can only be capturing en passant, so the
    // capture mark has to be set although nothing stands on the target.
    const bool enPassant = w.pos.TypeOn(from) == Pawn && FileOf(from) != FileOf(to) && w.pos.PieceOn(to) == 0;
    // Squares are numbered along the ranks, so e1g1 and e1c1 differ by 2, a distance no ordinary
    // king move has. This must come before the general return, since castling words have a
    // constructor of their own.
    if (w.pos.TypeOn(from) == King && (from - to == 2 || to - from == 2)) return MakeCastlingMove(from, to);
    return MakeMoveWord(from, to, promo, w.pos.PieceOn(to) != 0 || enPassant);
  }

  // Reads the current board to write the moves, so call it before another position is set.
  std::string Join(const std::vector<Move>& moves) {
    std::string s;
    for (Move m : moves) {
      if (!s.empty()) s += ' ';
      s += MoveToText(w.pos, m, false);
    }
    return s;
  }

  // Collects the main picker's whole sequence. The four stored moves are references, so after the
  // call they show which of them the picker cleared; pass copies where the originals are needed
  // again.
  std::vector<Move> DrainNextMove(Move& tt, Move& k1, Move& k2, Move& cm, int depth, bool skipQuiets = false) {
    MoveList list;
    std::vector<Move> out;
    // Nothing but the stage is reset. The rest of the entry keeps what the last drain left there,
    // so the picker has to set up its own state from stage 0.
    w.SearchStack[Ply].pickStage = 0;
    while (Move m = w.NextMove(list, tt, k1, k2, cm, Ply, depth, skipQuiets)) {
      out.push_back(m);
      // No chess position has anywhere near 600 legal moves. The cap turns a picker that never
      // returns 0 into a failed comparison instead of an endless loop.
      if (out.size() > 600) break;
    }
    return out;
  }

  std::vector<Move> DrainQuiescence(Move& tt, int qdepth, Move previous) {
    MoveList list;
    CheckInfo ci;
    // Computed once for the whole drain, which is enough because no move is played on the board
    // between picks.
    ComputeCheckInfo(w.pos, ci);
    std::vector<Move> out;
    w.SearchStack[Ply].pickStage = 0;
    while (Move m = w.NextQuiescenceMove(list, ci, tt, Ply, qdepth, previous)) {
      out.push_back(m);
      if (out.size() > 600) break;
    }
    return out;
  }

  std::vector<Move> DrainProbCut(Move& tt, int threshold) {
    MoveList list;
    std::vector<Move> out;
    w.SearchStack[Ply].pickStage = 0;
    while (Move m = w.NextProbCutMove(list, tt, Ply, threshold)) {
      out.push_back(m);
      if (out.size() > 600) break;
    }
    return out;
  }

  // Builds the expected set for the main picker, or for the quiescence picker at depth 0. In check
  // both get the evasions; otherwise the captures come first and the quiets, or just the quiet
  // checks, are appended from index n. The result is sorted but repeated moves are kept, so a
  // comparison also notices a move handed out twice.
  std::vector<Move> Generated(bool quiescence) {
    MoveList list;
    int n;
    if (w.pos.checkers) {
      n = GenerateEvasions(w.pos, 0, list);
    } else {
      n = GenerateCaptures(w.pos, 0, w.pos.colorBB[w.pos.sideToMove ^ 1], list);
      if (quiescence) {
        CheckInfo ci;
        ComputeCheckInfo(w.pos, ci);
        n += GenerateQuietChecks(w.pos, n, ~w.pos.occupied, ci, list);
      } else {
        n += GenerateQuiets(w.pos, n, ~w.pos.occupied, list);
      }
    }
    std::vector<Move> v;
    for (int i = 0; i < n; ++i) v.push_back(list[i].move);
    std::sort(v.begin(), v.end());
    return v;
  }

  // A linear congruential generator on unsigned arithmetic, whose overflow is defined, so a seed
  // gives the same tables on each run. The seed is passed by value: the caller has to advance its
  // own copy to get different noise.
  void FillTablesWithNoise(unsigned seed) {
    for (int pc = 0; pc < 16; ++pc)
      for (int sq = 0; sq < 64; ++sq) {
        seed = seed * 1103515245u + 12345u;
        // The remainder is 0 to 16384 and the lowest bit chooses the sign, giving -16384 to 16384.
        // The continuation values are shifted instead: 0 to 49152 less 24576 gives -24576 to
        // 24576.
        w.History[pc][sq] = static_cast<int>(seed >> 8) % 16385 * ((seed & 1) ? 1 : -1);
        (*w.SharedContinuation())[pc][sq] = static_cast<int>(seed >> 4) % 49153 - 24576;
      }
  }

  // Must stay declared before w: members are initialised in declaration order, and w refers into
  // this object.
  OwnWorker own;
  Worker& w = own.worker;
};

bool StartsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }
// The size test comes first because the subtraction is unsigned and would wrap for a text shorter
// than the suffix. An empty suffix matches any text, which is how a row leaves the end unchecked.
bool EndsWith(const std::string& s, const std::string& p) {
  return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

// One history entry to write before the drain, indexed by moving piece and target square; entries
// not listed stay as ClearHistory left them.
struct HistorySetting {
  Piece pc;
  Square to;
  int value;
};

// One row for the main picker. The prefix and suffix pin down the ends of the sequence and leave
// the middle open, so a row need not spell out a long list of quiets. An empty text in an After
// field demands that the variable is 0.
struct MainCase {
  const char* name;
  const char* fen;
  const char *tt, *k1, *k2, *cm;  // coordinate texts; killers and counter as quiet words
  int depth;
  std::vector<HistorySetting> history;
  const char* prefix;     // the sequence starts with these moves
  const char* suffix;     // and ends with these ("" for no test)
  const char* ttAfter;    // the caller's variables after the drain
  const char* k1After;
  const char* k2After;
  const char* cmAfter;
};

const Piece WN = 2, WK = 6;

// The two history rows show the sorting limit. At depth 3 it is -4000 x 3 = -12000: a1a2 (500),
// b1a3 (0) and b1c3 (-12000) come in falling order, then b1d2 (-14000) stays ahead of a1b2
// (-13000) because neither is sorted. At depth 4 the limit is -16000, both are sorted, and a1b2
// comes first. In the row with losing captures, they come out in the reverse of the order b4c6,
// g1g6, e2e6 in which the ProbCut cases list them.
const MainCase kMainCases[] = {
    {"pawn takes queen before rook, White", "4k3/8/8/3q4/2P5/8/8/3RK3 w - - 0 1",
     "", "", "", "", 5, {}, "c4d5 d1d5", "", "", "", "", ""},
    {"pawn takes queen before rook, Black", "3rk3/8/8/2p5/3Q4/8/8/4K3 b - - 0 1",
     "", "", "", "", 5, {}, "c5d4 d8d4", "", "", "", "", ""},
    {"TT move, killers and counter before the other quiets", StartFen,
     "d2d4", "b1c3", "g1f3", "e2e4", 5, {}, "d2d4 b1c3 g1f3 e2e4", "", "d2d4", "b1c3", "g1f3", "e2e4"},
    {"TT move onto an own piece is dropped", StartFen,
     "d1d2", "", "", "", 5, {}, "b1a3", "", "", "", "", ""},
    {"TT move from an empty square is dropped", StartFen,
     "e4e5", "", "", "", 5, {}, "b1a3", "", "", "", "", ""},
    {"TT double step from the wrong rank is dropped", "4k3/8/8/8/8/4P3/8/4K3 w - - 0 1",
     "e3e5", "", "", "", 5, {}, "", "", "", "", "", ""},
    {"killer equal to the TT move comes once and is cleared", StartFen,
     "b1c3", "b1c3", "g1f3", "", 5, {}, "b1c3 g1f3 b1a3", "", "b1c3", "", "g1f3", ""},
    {"second killer equal to the first comes once", StartFen,
     "", "b1c3", "b1c3", "b1c3", 5, {}, "b1c3 b1a3", "", "", "b1c3", "", ""},
    {"killer that became a capture comes with the captures only", "4k3/8/8/8/8/2p5/8/1N2K3 w - - 0 1",
     "", "b1c3", "e1f2", "", 5, {}, "b1c3 e1f2 b1d2", "", "", "", "e1f2", ""},
    {"unplayable counter move is cleared", StartFen,
     "", "", "", "e2e5", 5, {}, "b1a3", "", "", "", "", ""},
    {"losing captures come last, the last set aside first",
     "4k3/1p3p1p/2p1p1p1/8/1N6/8/4Q3/K5R1 w - - 0 1",
     "", "", "", "", 5, {}, "", "e2e6 g1g6 b4c6", "", "", "", ""},
    {"quiets sorted down to -4000 x depth, then as generated", "7k/8/8/8/8/8/8/KN6 w - - 0 1",
     "", "", "", "", 3,
     {{WN, D2, -14000}, {WN, C3, -12000}, {WK, A2, 500}, {WK, B2, -13000}},
     "a1a2 b1a3 b1c3 b1d2 a1b2", "", "", "", "", ""},
    {"one ply deeper every quiet is sorted", "7k/8/8/8/8/8/8/KN6 w - - 0 1",
     "", "", "", "", 4,
     {{WN, D2, -14000}, {WN, C3, -12000}, {WK, A2, 500}, {WK, B2, -13000}},
     "a1a2 b1a3 b1c3 a1b2 b1d2", "", "", "", "", ""},
    {"in check: TT move, winning captures, quiets by history, losing moves",
     "7k/8/3p4/Q3r3/2N5/8/8/4K3 w - - 0 1", "", "", "", "", 5,
     {{WK, F2, 300}, {WK, D1, 200}, {WK, D2, -5000}}, "c4e5 e1f2 e1d1 e1f1 e1d2 c4e3 a5e5", "", "", "", "", ""},
    {"in check with a TT move", "7k/8/3p4/Q3r3/2N5/8/8/4K3 w - - 0 1", "e1d2", "", "", "", 5,
     {{WK, F2, 300}, {WK, D1, 200}, {WK, D2, -5000}}, "e1d2 c4e5 e1f2 e1d1 e1f1 c4e3 a5e5", "", "e1d2", "", "", ""},
    {"in check with a single evasion", "7k/8/8/8/8/4N3/6PP/4r2K w - - 0 1", "", "", "", "", 5, {},
     "e3f1", "e3f1", "", "", "", ""},
    {"single evasion that is the TT move", "7k/8/8/8/8/4N3/6PP/4r2K w - - 0 1", "e3f1", "", "", "", 5,
     {}, "e3f1", "e3f1", "e3f1", "", "", ""},
};

TEST_F(Picker, MainPickerOrder) {
  for (const auto& c : kMainCases) {
    SCOPED_TRACE(c.name);
    // The rows share one worker, so without this the history set for one row would reorder the
    // quiets of the next.
    w.ClearHistory();
    Set(c.fen);
    for (const auto& h : c.history) w.History[h.pc][h.to] = h.value;
    Move tt = Word(c.tt), k1 = Quiet(c.k1), k2 = Quiet(c.k2), cm = Quiet(c.cm);
    const std::vector<Move> got = DrainNextMove(tt, k1, k2, cm, c.depth);
    const std::string text = Join(got);
    EXPECT_TRUE(StartsWith(text, c.prefix)) << text;
    EXPECT_TRUE(EndsWith(text, c.suffix)) << text;
    std::vector<Move> sorted = got;
    // Sorting brings equal words together, so one look at neighbours finds any repeated move, also
    // in the part that prefix and suffix leave open.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "repeated move: " << text;
    EXPECT_EQ(tt, Word(c.ttAfter));
    EXPECT_EQ(k1, Quiet(c.k1After));
    EXPECT_EQ(k2, Quiet(c.k2After));
    EXPECT_EQ(cm, Quiet(c.cmAfter));
  }
}

// The network search's quiet order: a queen a pawn attacks leaves first for a square out of
// reach of pawns, minor pieces and rooks, and a knight's step onto a pawn's attack comes after
// every other quiet. The specified search keeps the plain history order.
TEST_F(Picker, NetworkQuietOrderWeighsTheOtherSidesAttacks) {
  const std::string fen = "4k3/8/8/4p3/3Q3p/8/8/4K2N w - - 0 1";
  // Drains the same position with the network switched on or off and keeps the quiets as texts.
  // The history is cleared first, so what differs between the two runs is the switch.
  const auto quiets = [&](bool network) {
    w.ClearHistory();
    w.eval.useNetwork = network;
    Set(fen);
    Move tt = 0, k1 = 0, k2 = 0, cm = 0;
    std::vector<Move> got = DrainNextMove(tt, k1, k2, cm, 5);
    std::vector<std::string> texts;
    for (Move m : got)
      if (IsQuiet(m)) texts.push_back(MoveToText(w.pos, m, false));
    return texts;
  };
  const std::vector<std::string> network = quiets(true);
  // Stops here on an empty list, because back() below needs an element.
  ASSERT_FALSE(network.empty());
  // The e5 pawn attacks d4 and f4: every quiet queen move but d4f4 escapes, and they come first.
  size_t queenFirst = 0;
  while (queenFirst < network.size() && network[queenFirst].compare(0, 2, "d4") == 0 && network[queenFirst] != "d4f4")
    ++queenFirst;
  // The queen on d4 has 22 quiet moves: 7 on the file, 6 on the rank and 9 on the diagonals.
  // Without d4f4 21 remain, and at least 20 of them must stand in front.
  EXPECT_GE(queenFirst, 20u) << ::testing::PrintToString(network);
  EXPECT_EQ(network.back(), "h1g3");
  const std::vector<std::string> hand = quiets(false);
  // The switch may change the order but not the number of quiets.
  EXPECT_EQ(hand.size(), network.size());
  EXPECT_NE(hand, network);
  EXPECT_NE(hand.back(), "h1g3");
  w.eval.useNetwork = false;
}

TEST_F(Picker, DroppedTtMoveIsNeverHandedOut) {
  Set(StartFen);
  for (const char* bad : {"e2e5", "e4e5", "d1d2", "e8e7", "a1a1"}) {
    // Quiet is used on purpose of coverage: Word would mark d1d2 as a capture because d2 is
    // occupied, as it does in the main table, so the refusal is checked for both forms of the
    // word.
    Move tt = Quiet(bad), k1 = 0, k2 = 0, cm = 0;
    const std::vector<Move> got = DrainNextMove(tt, k1, k2, cm, 5);
    EXPECT_EQ(tt, 0) << bad;
    // The start position has 20 legal moves, 16 by pawns and 4 by knights; refusing the stored
    // move must not cost one of them.
    EXPECT_EQ(got.size(), 20u) << bad;
    EXPECT_EQ(std::count(got.begin(), got.end(), Quiet(bad)), 0) << bad;
  }
}

TEST_F(Picker, SkipQuietsStopsTheQuietStages) {
  Set("4k3/1p3p1p/2p1p1p1/8/1N6/8/4Q3/K5R1 w - - 0 1");
  Move tt = 0, k1 = 0, k2 = 0, cm = 0;
  // With quiets skipped from the start, the losing captures must still be reached, although their
  // stage comes after the quiets.
  EXPECT_EQ(Join(DrainNextMove(tt, k1, k2, cm, 5, true)), "e2e6 g1g6 b4c6");

  // Set between two picks: the quiets still waiting are not handed out.
  Set(StartFen);
  MoveList list;
  w.SearchStack[Ply].pickStage = 0;
  EXPECT_NE(w.NextMove(list, tt, k1, k2, cm, Ply, 5, false), 0);
  EXPECT_NE(w.NextMove(list, tt, k1, k2, cm, Ply, 5, false), 0);
  // The start position has no captures, so with 18 quiets still waiting nothing is left to hand
  // out and the picker must return 0.
  EXPECT_EQ(w.NextMove(list, tt, k1, k2, cm, Ply, 5, true), 0);
}

// The singular test searches the same ply again after the TT move came out; the caller only
// restores pickStage, so the stages after it must rebuild all the state they use.
TEST_F(Picker, RestoringTheStageAfterANestedSearchAtTheSamePly) {
  for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                          "7k/8/3p4/Q3r3/2N5/8/8/4K3 w - - 0 1"}) {
    Set(fen);
    MoveList evasions;
    // In check the second generated evasion serves as TT move, otherwise the capture e2a6. The
    // evasions are generated only in the first case, since && stops at a position without check.
    const Move tt = w.pos.checkers && GenerateEvasions(w.pos, 0, evasions) > 1 ? evasions[1].move : Word("e2a6");
    Move t = tt, k1 = Quiet("a2a3"), k2 = 0, cm = 0;
    // The undisturbed sequence, used as the reference. It works on copies that are set again
    // below, because the picker may clear them.
    const std::vector<Move> plain = DrainNextMove(t, k1, k2, cm, 6);

    t = tt, k1 = Quiet("a2a3"), k2 = 0, cm = 0;
    MoveList list;
    w.SearchStack[Ply].pickStage = 0;
    std::vector<Move> got{w.NextMove(list, t, k1, k2, cm, Ply, 6, false)};
    // Taken after the TT move came out, so it already points past that stage.
    const int saved = w.SearchStack[Ply].pickStage;
    Move t2 = 0, x1 = 0, x2 = 0, x3 = 0;
    // Uses a move list of its own but the same stack entry, so it overwrites whatever the outer
    // picker left there apart from the list and the stored moves.
    DrainNextMove(t2, x1, x2, x3, 3);  // the nested search's picker at the same ply
    w.SearchStack[Ply].pickStage = saved;
    while (Move m = w.NextMove(list, t, k1, k2, cm, Ply, 6, false)) got.push_back(m);
    EXPECT_EQ(Join(got), Join(plain)) << fen;
  }
}

// One row for the quiescence picker. Here the whole sequence is compared, so a missing, extra or
// misplaced move fails.
struct QuiescenceCase {
  const char* name;
  const char* fen;
  const char* tt;
  int qdepth;
  const char* previous;  // the previous move's from and to
  const char* expected;  // the whole sequence
  const char* ttAfter;
};

// The depth limits are tested from both sides. After e6d5 the recapture square is d5: at -4 e3f5
// is still tried, at -5 only e3d5 and d1d5 are, and a TT move e3f5 is cleared. Quiet checks appear
// at 0 and are gone at -1, yet a TT move such as a1b1, which is neither capture nor check, is
// still handed out at -1.
const QuiescenceCase kQuiescenceCases[] = {
    {"at -4 every capture is tried", "4k3/8/8/3p1p2/8/4N3/8/3RK3 w - - 0 1", "", -4, "e6d5",
     "e3d5 e3f5 d1d5", ""},
    {"at -5 only recaptures", "4k3/8/8/3p1p2/8/4N3/8/3RK3 w - - 0 1", "", -5, "e6d5",
     "e3d5 d1d5", ""},
    {"at -5 a TT move elsewhere is dropped", "4k3/8/8/3p1p2/8/4N3/8/3RK3 w - - 0 1", "e3f5", -5,
     "e6d5", "e3d5 d1d5", ""},
    {"at -5 a TT recapture comes first", "4k3/8/8/3p1p2/8/4N3/8/3RK3 w - - 0 1", "d1d5", -5,
     "e6d5", "d1d5 e3d5", "d1d5"},
    {"at 0 the quiet checks follow the captures", "4k3/8/8/2p5/4N3/8/8/R3K3 w - - 0 1", "", 0, "",
     "e4c5 e4d6 e4f6 a1a8", ""},
    {"below 0 no quiet checks", "4k3/8/8/2p5/4N3/8/8/R3K3 w - - 0 1", "", -1, "", "e4c5", ""},
    {"TT move that is not pseudo-legal is dropped", "4k3/8/8/2p5/4N3/8/8/R3K3 w - - 0 1", "e4e6", 0,
     "", "e4c5 e4d6 e4f6 a1a8", ""},
    {"a quiet check as TT move comes once", "4k3/8/8/2p5/4N3/8/8/R3K3 w - - 0 1", "a1a8", 0, "",
     "a1a8 e4c5 e4d6 e4f6", "a1a8"},
    {"any playable TT move comes first", "4k3/8/8/2p5/4N3/8/8/R3K3 w - - 0 1", "a1b1", -1, "",
     "a1b1 e4c5", "a1b1"},
    // Out of check every evasion is tried at any depth, not only recaptures.
    {"in check: the evasions, sorted", "7k/8/3p4/Q3r3/2N5/8/8/4K3 w - - 0 1", "", -7, "d5e5",
     "c4e5 e1f1 e1d2 e1f2 e1d1 c4e3 a5e5", ""},
};

TEST_F(Picker, QuiescencePickerOrder) {
  for (const auto& c : kQuiescenceCases) {
    SCOPED_TRACE(c.name);
    Set(c.fen);
    Move tt = Word(c.tt);
    const std::string text = Join(DrainQuiescence(tt, c.qdepth, Quiet(c.previous)));
    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(tt, Word(c.ttAfter));
  }
}

// A capture must reach the threshold. At -1200, -657 and -1152 pass while -2414 does not, so e2e6
// is left out and is cleared even as TT move; at -3000 all three pass, and at 0 none does.
TEST_F(Picker, ProbCutPickerOrder) {
  // Exchange values: Nxc6 -657, Rxg6 -1152, Qxe6 -2414.
  const struct { const char* tt; int threshold; const char* expected; const char* ttAfter; } cases[] = {
      {"", 0, "", ""},
      {"", -1200, "b4c6 g1g6", ""},
      {"", -3000, "b4c6 g1g6 e2e6", ""},
      {"g1g6", -1200, "g1g6 b4c6", "g1g6"},
      {"e2e6", -1200, "b4c6 g1g6", ""},  // below the threshold
      {"b4d5", -1200, "b4c6 g1g6", ""},  // quiet
      {"a1a2", -1200, "b4c6 g1g6", ""},  // quiet, and a king move
  };
  Set("4k3/1p3p1p/2p1p1p1/8/1N6/8/4Q3/K5R1 w - - 0 1");
  for (const auto& c : cases) {
    Move tt = Word(c.tt);
    EXPECT_EQ(Join(DrainProbCut(tt, c.threshold)), c.expected) << c.tt << " " << c.threshold;
    EXPECT_EQ(tt, Word(c.ttAfter)) << c.tt << " " << c.threshold;
  }
}

// Each picker hands out exactly the moves its generators write, each once, whatever the
// table contents and whichever stored moves it is given.
const char* const kPropertyFens[] = {
    StartFen,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",  // in check
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "4k3/8/8/8/4N3/8/8/3KR3 w - - 0 1",    // knight that checks by discovery
    "4r2k/8/8/8/1b6/8/8/4K3 w - - 0 1",    // double check
    "8/8/8/5k2/3pP3/8/8/4K3 b - e3 0 1",   // en passant out of check
};

// Takes its argument by value, so the caller's list keeps its order.
std::vector<Move> Sorted(std::vector<Move> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST_F(Picker, EachPickerHandsOutItsMovesExactlyOnce) {
  unsigned seed = 7;
  for (const char* fen : kPropertyFens) {
    SCOPED_TRACE(fen);
    Set(fen);
    const std::vector<Move> main = Generated(false), quiescence = Generated(true);
    // The sizes are used as divisors below, so an empty list must end the test here.
    ASSERT_FALSE(main.empty());
    for (int round = 0; round < 4; ++round) {
      // The first round uses seed 108, and each later one adds 101, across the positions too, so
      // no round repeats an earlier table filling.
      FillTablesWithNoise(seed += 101);
      // Stored moves taken from the list, plus one that cannot be played here.
      const Move a = main[seed % main.size()], b = main[(seed / 7) % main.size()];
      const Move c = main[(seed / 49) % main.size()];
      const Move foreign = MakeMoveWord(A1, A1);
      // One row per round: nothing stored; moves from the list with an unplayable counter; an
      // unplayable TT move with two equal killers; a TT move repeated as first killer. The picks
      // a, b and c may coincide, which only adds more duplicates.
      const Move choices[][4] = {{0, 0, 0, 0}, {a, b, c, foreign}, {foreign, a, a, b}, {c, c, b, a}};
      const Move* s = choices[round];

      // Killers and counters are stored without capture and promotion bits, so these are cleared
      // here while the TT move keeps its full word. A capture chosen as killer then looks quiet,
      // and the picker must still hand it out just once.
      Move tt = s[0], k1 = s[1] & ~(CaptureFlag | PromotionMask), k2 = s[2] & ~(CaptureFlag | PromotionMask);
      Move cm = s[3] & ~(CaptureFlag | PromotionMask);
      // The depth moves the limit for sorting quiets, from -4000 at 1 to -120000 at 30; the set of
      // moves must not depend on it.
      for (int depth : {1, 4, 30}) {
        Move t = tt, x1 = k1, x2 = k2, x3 = cm;
        EXPECT_EQ(Sorted(DrainNextMove(t, x1, x2, x3, depth)), main) << "main, round " << round << " depth " << depth;
      }

      // The quiescence picker hands out any playable TT move, so give it one of its own.
      const Move q = quiescence.empty() ? foreign : quiescence[seed % quiescence.size()];
      const Move quiescenceChoices[] = {0, q, foreign, q};
      Move qt = quiescenceChoices[round];
      // Depth 0 is needed for the comparison, because the expected list includes the quiet checks.
      EXPECT_EQ(Sorted(DrainQuiescence(qt, 0, 0)), quiescence) << "quiescence, round " << round;

      // The expected list comes from the capture generator, so ProbCut is compared only when the
      // side to move is not in check.
      if (!w.pos.checkers) {
        std::vector<Move> captures;
        MoveList list;
        const int n = GenerateCaptures(w.pos, 0, w.pos.colorBB[w.pos.sideToMove ^ 1], list);
        for (int i = 0; i < n; ++i) captures.push_back(list[i].move);
        // May be a quiet or unplayable move; the picker must then drop it, or the result would
        // hold more than the captures.
        Move pt = s[0];
        EXPECT_EQ(Sorted(DrainProbCut(pt, -100000)), Sorted(captures)) << "probcut, round " << round;
      }
    }
  }
}

}  // namespace
