// The threaded search through the pipe: stop, quit and isready in the middle of a search on
// eight threads, a held "bestmove", and helpers that sleep while the engine waits.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "transcript.h"

namespace {

TEST(ThreadsTranscript, StopIsReadyAndQuitMidSearch) {
  EngineProcess engine;
  ASSERT_TRUE(engine.Started());
  engine.Write("setoption name Threads value 8\nposition startpos\ngo infinite\n");
  engine.Collect(300);
  engine.Write("isready\n");
  // Generous waits: eight threads under the thread sanitizer on a small or busy machine are slow.
  ASSERT_TRUE(engine.WaitForOutput("readyok\n", 10000)) << engine.Output();
  EXPECT_EQ(CountOf(engine.Output(), "bestmove"), 0);
  engine.Write("stop\n");
  ASSERT_TRUE(engine.WaitForOutput("bestmove ", 10000)) << engine.Output();
  // A new search right behind the old one, and a "quit" in its middle.
  engine.Write("ucinewgame\nposition startpos moves e2e4\ngo wtime 100000 btime 100000\n");
  engine.Collect(300);
  engine.Write("isready\n");
  EXPECT_TRUE(WaitForCount(engine, "readyok", 2, 10000)) << engine.Output();
  engine.Write("quit\n");
  EXPECT_EQ(engine.WaitForExit(3000), 0);
  EXPECT_EQ(CountOf(engine.Output(), "bestmove"), 1) << engine.Output();
  EXPECT_EQ(CountOf(engine.Output(), "readyok"), 2) << engine.Output();
  EXPECT_EQ(engine.Errors(), "");
}

TEST(ThreadsTranscript, FinishedSearchHoldsBestMoveAndHelpersSleep) {
  EngineProcess engine;
  ASSERT_TRUE(engine.Started());
  engine.Write("setoption name Threads value 4\n"
               "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo infinite\n");
  engine.Collect(300);
  EXPECT_EQ(CountOf(engine.Output(), "bestmove"), 0);
  engine.Write("stop\n");
  ASSERT_TRUE(engine.WaitForOutput("bestmove a1a8\n", 2000)) << engine.Output();
  engine.Write("go depth 8\n");
  ASSERT_TRUE(WaitForCount(engine, "bestmove a1a8\n", 2, 10000)) << engine.Output();
  EXPECT_EQ(CountOf(engine.Output(), "bestmove a1a8\n"), 2) << engine.Output();
  // Idle: no thread may spin (a single spinning one burns about 50 ticks in half a second).
  engine.Collect(1500);
  const long long before = ProcessCpuTicks(engine.Pid());
  engine.Collect(500);
  EXPECT_LE(ProcessCpuTicks(engine.Pid()) - before, 5);
  engine.CloseInput();
  EXPECT_EQ(engine.WaitForExit(3000), 0);
}

// Searches end by clock and by node limit on two threads; out-of-range counts change nothing.
TEST(ThreadsTranscript, ClockSearchesAndLimitsOnTwoThreads) {
  EngineProcess engine;
  ASSERT_TRUE(engine.Started());
  const char* const steps[] = {
      "setoption name Threads value 2\nposition startpos\ngo movetime 200\n",
      "position startpos moves d2d4\ngo nodes 30000\n",
      "setoption name Threads value 0\nsetoption name Threads value 513\ngo wtime 300 btime 300\n",
      "setoption name Threads value 1\nposition startpos\ngo depth 5\n",
  };
  // Each step waits for the one before, so every search is counted on its own.
  int searches = 0;
  for (const char* step : steps) {
    engine.Write(step);
    ++searches;
    WaitForCount(engine, "bestmove ", searches, 3000);
    ASSERT_EQ(CountOf(engine.Output(), "bestmove "), searches) << step << engine.Output();
  }
  engine.Write("uci\n");
  ASSERT_TRUE(engine.WaitForOutput("uciok\n", 2000));
  engine.CloseInput();
  EXPECT_EQ(engine.WaitForExit(3000), 0);
  EXPECT_EQ(CountOf(engine.Output(), "info string"), 0) << engine.Output();
  EXPECT_NE(engine.Output().find("option name Threads type spin default 1 min 1 max 512\n"), std::string::npos);
}

// The analysis features with helpers running: MultiPV with searchmoves, a mate search, a
// ponder search ended by "ponderhit", and Clear Hash between searches.
TEST(ThreadsTranscript, AnalysisFeaturesOnThreeThreads) {
  EngineOptions options;
  options.args = {"setoption name Threads value 3",
                  "setoption name MultiPV value 2",
                  "go searchmoves e2e4 d2d4 c2c4 depth 7",
                  "setoption name MultiPV value 1",
                  "setoption name Clear Hash",
                  "position fen k7/8/8/3K4/8/8/8/7R w - - 0 1",
                  "go mate 3"};
  const TranscriptResult r = RunTranscript("", options);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(CountOf(r.output, "bestmove "), 2) << r.output;
  EXPECT_EQ(CountOf(r.output, " multipv 2 "), CountOf(r.output, " multipv 1 ")) << r.output;
  EXPECT_NE(r.output.find(" score mate 3 "), std::string::npos) << r.output;
  EXPECT_TRUE(r.output.find("bestmove e2e4") != std::string::npos ||
              r.output.find("bestmove d2d4") != std::string::npos ||
              r.output.find("bestmove c2c4") != std::string::npos) << r.output;

  EngineProcess engine;
  ASSERT_TRUE(engine.Started());
  engine.Write("setoption name Threads value 3\nsetoption name Ponder value true\n"
               "position startpos moves e2e4\ngo ponder wtime 2000 btime 2000\n");
  engine.Collect(300);
  EXPECT_EQ(CountOf(engine.Output(), "bestmove"), 0);
  engine.Write("ponderhit\n");
  // The clock allows at most about 1.6 s; the rest is room for a slow or busy machine.
  ASSERT_TRUE(engine.WaitForOutput(" ponder ", 5000)) << engine.Output();
  engine.CloseInput();
  EXPECT_EQ(engine.WaitForExit(3000), 0);
}

}  // namespace
