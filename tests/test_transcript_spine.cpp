#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <regex>
#include <string>
#include <sys/stat.h>

#include "transcript.h"

TEST(SpineTranscript, PipeStartIsSilent) {
  TranscriptResult r = RunTranscript("isready\n");
  EXPECT_EQ(r.output, "readyok\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.errors, "");
}

TEST(SpineTranscript, QuitLinesEndTheProgram) {
  struct Case {
    const char* input;
    const char* output;
    bool quits;
  };
  const Case cases[] = {
      {"QUIT\nisready\n", "", true},
      {" q \nisready\n", "", true},
      {"Quit\r\nisready\r\n", "", true},
      {"isready\nq\nisready\n", "readyok\n", true},
      {"quit please\nisready\n", "readyok\n", false},
      {"\n\n   \nisready\r\nisready\r\n", "readyok\nreadyok\n", false},
  };
  for (const Case& c : cases) {
    // Input stays open: only a quit line may end the program.
    EngineProcess engine;
    ASSERT_TRUE(engine.Started());
    engine.Write(c.input);
    std::string expected = c.output;
    if (!c.quits) {
      // Still running: it answers one more line, and ends only at the end of input.
      engine.Write("isready\n");
      expected += "readyok\n";
      EXPECT_TRUE(engine.WaitForOutput(expected, 3000)) << c.input;
      engine.CloseInput();
    }
    EXPECT_EQ(engine.WaitForExit(3000), 0) << c.input;
    EXPECT_EQ(engine.Output(), expected) << c.input;
  }
}

TEST(SpineTranscript, SettingsMessagesComeFirst) {
  TempDir dir;
  dir.WriteFile("Tuvrik.ini", "# comment\nMOVE_OVERHEAD\r\nhash_size = 16\nHASH_SIZE =\n");
  EngineOptions options;
  options.workDir = dir.Path();
  TranscriptResult r = RunTranscript("isready\n", options);
  EXPECT_EQ(r.output,
            "Illegal ini null value for setting MOVE_OVERHEAD\n"
            "Illegal ini null value for setting HASH_SIZE\n"
            "readyok\n");
  EXPECT_EQ(r.exitCode, 0);
}

TEST(SpineTranscript, SettingsFileThatIsADirectory) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir.Path() + "/Tuvrik.ini").c_str(), 0755), 0);
  EngineOptions options;
  options.workDir = dir.Path();
  TranscriptResult r = RunTranscript("isready\n", options);
  EXPECT_EQ(r.output, "readyok\n");
  EXPECT_EQ(r.exitCode, 0);
}

TEST(SpineTranscript, EndOfInputRunsTheLastLine) {
  TranscriptResult r = RunTranscript("isready\nisready");
  EXPECT_EQ(r.output, "readyok\nreadyok\n");
  EXPECT_EQ(r.exitCode, 0);

  r = RunTranscript("");
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.exitCode, 0);
}

TEST(SpineTranscript, LineRunsOnlyOnceComplete) {
  EngineProcess engine;
  ASSERT_TRUE(engine.Started());
  engine.Write("isready");
  engine.Collect(300);
  EXPECT_EQ(engine.Output(), "");
  engine.Write("\n");
  EXPECT_TRUE(engine.WaitForOutput("readyok\n", 3000));
  // A long line made of many partial writes still arrives whole (and does nothing).
  engine.Write("position " + std::string(200000, 'x'));
  engine.Write("\nisready\n");
  EXPECT_TRUE(engine.WaitForOutput("readyok\nreadyok\n", 3000));
  engine.Write("quit\n");
  EXPECT_EQ(engine.WaitForExit(3000), 0);
  EXPECT_EQ(engine.Output(), "readyok\nreadyok\n");
}

TEST(SpineTranscript, IdleEngineSleeps) {
  EngineProcess engine;
  ASSERT_TRUE(engine.Started());
  engine.Write("isready\n");
  ASSERT_TRUE(engine.WaitForOutput("readyok\n", 3000));
  auto cpuTicks = [&] { return ProcessCpuTicks(engine.Pid()); };
  // Its first idle moments go to making the big tables resident (a fraction of a second at
  // most); after that an idle engine must sleep.
  engine.Collect(2000);
  std::ifstream status("/proc/" + std::to_string(engine.Pid()) + "/status");
  long long rssKb = 0;
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) rssKb = std::stoll(line.substr(6));
  EXPECT_GE(rssKb, (128 + 8) * 1024) << "the transposition and pawn tables are resident";
  long long before = cpuTicks();
  engine.Collect(500);
  long long used = cpuTicks() - before;
  // A loop that spins would burn about 50 ticks in this half second.
  EXPECT_LE(used, 5);
  engine.CloseInput();
  EXPECT_EQ(engine.WaitForExit(3000), 0);
}

TEST(SpineTranscript, ArgumentsAreInputLines) {
  EngineOptions options;
  options.args = {"isready", "  isready  "};
  // Standard input stays open: the program ends after its arguments, not at end of input.
  TranscriptResult r = RunTranscript("", options, /*keepInputOpen=*/true, 3000);
  EXPECT_EQ(r.output, "readyok\nreadyok\n");
  EXPECT_EQ(r.exitCode, 0);

  options.args = {"isready", "QUIT", "isready"};
  r = RunTranscript("", options, true, 3000);
  EXPECT_EQ(r.output, "readyok\n");
  EXPECT_EQ(r.exitCode, 0);

  TempDir dir;
  dir.WriteFile("Tuvrik.ini", "MOVE_OVERHEAD\n");
  options.args = {"isready"};
  options.workDir = dir.Path();
  r = RunTranscript("", options, true, 3000);
  EXPECT_EQ(r.output, "Illegal ini null value for setting MOVE_OVERHEAD\nreadyok\n");
}

TEST(SpineTranscript, TerminalGreeting) {
  EngineOptions options;
  options.terminalInput = true;
  EngineProcess engine(options);
  ASSERT_TRUE(engine.Started());
  engine.Write("isready\n");
  ASSERT_TRUE(engine.WaitForOutput("readyok\n", 3000));
  EXPECT_TRUE(std::regex_match(
      engine.Output(),
      std::regex("\xE2\x99\x94 Tuvrik dev_20261104a compiled at \\d{8} \\d{6}\r\n\r\n"
                 "Type \\? or HELP to get a list of commands\r\n\r\n"
                 "readyok\n")))
      << engine.Output();
  // Hanging up the terminal is the end of input.
  engine.CloseInput();
  EXPECT_EQ(engine.WaitForExit(3000), 0);
}
