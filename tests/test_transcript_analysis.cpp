// Analysis and play features through the pipe: MultiPV, searchmoves, ponder, go mate and
// Clear Hash.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "transcript.h"

namespace {

std::vector<std::string> Lines(const std::string& out, const std::string& prefix) {
  std::vector<std::string> found;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  return found;
}

std::string BestMove(const std::string& out) {
  const auto lines = Lines(out, "bestmove ");
  return lines.empty() ? "" : lines.back();
}

std::string Field(const std::string& line, const std::string& name) {
  std::smatch m;
  return std::regex_search(line, m, std::regex(" " + name + " (\\S+)")) ? m[1].str() : "";
}
std::string FirstMove(const std::string& line) { return Field(line, "pv"); }


// Every iteration shown: no time threshold for the info lines.
struct ShowAll {
  TempDir dir;
  EngineOptions options;
  ShowAll() {
    dir.WriteFile("Tuvrik.ini", "MIN_TIME_TO_SHOW_STATS = 0\n");
    options.workDir = dir.Path();
  }
};

TEST(AnalysisTranscript, MultiPvLines) {
  ShowAll show;
  // Input held open until the answer: the end of input stops a search wherever the engine next
  // looks at its input, which could cut depth 8 short.
  EngineProcess engine(show.options);
  ASSERT_TRUE(engine.Started());
  engine.Write("setoption name MultiPV value 3\nposition startpos\ngo depth 8\n");
  ASSERT_TRUE(engine.WaitForOutput("bestmove ", 60000)) << engine.Output();
  engine.CloseInput();
  EXPECT_EQ(engine.WaitForExit(3000), 0);
  const std::string& out = engine.Output();
  // Per depth: lines 1..3 in that order, with distinct first moves and falling scores.
  std::map<std::string, std::vector<std::string>> byDepth;
  for (const std::string& l : Lines(out, "info depth "))
    if (l.find(" pv ") != std::string::npos && l.find("bound") == std::string::npos &&
        l.find(" hashfull ") == std::string::npos)
      byDepth[Field(l, "depth")].push_back(l);
  ASSERT_EQ(byDepth.size(), 8u) << out;
  for (const auto& [depth, lines] : byDepth) {
    ASSERT_EQ(lines.size(), 3u) << depth << "\n" << out;
    std::set<std::string> moves;
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(Field(lines[k], "multipv"), std::to_string(k + 1)) << lines[k];
      EXPECT_NE(lines[k].find(" seldepth " + Field(lines[k], "seldepth") + " multipv "), std::string::npos);
      moves.insert(FirstMove(lines[k]));
      if (k > 0) {
        EXPECT_GE(ScoreOf(lines[k - 1]), ScoreOf(lines[k])) << depth;
      }
    }
    EXPECT_EQ(moves.size(), 3u) << depth;
  }
  // The final report has the three lines too, and bestmove is line 1's move.
  const auto finals = Lines(out, "info depth 8 ");
  std::vector<std::string> last;
  for (const auto& l : finals)
    if (l.find(" hashfull ") != std::string::npos) last.push_back(l);
  ASSERT_EQ(last.size(), 3u) << out;
  EXPECT_EQ(BestMove(out), "bestmove " + FirstMove(last[0]));

  // One line: no multipv word anywhere, as before.
  const TranscriptResult one = RunTranscript("setoption name multipv value 1\ngo depth 6\n");
  EXPECT_EQ(one.output.find("multipv"), std::string::npos) << one.output;
}

TEST(AnalysisTranscript, MultiPvBeyondTheMovesAndWithAMate) {
  // Two legal moves: two lines, whatever the setting.
  // Three legal moves: three lines, whatever the setting.
  TranscriptResult r = RunTranscript(
      "setoption name MultiPV value 5\nposition fen 7k/8/8/8/8/8/8/K7 b - - 0 1\ngo depth 5\n");
  std::set<std::string> shown;
  for (const auto& l : Lines(r.output, "info depth 5 ")) shown.insert(Field(l, "multipv"));
  EXPECT_EQ(shown, (std::set<std::string>{"1", "2", "3"})) << r.output;
  // A mate in one line does not end the deepening for the others.
  r = RunTranscript(
      "setoption name MultiPV value 3\nposition fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo depth 7\n");
  std::vector<std::string> last;
  for (const auto& l : Lines(r.output, "info depth 7 "))
    if (l.find(" hashfull ") != std::string::npos) last.push_back(l);
  ASSERT_EQ(last.size(), 3u) << r.output;
  EXPECT_NE(last[0].find(" multipv 1 score mate 1 "), std::string::npos) << last[0];
  EXPECT_EQ(BestMove(r.output), "bestmove a1a8");
}

TEST(AnalysisTranscript, SearchMoves) {
  struct Case {
    const char* go;
    std::set<std::string> allowed;  // empty: any legal move
  } const cases[] = {
      {"go searchmoves a2a3 depth 6", {"a2a3"}},
      {"go searchmoves h2h3 zz99 Nf3 e2e5 depth 6", {"h2h3", "g1f3"}},
      {"go searchmoves zz99 e2e5 depth 4", {}},
      {"go depth 5 searchmoves b2b3 g2g3", {"b2b3", "g2g3"}},
  };
  for (const Case& c : cases) {
    const TranscriptResult r = RunTranscript(std::string("position startpos\n") + c.go + "\n");
    const std::string best = BestMove(r.output).substr(9);
    if (!c.allowed.empty()) {
      EXPECT_TRUE(c.allowed.count(best) == 1) << c.go << ": " << best;
    } else {
      EXPECT_EQ(best.size(), 4u) << c.go << "\n" << r.output;
    }
  }
  // With MultiPV, the lines are the listed moves only.
  const TranscriptResult r = RunTranscript(
      "setoption name MultiPV value 3\nposition startpos\ngo searchmoves a2a3 h2h4 depth 5\n");
  std::set<std::string> firsts;
  for (const auto& l : Lines(r.output, "info depth 5 ")) firsts.insert(FirstMove(l));
  EXPECT_EQ(firsts, (std::set<std::string>{"a2a3", "h2h4"})) << r.output;
}

TEST(AnalysisTranscript, PonderThenPonderHit) {
  EngineProcess engine;
  ASSERT_TRUE(engine.Started());
  engine.Write("setoption name Ponder value true\nposition startpos moves e2e4 e7e5\n"
               "go ponder wtime 3000 btime 3000\n");
  engine.Collect(700);
  EXPECT_EQ(CountOf(engine.Output(), "bestmove"), 0) << "no clock while pondering";
  engine.Write("ponderhit\n");
  // 0.7 s are gone: a 3 s clock's share of about 50 ms is used up, so it ends at once (the
  // wait is longer only for a slow or busy machine).
  ASSERT_TRUE(engine.WaitForOutput("bestmove ", 2000)) << engine.Output();
  EXPECT_TRUE(std::regex_search(engine.Output(), std::regex("bestmove \\S+ ponder \\S+\n")))
      << engine.Output();
  engine.CloseInput();
  EXPECT_EQ(engine.WaitForExit(3000), 0);
}

TEST(AnalysisTranscript, PonderThenStopAndAMateThatWaits) {
  EngineProcess engine;
  ASSERT_TRUE(engine.Started());
  engine.Write("position startpos\ngo ponder wtime 100 btime 100\n");
  engine.Collect(300);
  EXPECT_EQ(CountOf(engine.Output(), "bestmove"), 0);
  engine.Write("stop\n");
  ASSERT_TRUE(engine.WaitForOutput("bestmove ", 3000)) << engine.Output();
  EXPECT_EQ(engine.Output().find(" ponder "), std::string::npos) << "Ponder is off";
  // A mate found while pondering still waits for the front end.
  engine.Write("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo ponder wtime 100000 btime 100000\n");
  engine.Collect(400);
  EXPECT_EQ(CountOf(engine.Output(), "bestmove"), 1);
  engine.Write("isready\n");
  ASSERT_TRUE(engine.WaitForOutput("readyok\n", 3000));
  engine.Write("ponderhit\n");
  ASSERT_TRUE(engine.WaitForOutput("bestmove a1a8\n", 3000)) << engine.Output();
  engine.CloseInput();
  EXPECT_EQ(engine.WaitForExit(3000), 0);
}

TEST(AnalysisTranscript, GoMate) {
  struct Case {
    const char* fen;
    const char* go;
    const char* lastDepth;  // prefix of the final info line
    const char* score;
  } const cases[] = {
      {"k7/8/8/1K6/8/8/8/7R w - - 0 1", "go mate 2", "", " score mate 2 "},
      {"k7/8/8/3K4/8/8/8/7R w - - 0 1", "go mate 3", "", " score mate 3 "},
      // Asked for a mate in 2, a mate in 3 is not enough: the depth limit ends it.
      {"k7/8/8/3K4/8/8/8/7R w - - 0 1", "go mate 2 depth 9", "info depth 9 ", " score mate 3 "},
      // The depth limit comes first.
      {"k7/8/8/3K4/8/8/8/7R w - - 0 1", "go mate 3 depth 2", "info depth 2 ", ""},
  };
  for (const Case& c : cases) {
    const TranscriptResult r = RunTranscript(std::string("position fen ") + c.fen + "\n" + c.go + "\n");
    EXPECT_EQ(r.exitCode, 0);
    const auto infos = Lines(r.output, "info depth");
    ASSERT_FALSE(infos.empty()) << c.go;
    EXPECT_NE(infos.back().find(c.score), std::string::npos) << c.go << "\n" << r.output;
    EXPECT_EQ(infos.back().rfind(c.lastDepth, 0), 0u) << c.go << "\n" << infos.back();
    EXPECT_EQ(CountOf(r.output, "bestmove "), 1);
  }
  // A count below 1 asks for no mate: the other words say what search it is.
  const TranscriptResult none = RunTranscript("go mate 0 depth 5\ngo mate x depth 4\n");
  std::vector<std::string> finals;
  for (const auto& l : Lines(none.output, "info depth"))
    if (l.find(" hashfull ") != std::string::npos) finals.push_back(l);
  ASSERT_EQ(finals.size(), 2u) << none.output;
  EXPECT_EQ(finals[0].rfind("info depth 5 ", 0), 0u) << none.output;
  EXPECT_EQ(finals[1].rfind("info depth 4 ", 0), 0u) << none.output;
}

TEST(AnalysisTranscript, ClearHashSearchesAsANewGame) {
  // As command-line arguments: each runs after the one before has finished.
  EngineOptions options;
  options.args = {"position startpos", "go depth 9", "ucinewgame", "position startpos moves d2d4 d7d5",
                  "go depth 9", "go depth 10", "setoption name Clear Hash", "go depth 9"};
  const TranscriptResult r = RunTranscript("", options);
  const auto finals = Lines(r.output, "info depth 9 ");
  std::vector<std::string> nodes;
  for (const auto& l : finals)
    if (l.find(" hashfull ") != std::string::npos) nodes.push_back(Field(l, "nodes"));
  ASSERT_EQ(nodes.size(), 3u) << r.output;
  EXPECT_EQ(nodes[1], nodes[2]) << r.output;
  // The position stays: the search after the clear started from 1.d4 d5 as well.
  EXPECT_EQ(CountOf(r.output, "bestmove "), 4);
  EXPECT_NE(nodes[0], nodes[1]);
}

}  // namespace
