// The file tools and the benchmark through the built program: prompts answered over a pipe,
// together with the command and with the lines that follow them.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "transcript.h"

namespace {

std::string ReadData(const std::string& name) {
  std::ifstream in(std::string(TUVRIK_DATA_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A working directory holding copies of the tool fixtures, typed by their bare names.
class ToolsDir {
 public:
  ToolsDir() {
    for (const char* name : {"suite_tools.epd", "perft_tools.epd", "valsuite_tools.epd"})
      dir_.WriteFile(name, ReadData(name));
  }
  TranscriptResult Run(const std::string& input, int timeoutMs = 30000) {
    EngineOptions options;
    options.workDir = dir_.Path();
    return RunTranscript(input, options, false, timeoutMs);
  }

 private:
  TempDir dir_;
};

const char* const kFilePrompt = "Perft EPD filename (.epd is optional) or <ENTER> to abort: ";
const char* const kShortLine = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - ;D1 48 ;D2 2039";
const char* const kSwappedLine = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - ;D2 191 ;D1 14 ;D3 2812";

TEST(ToolsTranscript, PerftSuiteWithRetryAndMessages) {
  ToolsDir dir;
  // A missing name asks again; the name in capitals still finds the file.
  TranscriptResult r = dir.Run("perftsuite\nnosuchfile\nPERFT_TOOLS\n3\n\n");
  EXPECT_EQ(r.exitCode, 0);
  const std::string& out = r.output;
  EXPECT_EQ(out.rfind(std::string("\r\n") + kFilePrompt + "\r\nError: file \"nosuchfile.epd\" not found.\r\n\r\n" +
                          kFilePrompt + "Max Depth (1-128), <ENTER> to abort: ",
                      0),
            0u)
      << out;
  EXPECT_NE(out.find("PERFect! \xE2\x94\x82\n1 positions analyzed, 1 counted exactly.\n"), std::string::npos) << out;
  EXPECT_NE(out.find(std::string("Bad entry error: ") + kShortLine + " - Aborting\n"), std::string::npos) << out;
  EXPECT_NE(out.find(std::string("Illegal depth <2>, 1 expected in: ") + kSwappedLine + " - Aborting\n"),
            std::string::npos)
      << out;
  // The empty answer went on to the last position; the end of input then finished the run.
  const std::string tail = "3 positions analyzed, 1 counted exactly.\nPress <Enter> (Q to finish)\n";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  EXPECT_EQ(CountOf(out, "*WRONG!*"), 4);
  EXPECT_EQ(out.find('\xB3'), std::string::npos);
}

TEST(ToolsTranscript, AnswersAndTheNextCommandSentTogether) {
  ToolsDir dir;
  // "q" ends the perft suite after the first wrong position, and "fen" is still run after it.
  TranscriptResult r = dir.Run("pe\nperft_tools.epd\n3\nq\nfen\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(CountOf(r.output, "positions analyzed"), 2) << r.output;
  EXPECT_NE(r.output.find("Press <Enter> (Q to finish)\nFEN of current position: r3k2r/p1ppqpb1/"), std::string::npos)
      << r.output;

  // The evaluation suite: an empty answer shows the next position (the blank line skipped),
  // "Q" ends it.
  r = dir.Run("valsuite\nvalsuite_tools\n\nQ\nfen\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(CountOf(r.output, "Press <Enter> (Q to finish)\n"), 2) << r.output;
  EXPECT_EQ(CountOf(r.output, "Static Eval "), 2) << r.output;
  EXPECT_NE(r.output.find("FEN of current position: r3k2r/p1ppqpb1/"), std::string::npos) << r.output;
}

TEST(ToolsTranscript, TestSuiteTwoPositions) {
  ToolsDir dir;
  TranscriptResult r = dir.Run("testsuite\nsuite_tools\n1\n");
  EXPECT_EQ(r.exitCode, 0);
  const std::string& out = r.output;
  EXPECT_NE(out.find("Seconds per position (1-3600), <ENTER> to abort: TestSuite position #1: bm Ra8#; id \"back "
                     "rank mate\";\r\n6k1/5ppp/8/8/8/8/8/R5K1 w - -\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("bestmove a1a8\n\r\nSolved: 1/1 Nodes: "), std::string::npos) << out;
  EXPECT_NE(out.find("Warning: Qh5xf7 is not a valid solution\n"), std::string::npos) << out;
  EXPECT_NE(out.find("bestmove h5f7\n\r\nSolved: 2/2 Nodes: "), std::string::npos) << out;
  const std::string summary =
      "Tests solved by time\n0 Secs 2\n1 Secs 0\n2 Secs 0\n3 Secs 0\n4 Secs 0\n5 Secs 0\n6 Secs 0\n7 Secs 0\n"
      "8 Secs 0\n9 Secs 0\n10 Secs 0\n>10 Secs 0\n";
  ASSERT_GE(out.size(), summary.size());
  EXPECT_EQ(out.substr(out.size() - summary.size()), summary);
}

TEST(ToolsTranscript, EndOfInputAtEveryPrompt) {
  struct Case {
    const char* input;
    const char* lastPrompt;  // the output ends with it
    int prompts;             // prompts written in all: none is repeated once input has ended
  };
  const Case cases[] = {
      {"testsuite\n", "Test Suite EPD filename (.epd is optional) or <ENTER> to abort: ", 1},
      {"t\nsuite_tools\n", "Seconds per position (1-3600), <ENTER> to abort: ", 2},
      {"t\nsuite_tools\n0\n3601\nabc\n", "Seconds per position (1-3600), <ENTER> to abort: ", 5},
      {"pe\nperft_tools\n", "Max Depth (1-128), <ENTER> to abort: ", 2},
      {"pe\nperft_tools\n0\n129\nx\n", "Max Depth (1-128), <ENTER> to abort: ", 5},
      {"v\n", "Evaluation Suite EPD filename (.epd is optional) or <ENTER> to abort: ", 1},
      {"v\nvalsuite_tools\n", "Press <Enter> (Q to finish)\n", 2},
  };
  ToolsDir dir;
  for (const auto& c : cases) {
    TranscriptResult r = dir.Run(c.input, 10000);
    EXPECT_EQ(r.exitCode, 0) << c.input;
    const std::string last = c.lastPrompt;
    ASSERT_GE(r.output.size(), last.size()) << c.input;
    EXPECT_EQ(r.output.substr(r.output.size() - last.size()), last) << c.input;
    EXPECT_EQ(CountOf(r.output, "abort: ") + CountOf(r.output, "Press <Enter>"), c.prompts) << c.input << r.output;
  }
}

TEST(ToolsTranscript, QuitDuringTheBenchmarkEndsAtOnce) {
  TranscriptResult r = RunTranscript("bench\nquit\n", {}, false, 20000);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output.find("bestmove"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("BENCHMARK RESULTS"), std::string::npos);
}

// The five searches run to their full depths; the moves they find are reported, not checked.
TEST(ToolsTranscriptSlow, BenchmarkShape) {
  TranscriptResult r = RunTranscript("bench\n", {}, false, 30 * 60 * 1000);
  EXPECT_EQ(r.exitCode, 0);
  const std::string& out = r.output;
  EXPECT_EQ(out.rfind("\r\ninfo depth ", 0), 0u) << out.substr(0, 200);
  EXPECT_EQ(CountOf(out, "bestmove "), 5);
  const size_t results = out.find("\r\nBENCHMARK RESULTS");
  ASSERT_NE(results, std::string::npos) << out;
  const size_t lastBest = out.rfind("\nbestmove ", results);
  ASSERT_NE(lastBest, std::string::npos);
  EXPECT_EQ(out.find('\n', lastBest + 1), results - 1) << "an empty line between the searches and the results";
  const std::string block = out.substr(results);
  const std::regex shape(
      "\r\nBENCHMARK RESULTS\r\n# time move expected result\n"
      "1 [0-9hm.]+ [a-h1-8QRBN]+ b7e4 (CORRECT|\\*WRONG\\*)\n"
      "2 [0-9hm.]+ [a-h1-8QRBN]+ g1f1 (CORRECT|\\*WRONG\\*)\n"
      "3 [0-9hm.]+ [a-h1-8QRBN]+ d8c7 (CORRECT|\\*WRONG\\*)\n"
      "4 [0-9hm.]+ [a-h1-8QRBN]+ h2c7 (CORRECT|\\*WRONG\\*)\n"
      "5 [0-9hm.]+ [a-h1-8QRBN]+ f5f6 (CORRECT|\\*WRONG\\*)\n"
      " [0-9hm.]+   [0-5]/5\n");
  EXPECT_TRUE(std::regex_match(block, shape)) << block;
  // The total line counts the rows marked correct.
  EXPECT_NE(block.find("   " + std::to_string(CountOf(block, " CORRECT\n")) + "/5\n"), std::string::npos) << block;
  std::printf("%s", block.c_str());
}

}  // namespace
