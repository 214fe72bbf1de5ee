// The evaluation driver: its fixed steps, the lazy exit, and colour symmetry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "eval/common.h"
#include "eval/evaluate.h"
#include "eval_support.h"
#include "test_support.h"

namespace {

// Steps after the blend: truncation to a multiple of 16, the side to move, fifty-move damping.
int Finish(const Position& pos, int blended) {
  int v = blended / 16 * 16;
  v = pos.sideToMove == White ? v + 28 : -v + 28;
  return v * std::max(0, 100 - pos.rule50) / 100;
}

std::vector<std::string> ReadFens(const std::string& file) {
  std::vector<std::string> fens;
  std::ifstream in(std::string(TUVRIK_DATA_DIR) + "/" + file);
  for (std::string line; std::getline(in, line);) {
    const std::string fen = line.substr(0, line.find(';'));
    if (fen.find('/') != std::string::npos) fens.push_back(fen);
  }
  return fens;
}

// Visits the loaded position and the positions one and two plies into its tree; at the second
// ply only every `keep`-th one, counted on `counter` across calls.
template <typename Visit>
void VisitTwoPlies(Position& pos, int keep, int& counter, Visit visit) {
  visit();
  MoveList moves;
  const int n = GenerateLegal(pos, 0, moves);
  for (int i = 0; i < n; ++i) {
    UndoInfo u1;
    SaveState(pos, u1);
    MakeMove(pos, moves[i].move, u1, true);
    visit();
    MoveList replies;
    const int m = GenerateLegal(pos, 0, replies);
    for (int j = 0; j < m; ++j) {
      if (++counter % keep) continue;
      UndoInfo u2;
      SaveState(pos, u2);
      MakeMove(pos, replies[j].move, u2, true);
      visit();
      UnmakeMove(pos, replies[j].move, u2);
    }
    UnmakeMove(pos, moves[i].move, u1);
  }
}

// The given positions and positions one and two plies into their trees (every `keep`-th one
// at the second ply), so captures, promotions, checks and endings all turn up.
std::vector<std::string> TreePositions(const std::vector<std::string>& roots, int keep) {
  std::vector<std::string> out;
  int counter = 0;
  Position pos{};
  for (const std::string& fen : roots)
    if (Loaded(pos, fen)) VisitTwoPlies(pos, keep, counter, [&] { out.push_back(PositionToFen(pos)); });
  return out;
}

// Roots of the recorded-values check: openings, middle games, and endings that reach the
// material table's special cases, the scale factors and the lazy exits.
const char* const kRecordedRoots[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
    "2r2rk1/1bqnbppp/p2ppn2/1p6/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 14",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/1p2k1p1/p1p2p2/P1P2P2/1P2K1P1/8/8 w - - 0 1",
    "6k1/5pp1/p6p/1p1r4/8/P5P1/1P3P1P/2R3K1 w - - 0 30",
    "8/5pk1/6p1/3Q4/6P1/5PK1/1q6/8 b - - 0 45",
    "8/5pk1/6p1/3B4/8/6P1/5PK1/2b5 w - - 0 1",
    "4r1k1/5ppp/8/3P4/8/5N2/5PPP/6K1 w - - 0 1",
    "1r6/5k2/5p2/6PP/8/8/R7/4K3 w - - 0 1",
    "8/8/4k3/8/2KP4/8/8/8 w - - 0 1",
    "8/8/8/3k4/8/8/8/R3K3 w - - 0 1",
    "8/8/8/4k3/8/8/3B4/2N1K3 w - - 0 1",
    "8/8/8/4k3/8/3p4/8/3QK3 w - - 0 1",
    "8/8/3k4/8/8/2r5/3P4/3K4 b - - 0 1",
    "8/8/2k5/8/1n6/8/3R4/4K3 w - - 0 1",
    "8/p7/1k6/8/8/8/5PPP/6K1 w - - 0 1",
    "N3k3/8/8/8/8/8/8/4K3 b - - 0 1",
};

// What RecordedValues found with the evaluation as it stands.
constexpr size_t RecordedPositions = 11227;
constexpr uint64_t RecordedSum = 8127480738626381344ULL;

}  // namespace

TEST(Evaluate, StartPositionIsTheTempoBonus) {
  InitEngineTablesOnce();
  EvalSetup setup;
  Position& pos = setup.pos;
  EvalState& eval = setup.eval;
  for (const char* fen : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                          "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"}) {
    ASSERT_TRUE(Loaded(pos, fen));
    EXPECT_EQ(Evaluate(pos, eval), 28) << fen;
  }
}

TEST(Evaluate, FiftyMoveDamping) {
  InitEngineTablesOnce();
  EvalSetup setup;
  Position& pos = setup.pos;
  EvalState& eval = setup.eval;
  // White without its h1 rook, so the undamped value is far from zero and negative for Black.
  const char* fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w Qkq - 0 1";
  ASSERT_TRUE(Loaded(pos, fen));
  const int full = Evaluate(pos, eval);
  ASSERT_LT(full, -500);
  const struct {
    int rule50, expected;
  } cases[] = {{0, full}, {50, full * 50 / 100}, {99, full * 1 / 100}, {100, 0}, {130, 0}, {1000, 0}};
  for (const auto& c : cases) {
    pos.rule50 = c.rule50;
    EXPECT_EQ(Evaluate(pos, eval), c.expected) << "rule50 " << c.rule50;
  }
  pos.rule50 = 51;
  EXPECT_EQ(Evaluate(pos, eval), full * 49 / 100);  // truncated toward zero, not down
}

TEST(Evaluate, LazyExitSkipsThePieceTerms) {
  InitEngineTablesOnce();
  EvalSetup setup;
  Position& pos = setup.pos;
  EvalState& eval = setup.eval;
  // White is a queen up: only material, imbalance, piece-square and pawn terms may count.
  ASSERT_TRUE(Loaded(pos, "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
  const int v = Evaluate(pos, eval);
  const MaterialEntry* me = eval.currentMaterial;
  const PawnEntry* pe = eval.currentPawns;
  const PackedScore base = PackScore(pos.psqMg + me->imbalance, pos.psqEg + me->imbalance) +
                           pe->structureScore[White] - pe->structureScore[Black];
  EXPECT_TRUE(LazyExit(pos, eval, 1300));
  EXPECT_EQ(eval.evalScore, base);
  EXPECT_EQ(v, Finish(pos, ScaleAndTaper(pos, eval, base)));

  // A balanced position takes the full route and differs from its lazy value.
  ASSERT_TRUE(Loaded(pos, "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"));
  Evaluate(pos, eval);
  EXPECT_FALSE(LazyExit(pos, eval, 1300));
  const PackedScore lazy = PackScore(pos.psqMg + eval.currentMaterial->imbalance, pos.psqEg + eval.currentMaterial->imbalance) +
                           eval.currentPawns->structureScore[White] - eval.currentPawns->structureScore[Black];
  EXPECT_NE(eval.evalScore, lazy);
}

TEST(Evaluate, ScaleFactorZeroLeavesOnlyTheTempo) {
  InitEngineTablesOnce();
  EvalSetup setup;
  Position& pos = setup.pos;
  EvalState& eval = setup.eval;
  // A lone minor piece cannot win: scale factor 0 and phase 0, so 0 before the tempo bonus.
  for (const char* fen : {"8/8/8/4k3/8/8/8/2B1K3 w - - 0 1", "8/8/8/4k3/8/8/8/2B1K3 b - - 0 1",
                          "8/8/8/4k3/8/8/8/1N2K3 w - - 0 1", "8/8/8/4k3/8/8/8/1n2K3 b - - 0 1"}) {
    ASSERT_TRUE(Loaded(pos, fen));
    EXPECT_EQ(Evaluate(pos, eval), 28) << fen;
    EXPECT_EQ(eval.currentMaterial->phase, 0) << fen;
  }
}

TEST(Evaluate, DefaultScaleRules) {
  InitEngineTablesOnce();
  EvalSetup setup;
  Position& pos = setup.pos;
  EvalState& eval = setup.eval;
  struct Case {
    const char* fen;
    int scale;
    const char* why;
  };
  // The end-game half of each is White's, so White is the strong side.
  const Case cases[] = {
      // Opposite bishops alone: 18 + 4 per passed pawn of the strong side (two here).
      {"4k3/8/8/1P6/8/8/P3b3/2B1K3 w - - 0 1", 18 + 4 * 2, "bishops only"},
      // With a knight each: 22 + 3 per man of the strong side, king and pawns counted.
      {"4k3/3n4/8/1P6/8/8/P3b3/2BNK3 w - - 0 1", 22 + 3 * 5, "bishops and more"},
      // Rook each, strong pawns on one wing, defending king beside its pawn.
      {"1r6/5k2/5p2/6PP/8/8/R7/4K3 w - - 0 1", 36, "rook ending one wing"},
      // Pawns on both wings, or the defending king away from its pawns: the pawn rule.
      {"1r6/5k2/5p2/7P/2P5/8/R7/4K3 w - - 0 1", 36 + 7 * 2, "rook ending two wings"},
      {"1r2k3/8/5p2/6PP/8/8/R7/4K3 w - - 0 1", 36 + 7 * 2, "rook ending king away"},
      // A single queen: 37 + 3 per minor of the side without it.
      {"4k3/3nb3/8/8/8/8/PPP5/3QK3 w - - 0 1", 37 + 3 * 2, "one queen"},
      {"4k3/3r4/8/8/8/8/1PPP4/3RK3 w - - 0 1", 36 + 7 * 3, "pawns"},
      {"4k3/3r4/8/8/8/8/PPPPP3/3RK3 w - - 0 1", 64, "pawns, capped"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Loaded(pos, c.fen)) << c.why;
    Evaluate(pos, eval);
    ASSERT_EQ(EndgameScale(pos, eval, White), 64) << c.why;
    // Rebuild the blend by hand with the expected factor and compare.
    const int mg = MgHalf(eval.evalScore), eg = EgHalf(eval.evalScore);
    ASSERT_GT(eg, 0) << c.why;
    const int complexity =
        9 * PopCount(eval.currentPawns->passedPawns[White] | eval.currentPawns->passedPawns[Black]) - 80;
    const int mgAdj = mg + (mg > 0 ? 1 : mg < 0 ? -1 : 0) * std::max(std::min(complexity + 50, 0), -std::abs(mg));
    const int egAdj = eg + std::max(complexity, -eg);
    const int phase = eval.currentMaterial->phase;
    EXPECT_EQ(ScaleAndTaper(pos, eval, eval.evalScore), (mgAdj * phase + egAdj * (128 - phase) * c.scale / 64) / 128) << c.why;
  }
}

// The property over a few thousand positions: a position and its colour mirror evaluate
// alike, term by term. Along the way the final steps are checked against the blend.
TEST(Evaluate, ColourMirrorSymmetry) {
  InitEngineTablesOnce();
  EvalSetup setup;
  Position& pos = setup.pos;
  EvalState& eval = setup.eval;
  std::vector<std::string> roots = ReadFens("perftsuite.epd");
  std::vector<std::string> openings = ReadFens("openings.epd");
  std::vector<std::string> sample;
  for (size_t i = 0; i < openings.size(); i += 10) sample.push_back(openings[i]);
  std::vector<std::string> fens = TreePositions(roots, 9);
  const std::vector<std::string> more = TreePositions(sample, 40);
  fens.insert(fens.end(), more.begin(), more.end());
  fens.insert(fens.end(), openings.begin(), openings.end());
  ASSERT_GT(fens.size(), 5000u);

  int fullRoute = 0, negativeTruncated = 0;
  for (const std::string& fen : fens) {
    ASSERT_TRUE(Loaded(pos, fen));
    const int v = Evaluate(pos, eval);
    if (!eval.currentMaterial->specialEval) {
      const int blended = ScaleAndTaper(pos, eval, eval.evalScore);
      ASSERT_EQ(v, Finish(pos, blended)) << fen;
      if (blended < 0 && blended % 16) ++negativeTruncated;
      if (!LazyExit(pos, eval, 1300)) ++fullRoute;
    }
    const EvalTerms t = ComputeTerms(pos, eval);

    const std::string mirror = MirrorFen(fen);
    ASSERT_TRUE(Loaded(pos, mirror));
    ASSERT_EQ(Evaluate(pos, eval), v) << fen << "\nmirror " << mirror;
    const EvalTerms m = ComputeTerms(pos, eval);
    for (Color c : {White, Black}) {
      const Color o = c ^ 1;
      ASSERT_EQ(t.structure[c], m.structure[o]) << fen;
      ASSERT_EQ(t.knights.side[c], m.knights.side[o]) << fen;
      ASSERT_EQ(t.bishops.side[c], m.bishops.side[o]) << fen;
      ASSERT_EQ(t.rooks.side[c], m.rooks.side[o]) << fen;
      ASSERT_EQ(t.queens.side[c], m.queens.side[o]) << fen;
      ASSERT_EQ(t.mobility[c], m.mobility[o]) << fen;
      ASSERT_EQ(t.king[c], m.king[o]) << fen;
      ASSERT_EQ(t.passed.side[c], m.passed.side[o]) << fen;
      ASSERT_EQ(t.threats.side[c], m.threats.side[o]) << fen;
      ASSERT_EQ(t.space.side[c], m.space.side[o]) << fen;
    }
  }
  EXPECT_GT(fullRoute, 1000);
  EXPECT_GT(negativeTruncated, 100);
}

// The evaluation sums its terms as exact 32-bit halves and wraps them to 16 bits only where a
// packed score is stored or read: that must agree with adding packed scores half by half,
// including where a half leaves the 16-bit range along the way.
TEST(Evaluate, WideScoresWrapLikePackedScores) {
  const struct {
    int mg, eg;
  } terms[] = {{30000, -30000}, {30000, 25000}, {-1, 1}, {-32768, 32767}, {610351, -3125}, {-700000, 90000}};
  PackedScore packed;
  Score wide = 0;
  for (const auto& t : terms) {
    packed += PackScore(t.mg, t.eg);
    packed -= PackScore(t.eg, 7);
    wide += S(t.mg, t.eg) - S(t.eg, 7);
    ASSERT_EQ(Narrow(wide), packed) << t.mg << " " << t.eg;
    ASSERT_EQ(MgWrapped(wide), MgHalf(packed));
    ASSERT_EQ(EgWrapped(wide), EgHalf(packed));
    ASSERT_EQ(Narrow(Widen(packed)), packed);
  }
  EXPECT_EQ(Narrow(3 * S(-3, -7)), PackScore(-9, -21));
}

// Recorded values: the evaluation and its terms over every position up to two plies into the
// trees of a fixed list, hashed position by position and summed, so the order in which moves
// are generated does not matter. Speed work must leave every value as it was; a change to
// what the evaluation computes changes the sum, and the new one (printed on failure) is then
// recorded here.
TEST(Evaluate, RecordedValues) {
  InitEngineTablesOnce();
  EvalSetup setup;
  Position& pos = setup.pos;
  EvalState& eval = setup.eval;
  auto hashOf = [](uint64_t h, uint32_t v) {
    for (int i = 0; i < 4; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 1099511628211ULL;
    return h;
  };
  uint64_t sum = 0;
  size_t positions = 0;
  auto record = [&] {
    uint64_t h = 14695981039346656037ULL;
    h = hashOf(h, static_cast<uint32_t>(Evaluate(pos, eval)));
    if (!eval.currentMaterial->specialEval) {
      const EvalTerms t = ComputeTerms(pos, eval);
      for (Color c : {White, Black})
        for (PackedScore v : {t.structure[c], t.knights.side[c], t.bishops.side[c], t.rooks.side[c], t.queens.side[c],
                              t.mobility[c], t.king[c], t.passed.side[c], t.threats.side[c], t.space.side[c]})
          h = hashOf(h, v.w);
    }
    sum += h;
    ++positions;
  };
  int counter = 0;
  for (const char* fen : kRecordedRoots) {
    ASSERT_TRUE(Loaded(pos, fen));
    VisitTwoPlies(pos, 1, counter, record);
  }
  EXPECT_EQ(positions, RecordedPositions);
  EXPECT_EQ(sum, RecordedSum) << "new sum " << sum << " over " << positions << " positions";
}

// The pawn table moved to its start-up mapping answers as the table in the program did.
TEST(Evaluate, MappedPawnTableGivesTheSameValues) {
  InitEngineTablesOnce();
  EvalSetup setup;
  Position& pos = setup.pos;
  EvalState& eval = setup.eval;
  const std::vector<std::string> fens = TreePositions({"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                                                        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"},
                                                       3);
  std::vector<int> before;
  for (const std::string& fen : fens) {
    ASSERT_TRUE(Loaded(pos, fen));
    before.push_back(Evaluate(pos, eval));
  }
  eval.Allocate();
  eval.Allocate();  // a second call keeps the table it has
  EXPECT_EQ(reinterpret_cast<uintptr_t>(eval.pawnTable) % alignof(PawnEntry), 0u);
  for (size_t i = 0; i < fens.size(); ++i) {
    ASSERT_TRUE(Loaded(pos, fens[i]));
    ASSERT_EQ(Evaluate(pos, eval), before[i]) << fens[i];
  }
}
