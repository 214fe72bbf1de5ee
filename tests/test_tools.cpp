// The file tools run in-process: prompts, perft suite, test suite, evaluation suite and the
// benchmark's result block, each on an engine of the test's own. Answers to the prompts come
// from a script instead of standard input.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "board/notation.h"
#include "board/position.h"
#include "console/engine.h"
#include "core/settings.h"
#include "core/timer.h"
#include "search/limits.h"
#include "search/report.h"
#include "test_support.h"
#include "tools/bench.h"
#include "tools/format.h"
#include "tools/perftsuite.h"
#include "tools/prompts.h"
#include "tools/testsuite.h"
#include "transcript.h"

namespace {

// An engine of the test's own whose tools read their answers from a script: once it runs out,
// input has ended. Its searches see no input at all.
class ScriptedEngine {
 public:
  explicit ScriptedEngine(std::vector<std::string> answers) : script_(answers.begin(), answers.end()) {
    InitEngineTablesOnce();
    engine.readAnswer = [this](std::string& line) {
      if (script_.empty()) return false;
      line = script_.front();
      script_.pop_front();
      return true;
    };
  }
  size_t Left() const { return script_.size(); }
  // The tools' view of the engine; `record` draws no board but keeps the FEN of each one shown.
  ToolConsole Console(bool record = true) {
    return {engine.out, engine.readAnswer, [this](const std::string& fen) { engine.SetBoard(fen, true); },
            record ? std::function<void()>([this] { shown.push_back(PositionToFen(engine.Pos())); })
                   : std::function<void()>()};
  }

  TestEngine engine;
  std::vector<std::string> shown;  // FENs the tools showed, in order

 private:
  std::deque<std::string> script_;
};

const std::string kData = TUVRIK_DATA_DIR;

// How many depths the search lines of `text` show.
size_t ReportedDepths(const std::string& text) {
  const std::regex info("info depth ([0-9]+)");
  std::set<int> depths;
  for (std::sregex_iterator it(text.begin(), text.end(), info), end; it != end; ++it) depths.insert(std::stoi((*it)[1]));
  return depths.size();
}

TEST(Prompts, FileNameInAnyLetterCase) {
  TempDir dir;
  dir.WriteFile("suite1.epd", "x\n");
  dir.WriteFile("MIXED.Epd", "x\n");
  dir.WriteFile("PLAIN.EPD", "x\n");
  const std::string d = dir.Path() + "/";
  struct Case {
    const char* typed;
    const char* found;  // file name inside the directory
  };
  const Case cases[] = {
      {"suite1", "suite1.epd"},   {"suite1.epd", "suite1.epd"}, {"SUITE1.EPD", "suite1.epd"},
      {"Suite1.ePd", "suite1.epd"}, {"mixed", "MIXED.Epd"},     {"plain", "PLAIN.EPD"},
  };
  for (const auto& c : cases) {
    ScriptedEngine in({d + c.typed});
    const std::string found = AskFileName(in.Console(), "Test Suite EPD filename", "epd");
    const std::string text = in.engine.TakeOutput();
    EXPECT_EQ(found, d + c.found) << c.typed;
    EXPECT_EQ(text, "\r\nTest Suite EPD filename (.epd is optional) or <ENTER> to abort: ") << c.typed;
  }
}

TEST(Prompts, FileNameNotFoundAsksAgain) {
  TempDir dir;
  dir.WriteFile("suite1.epd", "x\n");
  dir.WriteFile("folder.epd.epd", "x\n");
  std::filesystem::create_directory(dir.Path() + "/folder.epd");
  const std::string d = dir.Path() + "/";
  const std::string prompt = "\r\nPerft EPD filename (.epd is optional) or <ENTER> to abort: ";
  {
    // A directory is no file; the next answer is tried as it stands.
    ScriptedEngine in({d + "nosuchfile", d + "folder.epd", d + "suite1"});
    const std::string found = AskFileName(in.Console(), "Perft EPD filename", "epd");
    const std::string text = in.engine.TakeOutput();
    EXPECT_EQ(found, d + "suite1.epd");
    EXPECT_EQ(text, prompt + "\r\nError: file \"" + d + "nosuchfile.epd\" not found.\r\n" + prompt +
                              "\r\nError: file \"" + d + "folder.epd\" not found.\r\n" + prompt);
  }
  // An empty answer and the end of input both abort, after a single prompt.
  for (const std::vector<std::string>& answers : {std::vector<std::string>{""}, std::vector<std::string>{}}) {
    ScriptedEngine in(answers);
    const std::string found = AskFileName(in.Console(), "Perft EPD filename", "epd");
    const std::string text = in.engine.TakeOutput();
    EXPECT_EQ(found, "");
    EXPECT_EQ(text, prompt);
  }
}

TEST(Prompts, AskLineSaysWhenInputEnded) {
  ScriptedEngine in({"  Q  "});
  std::string first, second = "x";
  const bool got1 = AskLine(in.Console(), "Press <Enter> (Q to finish)", first);
  const bool got2 = AskLine(in.Console(), "Press <Enter> (Q to finish)", second);
  const std::string text = in.engine.TakeOutput();
  EXPECT_TRUE(got1);
  EXPECT_EQ(first, "Q");
  EXPECT_FALSE(got2);
  EXPECT_EQ(second, "");
  EXPECT_EQ(text, "Press <Enter> (Q to finish)\nPress <Enter> (Q to finish)\n");
}

// The rows of a perft-suite run, keyed by what they end with.
const std::regex kRow(
    "\xE2\x94\x82 +[0-9]+ \xE2\x94\x82 +[0-9,]+ \xE2\x94\x82 +[0-9m.h]+ \xE2\x94\x82 +[0-9.kMo-]+ \xE2\x94\x82 "
    "+[0-9,]+ \xE2\x94\x82 (PERFect!|\\*WRONG!\\*) \xE2\x94\x82\n");

TEST(PerftSuiteCommand, CountsComparesAndReportsBadFields) {
  const std::string file = kData + "/perft_tools.epd";
  const std::string short_line = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - ;D1 48 ;D2 2039";
  const std::string swapped = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - ;D2 191 ;D1 14 ;D3 2812";
  // Bad depths first; an empty answer after the wrong position goes on, the end of input stops.
  ScriptedEngine in({file, "0", "129", "x", "3", ""});
  PerftSuiteCommand(in.engine.Pos(), in.Console());
  const std::string text = in.engine.TakeOutput();

  EXPECT_EQ(CountOf(text, "Max Depth (1-128), <ENTER> to abort: "), 4);
  const std::string sep = "\xE2\x94\x82";
  EXPECT_NE(text.find(sep + "     3 " + sep + "          8,902 " + sep), std::string::npos) << text;
  EXPECT_NE(text.find(sep + "          8,902 " + sep + " PERFect! " + sep + "\n1 positions analyzed, 1 counted exactly.\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Bad entry error: " + short_line + " - Aborting\n"), std::string::npos) << text;
  // Kiwipete depth 3 against the missing count.
  EXPECT_NE(text.find(sep + "         97,862 " + sep), std::string::npos) << text;
  EXPECT_NE(text.find(sep + "              0 " + sep + " *WRONG!* " + sep +
                      "\n2 positions analyzed, 1 counted exactly.\nPress <Enter> (Q to finish)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Illegal depth <2>, 1 expected in: " + swapped + " - Aborting\n"), std::string::npos) << text;
  EXPECT_NE(text.find("3 positions analyzed, 1 counted exactly.\nPress <Enter> (Q to finish)\n"), std::string::npos);
  // The blank line is skipped, not counted again as the previous position.
  EXPECT_EQ(CountOf(text, "positions analyzed"), 3);
  EXPECT_EQ(CountOf(text, "PERFect!"), 5);
  EXPECT_EQ(CountOf(text, "*WRONG!*"), 4);
  int rows = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), kRow), end; it != end; ++it) ++rows;
  EXPECT_EQ(rows, 9);
  EXPECT_EQ(in.shown.size(), 3u);
  EXPECT_EQ(in.Left(), 0u);
}

TEST(PerftSuiteCommand, FieldChecksAndTheFinishingAnswer) {
  TempDir dir;
  const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
  dir.WriteFile("fields.epd", start + " ;D1 x\n" + start + " ;d1 20\n" + start + " ;D1 21\n" + start + " ;D1 20\n");
  struct Case {
    const char* answer;
    int positions;  // analyzed before the run ended
  };
  const Case cases[] = {{"q", 1}, {"Q", 1}, {"QUIT", 4}, {"", 4}, {"x", 4}};
  for (const auto& c : cases) {
    // The answer given after the first position stays in force until another is given.
    ScriptedEngine in({dir.Path() + "/fields", "1", c.answer, ""});
    PerftSuiteCommand(in.engine.Pos(), in.Console(false));
    const std::string text = in.engine.TakeOutput();
    EXPECT_NE(text.find("Illegal number of positions in: " + start + " ;D1 x - Aborting\n"), std::string::npos);
    EXPECT_NE(text.find(std::to_string(c.positions) + " positions analyzed"), std::string::npos) << c.answer;
    EXPECT_EQ(text.find(std::to_string(c.positions + 1) + " positions analyzed"), std::string::npos) << c.answer;
    if (c.positions == 4) {
      // "d1" is read like "D1"; the wrong count asks again.
      EXPECT_NE(text.find("2 positions analyzed, 1 counted exactly."), std::string::npos) << text;
      EXPECT_NE(text.find("4 positions analyzed, 2 counted exactly."), std::string::npos) << text;
      EXPECT_EQ(CountOf(text, "Press <Enter> (Q to finish)"), 2);
    }
  }
  // An empty depth answer ends the command before anything is counted.
  ScriptedEngine in({dir.Path() + "/fields", ""});
  PerftSuiteCommand(in.engine.Pos(), in.Console(false));
  EXPECT_EQ(in.engine.TakeOutput().find("positions analyzed"), std::string::npos);
}

TEST(TestSuite, SolutionWords) {
  InitEngineTablesOnce();
  TestEngine e;
  ASSERT_TRUE(e.SetBoard("r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq -", true));
  const Position& pos = e.Pos();
  struct Case {
    const char* words;
    std::vector<const char*> moves;  // coordinates
    const char* output;
  };
  const Case cases[] = {
      {"Nb5", {"d4b5"}, ""},
      {"Nb5 Nxc6", {"d4b5", "d4c6"}, ""},
      {"d4b5 Nf5 Zz9 nb5", {"d4b5", "d4f5"}, "Warning: Zz9 is not a valid solution\nWarning: nb5 is not a valid solution\n"},
      // More words than any fixed list would hold.
      {"a3 a4 b3 b4 f3 f4 g3 g4 h3 h4 Nb3 Nb5 Nc2 Nf3 Nf5", {"a2a3", "a2a4", "b2b3", "b2b4", "f2f3", "f2f4", "g2g3", "g2g4",
                                                            "h2h3", "h2h4", "d4b3", "d4b5", "d4c2", "d4f3", "d4f5"}, ""},
  };
  for (const auto& c : cases) {
    const std::vector<Move> found = ParseSolutions(pos, false, e.out, c.words);
    const std::string text = e.TakeOutput();
    std::vector<std::string> texts;
    for (Move m : found) texts.push_back(MoveToText(pos, m, false));
    EXPECT_EQ(texts, std::vector<std::string>(c.moves.begin(), c.moves.end())) << c.words;
    EXPECT_EQ(text, c.output) << c.words;
  }
}

TEST(TestSuite, SolutionCheckCountsEachDepthOnce) {
  const int savedIterations = TESTSUITE_ITERATIONS;
  const Move solution = 0x1234, other = 0x0567;
  struct Report {
    int depth;
    Move move;
    int counter;
    bool stop;
  };
  const std::vector<Report> reports = {
      {1, solution, 1, false}, {1, solution, 1, false},  // the same depth again: not counted
      {2, other, 0, false},    {3, solution, 1, false}, {4, solution, 2, false},
      {4, other, 2, false},    {5, solution, 3, true},
  };
  TESTSUITE_ITERATIONS = 3;
  SolutionList solutions{{other + 1, solution}, 0, 0};
  for (size_t i = 0; i < reports.size(); ++i) {
    const bool stop = CheckSolution(solutions, reports[i].depth, reports[i].move);
    EXPECT_EQ(solutions.counter, reports[i].counter) << "report " << i;
    EXPECT_EQ(stop, reports[i].stop) << "report " << i;
  }
  TESTSUITE_ITERATIONS = 1;
  solutions = SolutionList{{solution}, 0, 0};
  EXPECT_TRUE(CheckSolution(solutions, 1, solution));
  TESTSUITE_ITERATIONS = savedIterations;
}

TEST(TestSuite, SolvesSkipsAndSummarises) {
  TempDir dir;
  const std::string wrong = "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Kf1; id \"not the mate\";";
  dir.WriteFile("mixed.epd",
                "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#; id \"mate\";\r\n"
                "\r\n"
                "6k1/5ppp/8/8/8/8/8/R5K1 w - - id \"plain\";\n"
                "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Zz9;\n" +
                    wrong + "\n");
  ScriptedEngine in({dir.Path() + "/mixed", "0", "3601", "abc", "1"});
  TestSuiteCommand(in.engine.MainWorker(), in.Console(), [&in] { in.engine.NewGame(); });
  const std::string text = in.engine.TakeOutput();

  EXPECT_EQ(CountOf(text, "Seconds per position (1-3600), <ENTER> to abort: "), 4);
  EXPECT_NE(text.find("TestSuite position #1: bm Ra8#; id \"mate\";\r\n6k1/5ppp/8/8/8/8/8/R5K1 w - -\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("bestmove a1a8\n\r\nSolved: 1/1 Nodes: "), std::string::npos) << text;
  // The blank line and the line without "bm" are skipped, as is a line whose only word is no move.
  EXPECT_NE(text.find("TestSuite position #2: \r\n\nNo valid solutions, position skipped\n"), std::string::npos);
  EXPECT_NE(text.find("TestSuite position #3: 6k1/5ppp/8/8/8/8/8/R5K1 w - - id \"plain\";\r\n\n"
                      "No valid solutions, position skipped\n"),
            std::string::npos);
  EXPECT_NE(text.find("Warning: Zz9 is not a valid solution\nNo valid solutions, position skipped\n"), std::string::npos);
  EXPECT_EQ(CountOf(text, "bestmove "), 2);
  EXPECT_NE(text.find("\r\nNOT SOLVED!\nSolved: 1/5 Nodes: "), std::string::npos) << text;
  const std::string summary = "Tests solved by time\n0 Secs 1\n1 Secs 0\n2 Secs 0\n3 Secs 0\n4 Secs 0\n5 Secs 0\n"
                              "6 Secs 0\n7 Secs 0\n8 Secs 0\n9 Secs 0\n10 Secs 0\n>10 Secs 0\n"
                              "Failed tests\n" + wrong.substr(0, 74) + "\n";
  EXPECT_EQ(text.substr(text.size() - std::min(text.size(), summary.size())), summary) << text;
  // Boards of the positions searched or checked for solutions only.
  EXPECT_EQ(in.shown.size(), 3u);
  EXPECT_FALSE(in.engine.shared.limits.testSuiteMode);
}

TEST(TestSuite, StopsOnceTheSolutionHeld) {
  TempDir dir;
  // The queen hangs to the knight: every depth finds Nxh4.
  dir.WriteFile("queen.epd", "rnb1kbnr/pppp1ppp/8/4p3/4P2q/5N2/PPPP1PPP/RNBQKB1R w KQkq - bm Nxh4;\n");
  const int savedIterations = TESTSUITE_ITERATIONS;
  TESTSUITE_ITERATIONS = 2;
  ScriptedEngine in({dir.Path() + "/queen", "60"});
  TestSuiteCommand(in.engine.MainWorker(), in.Console(false), [&in] { in.engine.NewGame(); });
  const std::string text = in.engine.TakeOutput();
  TESTSUITE_ITERATIONS = savedIterations;
  // Stopped at the second counted depth (the first two it showed), long before the minute was up.
  EXPECT_EQ(ReportedDepths(text), 2u) << text;
  EXPECT_NE(text.find("bestmove f3h4\n\r\nSolved: 1/1 Nodes: "), std::string::npos) << text;
  EXPECT_EQ(CountOf(text, "Secs 1\n"), 1) << text;
}

TEST(ValSuite, ShowsEachPositionUntilQ) {
  const std::string file = kData + "/valsuite_tools.epd";
  struct Case {
    std::vector<std::string> answers;  // after the file name
    size_t boards;
  };
  // The blank second line is skipped; "Q" and the end of input end the tool.
  const Case cases[] = {{{"", "Q"}, 2}, {{"x", "", ""}, 3}, {{}, 1}, {{"q", ""}, 1}};
  for (const auto& c : cases) {
    std::vector<std::string> answers = {file};
    answers.insert(answers.end(), c.answers.begin(), c.answers.end());
    ScriptedEngine in(answers);
    ValSuiteCommand(in.Console());
    const std::string text = in.engine.TakeOutput();
    ASSERT_EQ(in.shown.size(), c.boards);
    EXPECT_EQ(CountOf(text, "Press <Enter> (Q to finish)\n"), static_cast<int>(c.boards));
    EXPECT_EQ(in.shown[0].substr(0, 50), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq");
  }
  ScriptedEngine in({file, "", "q"});
  ValSuiteCommand(in.Console());
  ASSERT_EQ(in.shown.size(), 2u);
  EXPECT_EQ(in.shown[1].substr(0, 20), "r3k2r/p1ppqpb1/bn2pn");
}

// The dispatcher's stand-in records the lines and "finds" the expected moves, but for the
// second position another one; the block comes on the engine's output.
TEST(Bench, CommandsAndResultBlock) {
  InitEngineTablesOnce();
  TestEngine e;
  std::vector<std::string> benchLines;
  BenchCommand(e.pool, [&](const std::string& line) {
    benchLines.push_back(line);
    if (line.rfind("go depth ", 0) != 0) return;
    e.shared.clock.Start();  // the search's stopwatch, as a search would
    const Move found[5] = {MakeMoveWord(B7, E4), MakeMoveWord(G1, G2), MakeMoveWord(D8, C7),
                           MakeMoveWord(H2, C7), MakeMoveWord(F5, F6)};
    e.MainWorker().bestMove = found[benchLines.size() / 3 - 1];
  });
  const std::string text = e.TakeOutput();
  ASSERT_EQ(benchLines.size(), 15u);
  EXPECT_EQ(benchLines[0], "ucinewgame");
  EXPECT_EQ(benchLines[1], "position fen 1r1q2k1/pBp3p1/4p2B/4br2/3n2Q1/6P1/P4P1P/R4RK1 w - -");
  const char* depths[] = {"go depth 30", "go depth 60", "go depth 23", "go depth 25", "go depth 22"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(benchLines[3 * i + 2], depths[i]);
  EXPECT_EQ(benchLines[13], "position fen r7/6R1/8/2K2P2/5kb1/8/7p/7R w - -");
  const std::regex block(
      "\r\n\r\nBENCHMARK RESULTS\r\n# time move expected result\n"
      "1 0\\.00[0-9] b7e4 b7e4 CORRECT\n"
      "2 0\\.00[0-9] g1g2 g1f1 \\*WRONG\\*\n"
      "3 0\\.00[0-9] d8c7 d8c7 CORRECT\n"
      "4 0\\.00[0-9] h2c7 h2c7 CORRECT\n"
      "5 0\\.00[0-9] f5f6 f5f6 CORRECT\n"
      " 0\\.0[0-9][0-9]   4/5\n");
  EXPECT_TRUE(std::regex_match(text, block)) << text;
}

}  // namespace
