#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/position.h"
#include "core/text.h"
#include "search/history.h"
#include "search/params.h"
#include "test_support.h"

namespace {

class HistoryTables : public ::testing::Test {
 protected:
  void SetUp() override { InitEngineTablesOnce(); }
  OwnWorker own;
  Worker& w = own.worker;
};

Move Quiet(const char* text) {
  const std::string t = text;
  return MakeMoveWord(TextToSquare(t.substr(0, 2)), TextToSquare(t.substr(2, 2)));
}

constexpr Piece WN = 2, WB = 3, WK = 6, BP = 9, BQ = 13;

TEST_F(HistoryTables, BonusAndCaptureTables) {
  // The specified bonus is the depth's square; the network's grows linearly up to depth 10
  // (both with a scale of 32).
  const struct { int depth, bonus, network; } bonuses[] = {
      {0, 0, 0}, {1, 32, 96}, {2, 128, 288}, {3, 288, 480}, {5, 800, 864}, {9, 2592, 1632},
      {10, 3200, 1824}, {19, 11552, 1824}, {20, 12800, 1824}, {127, 12800, 1824},
      // The search asks for depth + 1 with depths up to 128; reads stay inside the table.
      {128, 12800, 1824}, {129, 12800, 1824}, {-1, 0, 0}};
  SearchParams network = ProgramNetworkParams();
  ASSERT_TRUE(SetNetworkParam(network, "HistoryBonusScale", 32));
  for (const auto& c : bonuses) {
    EXPECT_EQ(SpecifiedParams().tables.StatBonus[c.depth], c.bonus) << "depth " << c.depth;
    EXPECT_EQ(network.tables.StatBonus[c.depth], c.network) << "depth " << c.depth;
  }

  EXPECT_EQ(MvvLva[BQ][1], 16 * 2538 - 124);   // pawn takes queen
  EXPECT_EQ(MvvLva[5][12], 16 * 2538 - 1276);  // black rook takes white queen
  EXPECT_EQ(MvvLva[0][1], -124);               // en passant and push promotions: empty to-square
  EXPECT_EQ(MvvLva[BP][14], 16 * 124);         // the king risks nothing
  EXPECT_EQ(MvvLva[7][15], 0);                 // codes that hold no piece
}

TEST_F(HistoryTables, GravityKeepsEntriesWithinTheirBounds) {
  for (int i = 0; i < 200; ++i) w.UpdateHistory(WN, F3, 12800);
  EXPECT_EQ(w.History[WN][F3], 16384);
  for (int i = 0; i < 200; ++i) w.UpdateHistory(WN, F3, -12800);
  EXPECT_EQ(w.History[WN][F3], -16384);

  // Mixed bonuses of every size never overshoot either.
  int worst = 0;
  for (int i = 0; i < 5000; ++i) {
    w.UpdateHistory(WB, C4, (i * 7919 % 25601) - 12800);
    worst = std::max(worst, std::abs(w.History[WB][C4]));
  }
  EXPECT_LE(worst, 16384);

  // Continuation entries are bounded by 49152.
  w.SearchStack[4].currentMove = Quiet("e2e4");
  w.SearchStack[4].contHist = &w.ContinuationHistory[1][E4];
  for (int i = 0; i < 400; ++i) w.UpdateContinuation(5, BP, E5, 12800);
  EXPECT_EQ(w.ContinuationHistory[1][E4][BP][E5], 49152);
  for (int i = 0; i < 400; ++i) w.UpdateCurrentContinuation(4, BP, E5, -12800);
  EXPECT_EQ(w.ContinuationHistory[1][E4][BP][E5], -49152);
}

TEST_F(HistoryTables, ContinuationUpdatesLookOneTwoAndFourPliesBack) {
  // Plies 9, 8, 6 carry moves; ply 7 a null move; ply 5 is five back and never touched.
  const int ply = 10;
  const struct { int ply; Move move; Piece pc; Square to; } played[] = {
      {9, Quiet("g1f3"), WN, F3}, {8, Quiet("g8f6"), 10, F6}, {7, 0, 0, A1},
      {6, Quiet("b1c3"), WN, C3}, {5, Quiet("b8c6"), 10, C6}};
  for (const auto& p : played) {
    w.SearchStack[p.ply].currentMove = p.move;
    w.SearchStack[p.ply].contHist = p.move ? &w.ContinuationHistory[p.pc][p.to] : w.SharedContinuation();
  }
  w.UpdateContinuation(ply, WB, C4, 288);
  EXPECT_EQ(w.ContinuationHistory[WN][F3][WB][C4], 288);
  EXPECT_EQ(w.ContinuationHistory[10][F6][WB][C4], 288);
  EXPECT_EQ(w.ContinuationHistory[WN][C3][WB][C4], 288);
  EXPECT_EQ(w.ContinuationHistory[10][C6][WB][C4], 0);
  EXPECT_EQ((*w.SharedContinuation())[WB][C4], 0);  // the null move's ply is skipped

  // StatScore sums history and the blocks of plies - 1, - 2 and - 4.
  w.History[WB][C4] = 1000;
  EXPECT_EQ(w.StatScore(ply, WB, C4), 1000 + 288 + 288 + 288);

  // The current-ply update has no move test: at a node's entry it hits the shared block.
  w.SearchStack[ply].contHist = w.SharedContinuation();
  w.UpdateCurrentContinuation(ply, WB, C4, -32);
  EXPECT_EQ((*w.SharedContinuation())[WB][C4], -32);
}

TEST_F(HistoryTables, UpdateQuietStats) {
  // After 1.e4 e5; the previous move's pawn stands on e5.
  ASSERT_EQ(SetPosition(w.pos, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"), "");
  const int ply = 3;
  w.SearchStack[2].currentMove = Quiet("e7e5");
  w.SearchStack[2].contHist = &w.ContinuationHistory[BP][E5];

  const Move best = Quiet("g1f3");
  // Tried before it: entries 1..count of the list are quiets[0..count-1]; the best move
  // itself in the list is not penalised, nor is anything past count.
  const Move tried[] = {Quiet("b1c3"), best, Quiet("a2a3"), Quiet("h2h3")};
  w.UpdateQuietStats(best, w.SearchStack[2].currentMove, 3, ply, tried, 3, 10);

  EXPECT_EQ(w.Killers[ply][0], best);
  EXPECT_EQ(w.Killers[ply][1], 0);
  EXPECT_EQ(w.History[WN][F3], 288);
  EXPECT_EQ(w.ContinuationHistory[BP][E5][WN][F3], 288);
  EXPECT_EQ(w.History[WN][C3], -288);
  EXPECT_EQ(w.History[1][A3], -288);
  EXPECT_EQ(w.ContinuationHistory[BP][E5][1][A3], -288);
  EXPECT_EQ(w.History[1][H3], 0);
  EXPECT_EQ(w.CounterMoves[BP][E5], best);

  // A fail high by more than 80 takes the bonus of depth + 1.
  w.UpdateQuietStats(Quiet("b1c3"), 0, 3, ply, nullptr, 0, 81);
  EXPECT_EQ(w.History[WN][C3], -288 - (-288 * 512 / 16384) + 512);
  EXPECT_EQ(w.Killers[ply][0], Quiet("b1c3"));
  EXPECT_EQ(w.Killers[ply][1], best);

  // The move already in slot 0 leaves both killers as they are.
  w.UpdateQuietStats(Quiet("b1c3"), 0, 3, ply, nullptr, 0, 0);
  EXPECT_EQ(w.Killers[ply][0], Quiet("b1c3"));
  EXPECT_EQ(w.Killers[ply][1], best);

  // The deepest iteration with a big fail high stays inside the bonus table.
  w.ClearHistory();
  w.UpdateQuietStats(best, 0, 128, ply, nullptr, 0, 1000);
  EXPECT_EQ(w.History[WN][F3], 12800);
}

TEST_F(HistoryTables, PromoteRootMoveIsStable) {
  const struct { std::vector<int> before; int best, first, last; std::vector<int> after; } cases[] = {
      {{10, 11, 12, 13, 14}, 13, 0, 4, {13, 10, 11, 12, 14}},
      {{10, 11, 12, 13, 14}, 10, 0, 4, {10, 11, 12, 13, 14}},
      {{10, 11, 12, 13, 14}, 14, 0, 4, {14, 10, 11, 12, 13}},
      {{10, 11, 12, 13, 14}, 99, 0, 4, {10, 11, 12, 13, 14}},  // not in the list: order kept
      {{10, 11, 12, 13, 14}, 13, 2, 4, {10, 11, 13, 12, 14}},  // only the range moves
      {{10}, 10, 0, 0, {10}},
  };
  for (const auto& c : cases) {
    MoveEntry list[MaxMoves];
    for (size_t i = 0; i < c.before.size(); ++i) list[i] = {c.before[i], -7};
    PromoteRootMove(list, c.best, c.first, c.last);
    std::vector<int> got;
    for (size_t i = 0; i < c.before.size(); ++i) got.push_back(list[i].move);
    EXPECT_EQ(got, c.after) << "best " << c.best << " range " << c.first << ".." << c.last;
  }
  // Long lists: 256 - i must not tie with the best move's score anywhere.
  MoveEntry list[MaxMoves];
  for (int i = 0; i < 218; ++i) list[i] = {1000 + i, 0};
  PromoteRootMove(list, 1000 + 217, 0, 217);
  EXPECT_EQ(list[0].move, 1217);
  for (int i = 1; i < 218; ++i) ASSERT_EQ(list[i].move, 1000 + i - 1) << i;
}

TEST_F(HistoryTables, ClearHistoryResetsTablesAndStack) {
  w.History[WK][G1] = 5;
  w.ContinuationHistory[3][4][5][6] = 7;
  w.CounterMoves[1][2] = 3;
  w.Killers[129][1] = 4;
  w.SearchStack[-4].positionKey = 9;
  w.SearchStack[129].pickStage = 3;
  w.SearchStack[7].contHist = &w.ContinuationHistory[3][4];
  w.ClearHistory();
  EXPECT_EQ(w.History[WK][G1], 0);
  EXPECT_EQ(w.ContinuationHistory[3][4][5][6], 0);
  EXPECT_EQ(w.CounterMoves[1][2], 0);
  EXPECT_EQ(w.Killers[129][1], 0);
  EXPECT_EQ(w.SearchStack[-4].positionKey, 0u);
  EXPECT_EQ(w.SearchStack[129].pickStage, 0);
  for (int ply = StackLowestPly; ply <= StackHighestPly; ++ply)
    ASSERT_EQ(w.SearchStack[ply].contHist, w.SharedContinuation()) << ply;
}

TEST_F(HistoryTables, RootRepetitionKeys) {
  ASSERT_EQ(SetPosition(w.pos, StartFen), "");
  w.SearchStack[-1].positionKey = 11;
  w.SearchStack[0].positionKey = 22;
  w.ResetRootStackKeys();
  EXPECT_EQ(w.SearchStack[-1].positionKey, 0u);
  EXPECT_EQ(w.SearchStack[0].positionKey, 0u);
  EXPECT_EQ(w.SearchStack[1].positionKey, w.pos.key);
}

}  // namespace
