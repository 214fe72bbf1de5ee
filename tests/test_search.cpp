#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "board/makemove.h"
#include "board/position.h"
#include "console/commands.h"
#include "console/uci.h"
#include "core/settings.h"
#include "core/timer.h"
#include "search/counters.h"
#include "search/hash.h"
#include "search/history.h"
#include "search/input.h"
#include "search/limits.h"
#include "search/report.h"
#include "search/root.h"
#include "search/score.h"
#include "search/params.h"
#include "test_support.h"
#include "transcript.h"

namespace {

TEST(SearchTables, ReductionsAndMargins) {
  struct Case {
    int depth, move, notImproving, improving;
  };
  const Case cases[] = {{3, 6, 3, 2}, {8, 8, 4, 3}, {12, 20, 5, 4}, {30, 32, 7, 6}, {63, 63, 10, 9},
                        {128, 256, 10, 9}, {1, 1, 1, 1}};
  const SearchTables& t = SpecifiedParams().tables;
  for (const auto& c : cases) {
    EXPECT_EQ(t.Reductions[0][c.depth][c.move], c.notImproving) << c.depth << "/" << c.move;
    EXPECT_EQ(t.Reductions[1][c.depth][c.move], c.improving) << c.depth << "/" << c.move;
  }
  const int notImproving[17] = {2, 3, 4, 7, 10, 15, 20, 27, 34, 43, 52, 63, 74, 87, 100, 115, 130};
  const int improving[17] = {5, 6, 9, 14, 21, 30, 41, 54, 69, 86, 105, 126, 149, 174, 201, 230, 261};
  for (int d = 0; d <= 16; ++d) {
    EXPECT_EQ(t.FutilityMoveCount[0][d], notImproving[d]) << d;
    EXPECT_EQ(t.FutilityMoveCount[1][d], improving[d]) << d;
    EXPECT_EQ(t.FutilityMargin[d], 170 + 120 * d);
    EXPECT_EQ(t.ReverseFutilityMargin[0][d], 118 * d);
    EXPECT_EQ(t.ReverseFutilityMargin[1][d], 92 * d);
  }
}

TEST(TimeAllocation, Examples) {
  struct Case {
    int64_t time, inc, mtg;
    int gamePly;
    int timeLimit, maxTime;
  };
  const Case cases[] = {
      {60000, 0, 0, 0, 895, 3580},
      {60000, 0, 40, 20, 1433, 8455},
      {-5000, 0, 0, 10, -1, -1},  // a flag already fallen: stop at the first check
      {int64_t{3000000000}, 0, 0, 0, 0, 0},  // a huge clock is a long clock
  };
  SearchLimits limits{};
  for (const auto& c : cases) {
    AllocateTime(limits, MOVE_OVERHEAD, c.time, c.inc, c.mtg, c.gamePly);
    if (c.timeLimit == -1) {
      EXPECT_LE(limits.timeLimit, 0);
    } else if (c.timeLimit == 0) {
      EXPECT_GT(limits.timeLimit, 30000000);
      EXPECT_GT(limits.maxTime, limits.timeLimit);
    } else {
      EXPECT_EQ(limits.timeLimit, c.timeLimit) << c.time;
      EXPECT_EQ(limits.maxTime, c.maxTime) << c.time;
    }
  }
}

TEST(Report, ScoreToCentipawns) {
  Position pos{};
  ASSERT_EQ(SetPosition(pos, StartFen), "");
  EXPECT_EQ(ScoreToCentipawns(pos, 509), 113);
  EXPECT_EQ(ScoreToCentipawns(pos, -509), -77);
  ASSERT_EQ(SetPosition(pos, "4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - -"), "");
  EXPECT_EQ(ScoreToCentipawns(pos, 100), 226);
  EXPECT_EQ(ScoreToCentipawns(pos, -100), -154);
}

TEST(Report, PvToTextStopsAtFirstIllegalMove) {
  Position pos{};
  ASSERT_EQ(SetPosition(pos, StartFen), "");
  PvLine line;
  line.count = 3;
  line.moves[0] = MakeMoveWord(E2, E4);
  line.moves[1] = MakeMoveWord(E7, E5);
  line.moves[2] = MakeMoveWord(E4, E5);  // blocked
  const uint64_t key = pos.key;
  EXPECT_EQ(PvToText(pos, line, false), "e2e4 e7e5 ");
  EXPECT_EQ(pos.key, key);
  line.moves[0] = MakeMoveWord(E2, E5);
  EXPECT_EQ(PvToText(pos, line, false), "");
  EXPECT_EQ(line.count, 0);
}

TEST(Report, SendInfoLines) {
  TestEngine engine;
  Worker& w = engine.MainWorker();
  ASSERT_EQ(SetPosition(w.pos, StartFen), "");
  PrepareSearch(w);
  w.iterationDepth = 7;
  w.selDepth = 9;
  PvLine line;
  line.count = 1;
  line.moves[0] = MakeMoveWord(E2, E4);
  w.lastInfoDepth = w.lastInfoMove = w.lastInfoScore = 0;
  const std::regex shape(
      "info depth 7 seldepth 9 score (cp -?[0-9]+|mate -?[0-9]+)( lowerbound| upperbound)? time [0-9]+ "
      "nodes [0-9]+ nps [0-9]+( hashfull [0-9]+)? pv (e2e4 )?\n");
  {
    SendInfo(w, 100, line, InfoExact);  // withheld: not yet 500 ms
    SendInfo(w, 32696, line, InfoExact);
    SendInfo(w, -32697, line, InfoLowerBound);
    SendInfo(w, 32696, line, InfoFinal);  // the final line repeats the last one and still shows
    const std::string text = engine.TakeOutput();
    EXPECT_EQ(text.find("cp 100"), std::string::npos) << text;
    EXPECT_NE(text.find("score mate 2 time"), std::string::npos) << text;
    // A mate score is shown without its bound, and a later equal line is a repeat.
    EXPECT_NE(text.find("score mate -1 time"), std::string::npos) << text;
    EXPECT_EQ(text.find("bound"), std::string::npos) << text;
    EXPECT_NE(text.find("hashfull"), std::string::npos) << text;
    size_t start = 0;
    int lines = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1, ++lines)
      EXPECT_TRUE(std::regex_match(text.substr(start, end - start + 1), shape)) << text.substr(start, end - start);
    EXPECT_EQ(lines, 3);
  }
  // The mate lines set the dedupe memory; the final line did too.
  EXPECT_EQ(w.lastInfoScore, 32696);
  {
    SendInfo(w, 32696, line, InfoExact);  // a repeat: not printed
    SendInfo(w, -32697, line, InfoUpperBound);
    SendInfo(w, -32697, line, InfoLowerBound);  // a repeat of the line before, bound or not
    SendInfo(w, -100, line, InfoUpperBound);    // an ordinary bound line still waits for 500 ms
    const std::string text = engine.TakeOutput();
    EXPECT_NE(text.find("score mate -1 time"), std::string::npos) << text;
    EXPECT_EQ(CountOf(text, "\n"), 1) << text;
  }
}

// Runs a search in-process and returns what it printed.
std::string Search(TestEngine& engine, const char* fen, int depth) {
  return SearchInProcess(engine, fen, depth, DefaultNodeLimit);
}

TEST(Search, FindsMatesAndStops) {
  struct Case {
    const char* fen;
    const char* best;
    const char* score;
  };
  const Case cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", "mate 1"},
      {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "h5f7", "mate 1"},
      {"k7/8/2K5/8/8/8/8/1R6 w - - 0 1", "c6c7", "mate 2"},  // 1.Kc7 Ka7 2.Ra1#
      {"k7/8/1K6/8/8/8/8/6R1 b - - 0 1", "a8b8", "mate -1"},
  };
  TestEngine engine;
  for (const auto& c : cases) {
    const std::string out = Search(engine, c.fen, 30);
    EXPECT_NE(out.find(std::string("bestmove ") + c.best + "\n"), std::string::npos) << c.fen << "\n" << out;
    EXPECT_NE(out.find(std::string("score ") + c.score + " "), std::string::npos) << c.fen << "\n" << out;
    // Deepening ends right after the mate is found, far below the depth limit.
    EXPECT_LT(engine.MainWorker().iterationDepth, 10) << c.fen;
  }
}

// The current-move lines, shown from the first node with a negative threshold: the move and
// its number within the pass, as UCI words.
TEST(Search, CurrentMoveLines) {
  TestEngine engine;
  MIN_TIME_TO_SHOW_MOVE_STATS = -1;
  // One legal move: a pass per iteration until the first input check.
  const std::string forced = Search(engine, "k7/8/1K6/8/8/8/8/6R1 b - - 0 1", 3);
  EXPECT_EQ(forced.rfind("info depth 1 currmove a8b8 currmovenumber 1\n", 0), 0u) << forced;
  const std::string out = Search(engine, StartFen, 3);
  MIN_TIME_TO_SHOW_MOVE_STATS = 5000;
  const std::regex shape("info depth ([1-3]) currmove ([a-h][1-8][a-h][1-8]) currmovenumber ([0-9]+)");
  std::set<std::string> moves[4];
  int expected[4] = {0, 0, 0, 0}, lines = 0;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.find("currmove") == std::string::npos) continue;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
    const int depth = std::stoi(m[1]);
    EXPECT_EQ(std::stoi(m[3]), ++expected[depth]) << line;
    moves[depth].insert(m[2]);
    ++lines;
  }
  EXPECT_EQ(lines, 60) << out;
  for (int depth = 1; depth <= 3; ++depth) EXPECT_EQ(moves[depth].size(), 20u) << depth;
}

TEST(Search, NoLegalMove) {
  TestEngine engine;
  EXPECT_EQ(Search(engine, "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", 5), "info depth 0 score mate 0\r\nbestmove (none)\n");
  EXPECT_EQ(Search(engine, "7k/8/6QK/8/8/8/8/8 b - - 0 1", 5), "info depth 0 score cp 0\r\nbestmove (none)\n");
}

TEST(Search, DrawRulesInsideTheTree) {
  TestEngine engine;
  Worker& w = engine.MainWorker();
  Position& pos = w.pos;
  PvLine pv;
  // A position seen four plies earlier within the reversible window is a draw.
  ASSERT_EQ(SetPosition(pos, "4k3/8/8/8/8/8/4P3/RN2K3 w - - 10 30"), "");
  PrepareSearch(w);
  w.SearchStack[1].positionKey = pos.key;
  w.SearchStack[3].currentMove = MakeMoveWord(B1, C3);
  EXPECT_EQ(w.AlphaBeta(false, -100, 100, 3, 5, pv, false, 0, false), 0);
  // Right after a null move nothing is looked for.
  pos.pliesFromNull = 1;
  EXPECT_NE(w.AlphaBeta(false, -100, 100, 3, 5, pv, false, 0, false), 0);
  w.SearchStack[1].positionKey = 0;

  // Fifty moves without progress: a draw, unless it is mate.
  ASSERT_EQ(SetPosition(pos, "4k3/8/8/8/8/8/8/RN2K3 w - - 100 80"), "");
  EXPECT_EQ(w.AlphaBeta(false, -100, 100, 3, 2, pv, false, 0, false), 0);
  ASSERT_EQ(SetPosition(pos, "R3k3/8/4K3/8/8/8/8/8 b - - 100 80"), "");
  EXPECT_EQ(w.Quiescence(false, -MateScore, MateScore, 0, 3, pv), 3 - MateScore);
  EXPECT_EQ(w.AlphaBeta(false, -MateScore, MateScore, 2, 3, pv, false, 0, false), 3 - MateScore);

  // Mate distance: at ply 5 nothing can beat a mate in the next move.
  ASSERT_EQ(SetPosition(pos, StartFen), "");
  EXPECT_EQ(w.AlphaBeta(false, 32695, 32699, 4, 5, pv, false, 0, false), 32695);
}

TEST(Search, SameNodesEveryRun) {
  const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
  TestEngine engine;
  Search(engine, fen, 7);
  const uint64_t first = engine.pool.Nodes();
  const Move move = engine.MainWorker().bestMove;
  Search(engine, fen, 7);
  EXPECT_EQ(engine.pool.Nodes(), first);
  EXPECT_EQ(engine.MainWorker().bestMove, move);
}

// The move list is read word by word in one pass; the words are those the tokenizer gives:
// blanks and tabs between words count as nothing, a tab inside a word is part of it.
TEST(UciWords, PositionMoveListsSplitLikeTheTokenizer) {
  struct Case {
    const char* args;
    int played;
  };
  const Case cases[] = {
      {"startpos moves e2e4 e7e5", 2},
      {"startpos moves e2e4 \t e7e5   g1f3 \t", 3},
      {"startpos moves\te2e4", 0},          // "moves\te2e4" is one word
      {"startpos moves e2e4\te7e5 g1f3", 0},  // so is "e2e4\te7e5", not a move
      {"startpos moves e2e4 e2e4 e7e5", 1},   // the list ends at the first illegal move
      {"fen 8/8/8/8/8/8/8/K6k w - - 0 1 moves a1a2  h1h2", 2},
  };
  TestEngine engine;
  for (const auto& c : cases) {
    std::string args = c.args;
    PositionCommand(engine, "position", args);
    EXPECT_EQ(engine.history.count(), c.played) << c.args;
  }
}

// A stop inside an iteration leaves bestMove, bestScore and the line with what its passes had
// found; the answer a thread hands over as its own (a helper's) stays that of the last
// iteration it finished, as its last exact line showed it.
TEST(Search, CompletedResultIsTheLastFinishedIteration) {
  MIN_TIME_TO_SHOW_STATS = 0;
  const std::regex exact("info depth ([0-9]+) seldepth [0-9]+ score cp (-?[0-9]+) time [0-9]+ nodes [0-9]+ nps [0-9]+ pv (.*)");
  int partial = 0;
  TestEngine engine;
  Worker& w = engine.MainWorker();
  const Position& pos = w.pos;
  SearchLimits& limits = engine.shared.limits;
  for (int64_t limit = 20600; limit < 240000; limit += 20480) {
    engine.NewGame(KiwipeteFen);
    limits.depthLimit = DefaultDepthLimit;
    limits.nodeLimit = limit;
    limits.timeLimit = limits.maxTime = limits.baseTime = NoTimeLimit;
    StartSearch(w);
    const std::string out = engine.TakeOutput();
    std::smatch m, last;
    for (auto it = out.cbegin(); std::regex_search(it, out.cend(), m, exact); it = m[0].second) last = m;
    ASSERT_FALSE(last.empty()) << out;
    HelperResult done = w.CompletedResult();
    EXPECT_EQ(done.depth, w.completedDepth) << limit;
    EXPECT_EQ(std::to_string(done.depth), last[1].str()) << limit << "\n" << out;
    EXPECT_EQ(std::to_string(ScoreToCentipawns(pos, done.score)), last[2].str()) << limit << "\n" << out;
    EXPECT_EQ(PvToText(pos, done.pv, false), last[3].str()) << limit << "\n" << out;
    EXPECT_EQ(done.bestMove, done.pv.moves[0]) << limit;
    partial += w.bestScore != done.score || w.bestMove != done.bestMove || w.principalVariation.count != done.pv.count;
  }
  MIN_TIME_TO_SHOW_STATS = 500;
  EXPECT_GT(partial, 0) << "some stop left a pass's answer apart from the finished one";
}

TEST(Search, NodeLimitStopsAtTheSixthCheck) {
  TestEngine engine;
  SearchLimits& limits = engine.shared.limits;
  limits.depthLimit = DefaultDepthLimit;
  limits.nodeLimit = 20000;
  limits.timeLimit = limits.maxTime = limits.baseTime = NoTimeLimit;
  StartSearch(engine.MainWorker());
  EXPECT_EQ(limits.pollInterval, 3616);
  EXPECT_GE(engine.pool.Nodes(), 21696u);
  EXPECT_LT(engine.pool.Nodes(), 21696u + 3616u);
  EXPECT_NE(engine.TakeOutput().find("bestmove "), std::string::npos);
}

}  // namespace
