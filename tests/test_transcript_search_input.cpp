// What a front end sends while a search runs or is about to: every "go" answered once, lines
// sent during a search run after its "bestmove" in the order they came, and the end of input
// ending any search.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "transcript.h"

namespace {

// Generous: these check that answers come at all, on a small or busy machine and under the
// sanitizers. A hang shows up as a timeout.
constexpr int kAnswerMs = 10000;

// The lines of the output that start with `prefix`.
std::vector<std::string> Lines(const std::string& out, const std::string& prefix) {
  std::vector<std::string> found;
  size_t start = 0;
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
    if (out.compare(start, prefix.size(), prefix) == 0) found.push_back(out.substr(start, end - start));
  return found;
}

// The final "info" line of the last search in the output.
std::string LastFinalInfo(const std::string& out) {
  const auto infos = Lines(out, "info depth ");
  for (auto it = infos.rbegin(); it != infos.rend(); ++it)
    if (it->find(" hashfull ") != std::string::npos) return *it;
  return "";
}

TEST(SearchInputTranscript, EveryGoGetsOneBestMove) {
  struct Case {
    const char* go;
    const char* finalDepth;  // how the search's final info line starts
    bool untilStop;          // searches until "stop", as a bare "go"
  };
  const Case cases[] = {
      // A depth or node count below 1, or none, is the least search.
      {"go depth 0", "info depth 1 ", false},
      {"go depth -5", "info depth 1 ", false},
      {"go depth", "info depth 1 ", false},
      {"go depth x", "info depth 1 ", false},
      {"go nodes 0", "info depth 1 ", false},
      {"go nodes -100", "info depth 1 ", false},
      {"go ponder depth 0 searchmoves e2e4", "info depth 1 ", true},
      // A mate count below 1 is no mate count.
      {"go mate 0 depth 3", "info depth 3 ", false},
      {"go mate -1 depth 2", "info depth 2 ", false},
      {"go mate depth 2", "info depth 2 ", false},
      {"go mate 0", "", true},
      {"go mate -1", "", true},
      {"go mate", "", true},
  };
  EngineProcess engine;
  ASSERT_TRUE(engine.Started());
  int answered = 0;
  for (const Case& c : cases) {
    engine.Write(std::string("position startpos\n") + c.go + "\n");
    if (c.untilStop) {
      engine.Collect(300);
      EXPECT_EQ(CountOf(engine.Output(), "bestmove "), answered) << c.go << " waits for stop";
      engine.Write("stop\n");
    }
    ++answered;
    ASSERT_TRUE(WaitForCount(engine, "bestmove ", answered, kAnswerMs)) << c.go << "\n" << engine.Output();
    engine.Write("isready\n");
    ASSERT_TRUE(WaitForCount(engine, "readyok\n", answered, kAnswerMs)) << c.go;
    EXPECT_EQ(CountOf(engine.Output(), "bestmove "), answered) << c.go << ": exactly one";
    EXPECT_EQ(LastFinalInfo(engine.Output()).rfind(c.finalDepth, 0), 0u) << c.go << "\n" << engine.Output();
  }
  engine.Write("quit\n");
  EXPECT_EQ(engine.WaitForExit(kAnswerMs), 0);
}

// Lines that arrive during a search are run once it has written its "bestmove", in order.
TEST(SearchInputTranscript, LinesSentDuringASearchRunAfterIt) {
  {
    // A second "go" right behind the first: both answered, each to its own depth.
    EngineProcess engine;
    ASSERT_TRUE(engine.Started());
    engine.Write("go depth 12\ngo depth 10\n");
    ASSERT_TRUE(WaitForCount(engine, "bestmove ", 2, kAnswerMs)) << engine.Output();
    const auto finals = Lines(engine.Output(), "info depth ");
    std::vector<std::string> depths;
    for (const auto& l : finals)
      if (l.find(" hashfull ") != std::string::npos) depths.push_back(l.substr(0, 14));
    ASSERT_GE(depths.size(), 2u) << engine.Output();
    EXPECT_EQ(depths.back(), "info depth 10 ") << engine.Output();
    EXPECT_NE(engine.Output().find("info depth 12 "), std::string::npos) << engine.Output();
    engine.CloseInput();
    EXPECT_EQ(engine.WaitForExit(kAnswerMs), 0);
    EXPECT_EQ(CountOf(engine.Output(), "bestmove "), 2);
  }
  {
    // Options, a new game and a position sent during "go infinite" hold after the "stop";
    // "isready" is still answered at once.
    EngineProcess engine;
    ASSERT_TRUE(engine.Started());
    engine.Write("go infinite\n");
    engine.Collect(200);
    engine.Write("setoption name Threads value 8\nsetoption name Hash value 32\nucinewgame\n"
                 "setoption name MultiPV value 2\nposition fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\n"
                 "isready\n");
    ASSERT_TRUE(WaitForCount(engine, "readyok\n", 1, kAnswerMs)) << engine.Output();
    EXPECT_EQ(CountOf(engine.Output(), "bestmove "), 0);
    engine.Write("stop\nfen\nuci\ngo depth 3\n");
    ASSERT_TRUE(WaitForCount(engine, "bestmove ", 2, kAnswerMs)) << engine.Output();
    const std::string out = engine.Output();
    const size_t fen = out.find("FEN of current position: 6k1/5ppp/8/8/8/8/8/R5K1 w - - ");
    ASSERT_NE(fen, std::string::npos) << out;
    EXPECT_GT(fen, out.find("bestmove ")) << "the position is set after the stop";
    EXPECT_NE(out.find("option name Hash type spin default 32 "), std::string::npos) << out;
    EXPECT_NE(out.find(" multipv 2 "), std::string::npos) << out;
    EXPECT_EQ(Lines(out, "bestmove ").back(), "bestmove a1a8");
    EXPECT_EQ(CountOf(out, "info string"), 0) << out;
    engine.CloseInput();
    EXPECT_EQ(engine.WaitForExit(kAnswerMs), 0);
  }
  {
    // A new position and "go" without "stop" during a ponder search: the front end has moved
    // on, so the ponder search answers and the new one runs.
    EngineProcess engine;
    ASSERT_TRUE(engine.Started());
    engine.Write("position startpos moves e2e4\ngo ponder wtime 600000 btime 600000\n");
    engine.Collect(300);
    EXPECT_EQ(CountOf(engine.Output(), "bestmove "), 0);
    engine.Write("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo wtime 600000 btime 600000\n");
    ASSERT_TRUE(WaitForCount(engine, "bestmove ", 2, kAnswerMs)) << engine.Output();
    EXPECT_EQ(Lines(engine.Output(), "bestmove ").back(), "bestmove a1a8");
    engine.CloseInput();
    EXPECT_EQ(engine.WaitForExit(kAnswerMs), 0);
  }
}

// The end of input stops any search as "stop" would: its "bestmove" comes, then the program
// ends. None of these searches could finish by itself within the test's time.
TEST(SearchInputTranscript, EndOfInputEndsEverySearchOnOneAndFourThreads) {
  const char* const searches[] = {"go depth 40", "go nodes 2000000000", "go movetime 600000",
                                  "go wtime 3600000 btime 3600000", "go mate 40",
                                  "go ponder wtime 600000 btime 600000", "go infinite"};
  for (const int threads : {1, 4}) {
    for (const char* search : searches) {
      EngineProcess engine;
      ASSERT_TRUE(engine.Started());
      engine.Write("setoption name Threads value " + std::to_string(threads) +
                   "\nposition startpos moves d2d4\n" + search + "\n");
      engine.Collect(300);
      engine.CloseInput();
      EXPECT_EQ(engine.WaitForExit(20000), 0) << search << " on " << threads;
      EXPECT_EQ(CountOf(engine.Output(), "bestmove "), 1) << search << " on " << threads;
    }
  }
}

}  // namespace
