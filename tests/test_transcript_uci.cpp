/*
 * Runs the built engine as a child process and compares what it writes with the replies expected
 * to UCI commands: option listing, position set-up, search limits, stopping and quitting. Tests
 * that need one exchange use RunTranscript, which sends all the input, closes it and returns the
 * whole output. Tests where the end of input would itself end the search hold an EngineProcess,
 * whose input stays open until they close it or send "quit". Replies are checked as whole texts,
 * by LastLine, or by counting "bestmove" and "readyok".
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "search/params.h"
#include "transcript.h"

namespace {

// The whole reply to "uci", compared byte for byte, so a new option, a changed default or a
// different order must be entered here as well. The two %d are the current Hash and MoveOverhead
// values, in that order.
const char* kUciLines =
    "id name Tuvrik dev_20261104a\n"
    "id author Dorvane\n"
    "option name Hash type spin default %d min 16 max 8192\n"
    "option name MoveOverhead type spin default %d min 0 max 1000\n"
    "option name Threads type spin default 1 min 1 max 512\n"
    "option name MultiPV type spin default 1 min 1 max 256\n"
    "option name Ponder type check default false\n"
    "option name Clear Hash type button\n"
    "option name UCI_Chess960 type check default false\n"
    "option name UCI_LimitStrength type check default false\n"
    "option name UCI_Elo type spin default 2850 min 1350 max 2850\n"
    "option name EvalNetwork type check default true\n"
    "option name EvalFile type string default <built-in>\n"
    "uciok\n";

std::string UciReply(int hash, int overhead) {
  char buf[1024];
  snprintf(buf, sizeof buf, kUciLines, hash, overhead);
  return buf;
}

// The last line of the output that starts with `prefix`.
std::string LastLine(const std::string& out, const std::string& prefix) {
  // Only lines closed by '\n' are looked at, so an unfinished tail is ignored. The result lacks
  // the '\n' but keeps a '\r' before it, and is empty when nothing matches. For example "info
  // a\ninfo b\nx" with prefix "info" gives "info b".
  std::string found;
  size_t start = 0;
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
    if (out.compare(start, prefix.size(), prefix) == 0) found = out.substr(start, end - start);
  return found;
}

TEST(UciTranscript, IdentificationAndOptions) {
  const std::string input =
      "uci\n"
      "setoption name Hash value 100\n"
      "setoption name MoveOverhead value 1001\n"
      "uci\n"
      "SETOPTION NAME HASH VALUE 10000\n"
      "setoption name Hash 32\n"
      "setoption name moveoverhead value 0\n"
      "setoption name Threads value 1\n"
      "uci\n";
  TranscriptResult r = RunTranscript(input);
  EXPECT_EQ(r.exitCode, 0);
  // The second reply shows Hash 100 taken as 64 and MoveOverhead 1001, above its maximum of 1000,
  // ignored. In the third, Hash 10000 and the line without "value" have left 64 alone, while the
  // lower-case "moveoverhead" was accepted as 0. Since the whole output is compared, none of the
  // setoption lines may print anything.
  EXPECT_EQ(r.output, UciReply(128, 1) + UciReply(64, 1) + UciReply(64, 0));
}

// The search's tunable numbers are options a tuner sets; they are accepted without a word and
// not listed.
TEST(UciTranscript, TunableNumbersAreUnlisted) {
  std::string sets;
  for (const TunableParam& t : TunableParams()) sets += "setoption name " + std::string(t.name) + " value 1\n";
  // The two listings frame the settings, so any message about a setting, or a change to the listed
  // values, breaks the comparison.
  TranscriptResult r = RunTranscript("uci\n" + sets + "uci\n");
  EXPECT_EQ(r.output, UciReply(128, 1) + UciReply(128, 1));
}

// In the first position the black king is checkmated, in the second it is stalemated; hence "mate
// 0" against "cp 0". Both kinds of limit, depth and movetime, must still produce a "bestmove"
// line.
TEST(UciTranscript, NoLegalMove) {
  TranscriptResult r = RunTranscript(
      "position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1\ngo depth 3\n"
      "position fen 7k/8/6QK/8/8/8/8/8 b - - 0 1\ngo movetime 100\n");
  EXPECT_EQ(r.output,
            "info depth 0 score mate 0\r\nbestmove (none)\n"
            "info depth 0 score cp 0\r\nbestmove (none)\n");
}

// Each case sets a position and reads it back with "fen". In the second case the repeated e2e4 is
// illegal for Black, and the expected FEN shows that the legal e7e5 behind it is dropped too. The
// last case shows that an unusable "position" command leaves the earlier position standing.
TEST(UciTranscript, PositionCommand) {
  struct Case {
    const char* input;
    const char* bestmove;
  };
  // A depth-1 search shows which position was set: the only legal replies differ.
  const Case cases[] = {
      {"position fen 8/8/8/8/8/8/8/K6k w - - 0 1 moves a1a2\nfen\n", "FEN of current position: 8/8/8/8/8/8/K7/7k b - - 1 1"},
      {"position startpos moves e2e4 e2e4 e7e5\nfen\n",
       "FEN of current position: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
      {"position startpos MOVES e2e4 e7e5\nfen\n",
       "FEN of current position: rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"},
      {"position fen 8/8/8/8/8/8/8/K6k w - - 0 1 MoVeS a1b1\nfen\n", "FEN of current position: 8/8/8/8/8/8/8/1K5k b - - 1 1"},
      {"position startpos moves e2e4\nposition nothing\nfen\n",
       "FEN of current position: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
  };
  for (const auto& c : cases) {
    TranscriptResult r = RunTranscript(c.input);
    EXPECT_EQ(LastLine(r.output, "FEN"), c.bestmove) << c.input;
  }
  // The FEN text ends at "moves", as the quoted error shows. The rejected FEN leaves the start
  // position in place, and e2e4 is still played on it.
  TranscriptResult bad = RunTranscript("position fen 8/8/8/8/8/8/8/Kk6 w - moves e2e4\nfen\n");
  EXPECT_EQ(bad.output,
            "info setboard error Kings are too close in FEN 8/8/8/8/8/8/8/Kk6 w -\n"
            "FEN of current position: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n");
}

TEST(UciTranscript, GoDepthOneShape) {
  // A depth or node count below 1 asks for the least search: the same single iteration.
  TranscriptResult r = RunTranscript("position startpos\ngo depth 1\ngo depth 0\ngo nodes 0\ngo depth x\n");
  const std::regex shape(
      "(info depth 1 seldepth [0-9]+ score cp -?[0-9]+ time [0-9]+ nodes [0-9]+ nps [0-9]+ hashfull [0-9]+ "
      "pv [a-h][1-8][a-h][1-8] \nbestmove [a-h][1-8][a-h][1-8]\n){4}");
  // regex_match must cover the entire output, so exactly four searches are allowed, each with one
  // info line and a one-move pv. "go depth x" therefore also counts as a single iteration.
  EXPECT_TRUE(std::regex_match(r.output, shape)) << r.output;
}

// Front ends read the promotion letter of a UCI move in lower case only. Here only b8=R wins
// (b8=Q stalemates), so the move is also a check on the ending's knowledge.
TEST(UciTranscript, PromotionsAreWrittenInLowerCase) {
  TranscriptResult r = RunTranscript("position fen 8/1P6/k7/8/K7/8/8/8 w - - 0 1\ngo depth 6\n");
  EXPECT_EQ(LastLine(r.output, "bestmove"), "bestmove b7b8r") << r.output;
  EXPECT_NE(LastLine(r.output, "info depth 6").find(" pv b7b8r "), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("b8R"), std::string::npos) << r.output;
}

TEST(UciTranscript, InfiniteSearchAnswersAndStops) {
  EngineProcess engine;
  ASSERT_TRUE(engine.Started());
  engine.Write("go infinite\n");
  engine.Collect(200);
  engine.Write("isready\n");
  ASSERT_TRUE(engine.WaitForOutput("readyok\n", 2000));
  // Answering "isready" must not end the search.
  EXPECT_EQ(CountOf(engine.Output(), "bestmove"), 0);
  engine.Write("stop\n");
  ASSERT_TRUE(engine.WaitForOutput("bestmove", 2000));
  engine.Write("isready\n");
  // WaitForOutput would be satisfied at once by the first "readyok", so the second one has to be
  // counted.
  ASSERT_TRUE(WaitForCount(engine, "readyok", 2, 2000)) << engine.Output();
  engine.CloseInput();
  EXPECT_EQ(engine.WaitForExit(3000), 0);
  // Counted after the exit, when all output has been collected, so a late second "bestmove" would
  // show up here.
  EXPECT_EQ(CountOf(engine.Output(), "bestmove"), 1);
  EXPECT_NE(LastLine(engine.Output(), "info").find(" hashfull "), std::string::npos);
}

TEST(UciTranscript, InfiniteSearchHoldsBestMoveUntilStop) {
  // A mate in one ends the deepening at once, but "go infinite" waits for "stop".
  EngineProcess engine;
  ASSERT_TRUE(engine.Started());
  engine.Write("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo infinite\n");
  engine.Collect(300);
  EXPECT_EQ(CountOf(engine.Output(), "bestmove"), 0);
  engine.Write("stop\n");
  ASSERT_TRUE(engine.WaitForOutput("bestmove a1a8\n", 2000));
  engine.CloseInput();
  EXPECT_EQ(engine.WaitForExit(3000), 0);
}

TEST(UciTranscript, QuitDuringSearchEndsWithoutBestMove) {
  EngineProcess engine;
  ASSERT_TRUE(engine.Started());
  engine.Write("go infinite\n");
  engine.Collect(200);
  engine.Write("quit\n");
  EXPECT_EQ(engine.WaitForExit(3000), 0);
  // Unlike "stop" or the end of input, "quit" drops the answer.
  EXPECT_EQ(CountOf(engine.Output(), "bestmove"), 0);
}

TEST(UciTranscript, EndOfInputStopsAnUnlimitedSearch) {
  // A bare "go" has no limit, and RunTranscript closes the input right behind it, so only the end
  // of input can finish this search. It must still give its one "bestmove".
  TranscriptResult r = RunTranscript("go\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(CountOf(r.output, "bestmove"), 1);
}

TEST(UciTranscript, StopPositionGoInOneWrite) {
  // The lines behind "stop" are not lost to the stopping search.
  EngineProcess engine;
  ASSERT_TRUE(engine.Started());
  engine.Write("go infinite\n");
  engine.Collect(200);
  engine.Write("stop\nposition fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo depth 3\n");
  // a1a8 is not legal in the start position, so this text can only come from the second search.
  ASSERT_TRUE(engine.WaitForOutput("bestmove a1a8\n", 3000)) << engine.Output();
  engine.CloseInput();
  EXPECT_EQ(engine.WaitForExit(3000), 0);
  EXPECT_EQ(CountOf(engine.Output(), "bestmove"), 2);
}

TEST(UciTranscript, LimitsEndTheSearch) {
  // The input stays open: its end would stop the search before its limit.
  EngineProcess nodes;
  ASSERT_TRUE(nodes.Started());
  nodes.Write("go nodes 20000\n");
  ASSERT_TRUE(nodes.WaitForOutput("bestmove", 5000)) << nodes.Output();
  std::smatch m;
  // The match results point into the searched string, so it has to be a named variable that
  // outlives them.
  const std::string final = LastLine(nodes.Output(), "info");
  ASSERT_TRUE(std::regex_search(final, m, std::regex(" nodes ([0-9]+) "))) << nodes.Output();
  const long n = std::stol(m[1]);
  // The search may run past the 20000 nodes asked for: counts from 21696 to 25311 pass. 21696 is 6
  // x 3616, the first multiple of 3616 that is not below 20000.
  EXPECT_GE(n, 21696);
  EXPECT_LT(n, 21696 + 3616);

  EngineProcess engine;
  ASSERT_TRUE(engine.Started());
  engine.Write("go movetime 300\n");
  ASSERT_TRUE(engine.WaitForOutput("bestmove", 3000));
  const std::string last = LastLine(engine.Output(), "info");
  ASSERT_TRUE(std::regex_search(last, m, std::regex(" time ([0-9]+) "))) << last;
  EXPECT_GE(std::stol(m[1]), 300);
  engine.CloseInput();
  EXPECT_EQ(engine.WaitForExit(3000), 0);
}

// Each RunTranscript call starts a new process, so nothing carries over from the first search to
// the second. On the default single thread the last info line must then show the same node count.
TEST(UciTranscript, SameNodesAcrossRuns) {
  const std::string input = "position startpos moves e2e4 c7c5\ngo depth 9\n";
  std::string a = LastLine(RunTranscript(input).output, "info");
  std::string b = LastLine(RunTranscript(input).output, "info");
  std::smatch ma, mb;
  ASSERT_TRUE(std::regex_search(a, ma, std::regex(" nodes ([0-9]+) ")));
  ASSERT_TRUE(std::regex_search(b, mb, std::regex(" nodes ([0-9]+) ")));
  EXPECT_EQ(ma[1], mb[1]);
}

}  // namespace

// With EvalNetwork off the engine searches exactly as specified: the benchmark's positions at
// their depths, each after "ucinewgame", cost 4,684,514 nodes together. Anything of the
// network's search that reached the specified one would move the total.
TEST(UciTranscript, TheSpecifiedSearchKeepsItsNodeSignatureSlow) {
  std::ifstream list(std::string(TUVRIK_SOURCE_DIR) + "/bench/search_positions.txt");
  ASSERT_TRUE(list);
  std::string input = "setoption name EvalNetwork value false\n";
  int searches = 0;
  for (std::string line; std::getline(list, line);) {
    const size_t semi = line.find(';');
    // A usable line is "FEN;depth". Blank lines, '#' lines and lines without a semicolon are
    // skipped, and stoi below ignores text behind the depth number.
    if (line.empty() || line[0] == '#' || semi == std::string::npos) continue;
    input += "ucinewgame\nposition fen " + line.substr(0, semi) + "\ngo depth " +
             std::to_string(std::stoi(line.substr(semi + 1))) + "\n";
    ++searches;
  }
  // The expected total belongs to exactly these 11 positions, so a changed list fails here rather
  // than as a puzzling node count.
  ASSERT_EQ(searches, 11);
  EngineProcess engine;
  ASSERT_TRUE(engine.Started());
  ASSERT_TRUE(engine.Write(input));
  // The input is closed only after every "bestmove" has arrived, so its end cannot cut a search
  // short. The wait allows ten minutes for all of them.
  ASSERT_TRUE(WaitForCount(engine, "bestmove ", searches, 600000)) << engine.Output();
  engine.CloseInput();
  EXPECT_EQ(engine.WaitForExit(10000), 0);
  // Each search's last "info depth" line before its "bestmove" holds its nodes.
  uint64_t total = 0, last = 0;
  const std::regex nodes(" nodes ([0-9]+) ");
  std::istringstream out(engine.Output());
  for (std::string line; std::getline(out, line);) {
    std::smatch m;
    if (line.rfind("info depth ", 0) == 0 && std::regex_search(line, m, nodes)) last = std::stoull(m[1]);
    // `last` is overwritten by each deeper info line and added only here, so a search with lines
    // of 100, 400 and 900 nodes adds 900, not 1400.
    if (line.rfind("bestmove ", 0) == 0) total += last;
  }
  EXPECT_EQ(total, 4684514u);
}
