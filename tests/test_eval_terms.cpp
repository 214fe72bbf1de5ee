// Pawn structure, piece terms, king safety, threats and space on small positions whose
// values can be worked out by hand.
#include <gtest/gtest.h>

#include <cstring>

#include "board/position.h"
#include "eval/attackinfo.h"
#include "eval/kingsafety.h"
#include "eval/pawns.h"
#include "eval_support.h"
#include "test_support.h"

namespace {

// Checks the evaluation against numbers worked out by hand, one small position at a time. The main
// test walks a table: each row's FEN is loaded, all terms are computed, and a selector picks
// White's share of the term under test for comparison with a packed middlegame and endgame pair.
// The remaining tests look at king zones, the king danger curve, the flank penalty and the shelter
// cache. The engine tables have to be initialised before a position is loaded, and the position
// and evaluation state both come from one setup object per test.
enum class Term { Structure, Passed, Knights, Bishops, Rooks, Queens, Mobility, Threats, Space };

struct TermCase {
  const char* fen;
  Term term;
  int mg, eg;  // White's value of the term
  // Printed with the FEN when the row fails, so it should tell how the numbers come about.
  const char* what;
};

// Picks White's share whichever side is to move; the knight on a8 is scored for White with Black
// to move.
PackedScore WhiteTerm(const EvalTerms& t, Term term) {
  switch (term) {
    case Term::Structure: return t.structure[White];
    case Term::Passed: return t.passed.side[White];
    case Term::Knights: return t.knights.side[White];
    case Term::Bishops: return t.bishops.side[White];
    case Term::Rooks: return t.rooks.side[White];
    case Term::Queens: return t.queens.side[White];
    case Term::Mobility: return t.mobility[White];
    case Term::Threats: return t.threats.side[White];
    case Term::Space: return t.space.side[White];
  }
  // Reached only by a value outside the enumeration, since every enumerator returns above.
  return PackedScore();
}

// Expected values are left as sums so that a failing row can be traced to one part. For the pawn
// on a7, the free path gives 35 * 17 = 595 in both halves and the king distances give 13 * 17 =
// 221 in the endgame half, on top of the rank bonus (276, 260). A changed evaluation weight means
// reworking the rows that use it.
const TermCase kTermCases[] = {
    // Pawn structure.
    {"4k3/8/4p3/8/4P3/4P3/8/4K3 w - - 0 1", Term::Structure, -27, -127,
     "opposed isolated e4 doubled on e3: (-11,-56) twice, e3 (-5,-15)"},
    {"4k3/8/8/4P3/3P1P2/8/8/4K3 w - - 0 1", Term::Structure, 100, 50, "e5 supported twice: v = 29*2 + 21*2"},
    {"4k3/8/8/5p2/3P4/4P3/8/4K3 w - - 0 1", Term::Structure, 45 - 22, 11 - 51,
     "d4 supported (45,11), e3 backward unopposed (-22,-51)"},

    // Passed pawns.
    {"7k/P7/8/8/8/8/8/7K w - - 0 1", Term::Passed, 276 + 595, 260 + 595 + 221,
     "seventh rank, free path: k = 35, w = 17, king distances (23 - 10) * 17"},
    {"4k3/8/8/8/8/8/3P4/4K3 w - - 0 1", Term::Passed, 0, 0, "second rank: nothing, not even the rank bonus"},
    {"4k3/8/8/8/8/3P4/8/4K3 w - - 0 1", Term::Passed, 0, 0, "third rank: still nothing"},
    {"4k3/8/8/8/1P6/8/8/4K3 w - - 0 1", Term::Passed, 15 + 70 - 11, 41 + 2 + 70 - 8,
     "fourth rank: rank bonus, king distances 2, free path k = 35, w = 2, file term"},
    {"4k3/8/4p3/4P3/3P4/8/8/4K3 w - - 0 1", Term::Passed, 62 - 33, 72 - 42 - 24,
     "blocked passer kept: d4 can step up beside it"},
    {"4k3/8/4p3/3nP3/3P4/8/8/4K3 w - - 0 1", Term::Passed, 0, 0, "blocked passer dropped: d5 is held"},

    // Knights: d is the distance to the own king.
    {"4k3/8/8/4N3/3P4/8/8/4K3 w - - 0 1", Term::Knights, 56 - 32, 36 - 36, "outpost"},
    {"4k3/8/8/N7/1P6/8/8/4K3 w - - 0 1", Term::Knights, -7 - 32, 36 - 36, "rim outpost with nothing to attack"},
    {"4k3/8/8/8/3P4/3N4/8/4K3 w - - 0 1", Term::Knights, 31 + 18 - 16, 22 + 3 - 18,
     "reaches an outpost, pawn in front"},
    {"N3k3/8/8/8/8/8/8/4K3 b - - 0 1", Term::Knights, -56, -63, "knight on the last rank"},
    {"4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1", Term::Mobility, -62, -81, "pinned knight has no moves"},

    // Bishops.
    {"4k3/8/8/8/3p1p2/1P1P1P2/P1P1P1P1/1B5K w - - 0 1", Term::Bishops, -63 - 36, -147 - 54,
     "seven own pawns on its colour, two blocked, not pawn-defended: n 7, k 3"},
    {"4k3/8/8/8/8/8/1B6/4K3 w - - 0 1", Term::Bishops, 45 - 18, -27, "long diagonal through the centre"},

    // Rooks.
    {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", Term::Rooks, 48, 29, "open file"},
    {"4k3/8/p7/8/8/8/8/R3K3 w - - 0 1", Term::Rooks, 19, 7, "semi-open file"},
    {"4k3/8/8/8/8/8/7P/4K2R w K - 0 1", Term::Rooks, -55, -13, "shut in by the king, castling right left"},
    {"4k3/8/8/8/8/8/7P/4K2R w - - 0 1", Term::Rooks, -110, -26, "shut in, no castling rights"},
    {"3qk3/8/8/8/8/8/8/3RK3 w - - 0 1", Term::Rooks, 6 + 48, 11 + 29, "queen on the file, open file"},
    {"4k3/8/8/8/8/8/3P4/3RK3 w - - 0 1", Term::Rooks, 16, 0, "file meets the king zone"},

    // Queens.
    {"4r2k/8/8/8/4P3/8/4Q3/K7 w - - 0 1", Term::Queens, -56, -15, "one piece between queen and rook"},
    {"8/7k/8/4Q3/8/8/8/K7 w - - 0 1", Term::Queens, -2, 14, "advanced queen"},
    {"7k/8/8/8/4Q3/8/8/K7 w - - 0 1", Term::Queens, 0, 0, "fourth rank is not advanced"},

    // Threats.
    {"8/7k/8/r7/8/2B5/8/6K1 w - - 0 1", Term::Threats, 88 + 69 + 28, 119 + 36 + 28,
     "bishop on a loose rook: minor threat, hanging, four restricted squares"},
    {"4r2k/8/8/3n4/4P3/8/8/6K1 w - - 0 1", Term::Threats, 69, 36,
     "a pawn standing on an attacked, undefended square threatens nothing"},
    {"4r2k/8/8/3n4/4P3/5P2/8/6K1 w - - 0 1", Term::Threats, 69 + 173 + 7, 36 + 94 + 7,
     "the same pawn defended is safe"},

    // Space.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", Term::Space, 84, 0, "start position"},
    {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1", Term::Space, 72, 0, "queens off: 11528"},
    {"1nb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/1NB1KBNR w Kk - 0 1", Term::Space, 0, 0, "and a rook each: 8976"},
};

}  // namespace

TEST(EvalTerms, HandWorkedValues) {
  InitEngineTablesOnce();
  EvalSetup setup;
  Position& pos = setup.pos;
  EvalState& eval = setup.eval;
  for (const TermCase& c : kTermCases) {
    // A FEN that fails to load ends the whole test, because the terms would then belong to some
    // other board; a wrong value below is reported and the loop goes on.
    ASSERT_TRUE(Loaded(pos, c.fen));
    const EvalTerms t = ComputeTerms(pos, eval);
    EXPECT_EQ(WhiteTerm(t, c.term), PackScore(c.mg, c.eg)) << c.what << "\n" << c.fen;
  }
}

TEST(EvalTerms, StartPositionKingZones) {
  InitEngineTablesOnce();
  EvalSetup setup;
  Position& pos = setup.pos;
  EvalState& eval = setup.eval;
  ASSERT_TRUE(Loaded(pos, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
  // Called for its side effect: it fills the attack info read below, and the returned terms are
  // dropped.
  ComputeTerms(pos, eval);
  // With the king on the back rank the zone is three files by two ranks, the king's own square
  // included.
  const Bitboard white = SquareBB[D1] | SquareBB[E1] | SquareBB[F1] | SquareBB[D2] | SquareBB[E2] | SquareBB[F2];
  const Bitboard black = SquareBB[D8] | SquareBB[E8] | SquareBB[F8] | SquareBB[D7] | SquareBB[E7] | SquareBB[F7];
  EXPECT_EQ(eval.attackInfo.kingZone[White], white);
  EXPECT_EQ(eval.attackInfo.kingZone[Black], black);
}

// The expected pairs fit danger squared over 4096 and danger over 16, both rounded towards zero:
// 200 gives 40000 / 4096 = 9 and 200 / 16 = 12. The penalty starts above 100, so 100 itself costs
// nothing although the formula would give 2 and 6.
TEST(EvalTerms, KingDangerPenalty) {
  const struct {
    int danger, mg, eg;
  } cases[] = {{-500, 0, 0}, {100, 0, 0}, {101, -2, -6}, {200, -9, -12}, {1000, -244, -62}};
  for (const auto& c : cases) EXPECT_EQ(KingDangerPenalty(c.danger), PackScore(c.mg, c.eg)) << c.danger;
  // Far beyond anything a position produces: squared without overflow, halves wrap.
  EXPECT_EQ(KingDangerPenalty(50000), PackScore(-610351, -3125));
}

TEST(EvalTerms, PawnlessKingFlank) {
  InitEngineTablesOnce();
  EvalSetup setup;
  Position& pos = setup.pos;
  EvalState& eval = setup.eval;
  // No enemy attackers, so the king term is the shelter plus the flank penalty alone.
  const struct {
    const char* fen;
    int mg, eg;
  } cases[] = {{"k7/8/8/8/8/8/P7/6K1 w - - 0 1", -17, -95}, {"k7/8/8/8/8/8/7P/6K1 w - - 0 1", 0, 0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(Loaded(pos, c.fen));
    const EvalTerms t = ComputeTerms(pos, eval);
    // Subtracting the shelter leaves the flank penalty. The king is on g1 in both rows: a lone
    // pawn on a2 leaves its flank bare and costs (17, 95), while one on h2 costs nothing.
    EXPECT_EQ(t.king[White] - KingShelter(pos, eval, White), PackScore(c.mg, c.eg)) << c.fen;
  }
}

TEST(EvalTerms, ShelterCacheFollowsKingAndCastlingRights) {
  InitEngineTablesOnce();
  EvalSetup setup;
  Position& pos = setup.pos;
  EvalState& eval = setup.eval;
  ASSERT_TRUE(Loaded(pos, "4k3/8/8/8/8/8/PPP2PPP/R3K2R w KQ - 0 1"));
  ProbePawns(pos, eval);
  const PackedScore atE1 = Shelter(pos, White, E1), atG1 = Shelter(pos, White, G1), atC1 = Shelter(pos, White, C1);
  // Both castled shelters must beat the one on e1, or the expectations below could not show that
  // losing a right changes the result.
  ASSERT_GT(MgHalf(atC1), MgHalf(atE1));
  ASSERT_GT(MgHalf(atG1), MgHalf(atE1));
  const PackedScore best = MgHalf(atC1) > MgHalf(atG1) ? atC1 : atG1;
  // The endgame half loses 16 for each step to the nearest pawn: one step here, six steps and 96
  // on the pawnless board of the last test.
  const PackedScore pawnDistance = PackScore(0, -16);  // f2 is next to the king
  EXPECT_EQ(KingShelter(pos, eval, White), best + pawnDistance);
  // The rights are edited in place, with no reload or new pawn probe, so king square and pawns
  // stay the same and a cached shelter that ignored castling rights would return the old value.
  pos.castling &= ~CastleWQ;
  EXPECT_EQ(KingShelter(pos, eval, White), atG1 + pawnDistance);
  pos.castling = 0;
  EXPECT_EQ(KingShelter(pos, eval, White), atE1 + pawnDistance);
}

TEST(EvalTerms, FreshPawnEntryHoldsNoShelter) {
  InitEngineTablesOnce();
  EvalSetup setup;
  Position& pos = setup.pos;
  EvalState& eval = setup.eval;
  // A never-written entry: key 0, which is also the key of every pawnless position, and a
  // shelter cache that reads as king a1 without castling rights.
  std::memset(static_cast<void*>(&eval.pawnTable[0]), 0, sizeof(PawnEntry));
  // White's king on a1, no rights and no pawns match the zeroed entry in every respect, so taking
  // it for a filled one would give a shelter of 0 instead of the real penalty.
  ASSERT_TRUE(Loaded(pos, "8/8/8/8/8/8/8/K6k w - - 0 1"));
  ProbePawns(pos, eval);
  // Three files without pawns: 5 - 6 - 43 - 10 - 85 - 46 + 6; no pawn: distance 6.
  EXPECT_EQ(KingShelter(pos, eval, White), PackScore(-179, 5 - 96));
}
