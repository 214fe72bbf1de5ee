// The engine through its pipe under input no front end should send: huge and empty lines,
// binary bytes, endless move lists, absurd parameters and options, commands in the middle of
// every kind of search, input that ends mid-line. It must answer, stay responsive and end
// with exit code 0 on "quit".
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "transcript.h"

namespace {

// Generous bounds: these tests check that answers come at all, not how fast (the referee
// prints the figures). A hang shows up as a timeout, never as a stuck test run.
constexpr int kAnswerMs = 2000;
constexpr int kLongLineMs = 10000;

// Every "bestmove" line carries a move in coordinates (or "(none)").
bool BestMovesWellFormed(const std::string& out) {
  static const std::regex line("bestmove ([a-h][1-8][a-h][1-8][qrbn]?|\\(none\\))");
  for (size_t p = out.find("bestmove"); p != std::string::npos; p = out.find("bestmove", p + 1)) {
    const size_t end = out.find('\n', p);
    if (end == std::string::npos || !std::regex_match(out.substr(p, end - p), line)) return false;
  }
  return true;
}

// After the abuse: the engine still answers and still plays.
const char* const kStillAlive = "isready\nposition startpos\ngo depth 1\nquit\n";

void ExpectStillAlive(const TranscriptResult& r, const std::string& what) {
  EXPECT_EQ(r.exitCode, 0) << what;
  EXPECT_EQ(CountOf(r.output, "readyok\n"), 1) << what;
  EXPECT_EQ(CountOf(r.output, "bestmove "), 1) << what;
  EXPECT_TRUE(BestMovesWellFormed(r.output)) << what;
}

std::string Repeat(const std::string& s, size_t bytes) {
  std::string out;
  out.reserve(bytes + s.size());
  while (out.size() < bytes) out += s;
  return out;
}

constexpr size_t kMegabyte = size_t(1) << 20;

TEST(AbuseTranscript, MegabyteLines) {
  struct Case {
    const char* what;
    std::string line;
  };
  const Case cases[] = {
      {"one word", std::string(kMegabyte, 'x')},
      {"FEN", "position fen " + Repeat("rnbqkbnr/", kMegabyte) + " moves e2e4"},
      {"move list", "position startpos moves e2e4 " + Repeat("e7e5 ", kMegabyte)},
      {"go parameters", "go " + Repeat("wtime 100 btime 100 ", kMegabyte)},
      {"go words", "go wtime 100 " + Repeat("x ", kMegabyte)},
      {"search moves", "go depth 3 searchmoves " + Repeat("e2e4 x ", kMegabyte)},
      {"option", "setoption name " + Repeat("Hash", kMegabyte) + " value 64"},
      {"blanks", "isready" + std::string(kMegabyte, ' ')},
  };
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    TranscriptResult r = RunTranscript(c.line + "\n" + kStillAlive, {}, false, kLongLineMs);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.exitCode, 0) << c.what << " (" << ms << " ms)";
    EXPECT_GE(CountOf(r.output, "readyok\n"), 1) << c.what;
    EXPECT_GE(CountOf(r.output, "bestmove "), 1) << c.what;
    EXPECT_TRUE(BestMovesWellFormed(r.output)) << c.what;
  }
}

TEST(AbuseTranscript, HundredThousandEmptyLines) {
  const char* const ends[] = {"\n", "\r\n", "\r", " \t \n", "\n\r"};
  for (const char* end : ends) {
    std::string input;
    for (int i = 0; i < 100000; ++i) input += end;
    TranscriptResult r = RunTranscript(input + kStillAlive);
    ExpectStillAlive(r, "empty lines ended by " + testing::PrintToString(std::string(end)));
  }
}

TEST(AbuseTranscript, BinaryGarbageAndNulBytes) {
  // Bytes that can never spell a command word: control bytes (line ends among them) and the
  // upper half, from a fixed generator so a failure repeats.
  std::string garbage;
  uint32_t x = 12345;
  while (garbage.size() < 256 * 1024) {
    x = x * 1103515245u + 12345u;
    const unsigned char b = static_cast<unsigned char>(x >> 16);
    garbage += static_cast<char>(b < 128 ? b % 32 : b);
  }
  ExpectStillAlive(RunTranscript(garbage + "\n" + kStillAlive), "garbage");

  // A line is cut at its first NUL byte.
  struct Case {
    std::string input;
    int readyoks;
  };
  const Case cases[] = {
      {std::string("isready\0 and more\n", 18), 1},
      {std::string("\0isready\n", 9), 0},
      {std::string("isr\0eady\n", 9), 0},
      {std::string("\0\0\0\0\n\0\n", 7), 0},
      {std::string("isready\0\nisready\n", 17), 2},
  };
  for (const Case& c : cases) {
    TranscriptResult r = RunTranscript(c.input + "quit\n");
    EXPECT_EQ(r.exitCode, 0) << testing::PrintToString(c.input);
    EXPECT_EQ(CountOf(r.output, "readyok\n"), c.readyoks) << testing::PrintToString(c.input);
  }
}

// The knight shuffle is legal forever (nobody claims the draw); the game ends one move
// before Scholar's mate, so the search shows that every move of the list was played.
TEST(AbuseTranscript, FiveThousandMovesLegalAndIllegal) {
  std::string shuffle;
  for (int i = 0; i < 1250; ++i) shuffle += "g1f3 g8f6 f3g1 f6g8 ";
  const std::string mateNext = "e2e4 e7e5 f1c4 b8c6 d1h5 g8f6";
  std::string illegal;
  for (int i = 0; i < 5000; ++i) illegal += (i % 2 ? " e2e5" : " zz99");

  const std::string lines[] = {
      "position startpos moves " + shuffle + mateNext,
      "position startpos moves " + mateNext + illegal,
      "position startpos moves " + mateNext + " e1e1 " + shuffle,  // none after an illegal one
  };
  for (const std::string& line : lines) {
    TranscriptResult r = RunTranscript(line + "\ngo depth 3\nisready\nquit\n");
    EXPECT_EQ(r.exitCode, 0) << line.substr(0, 60);
    EXPECT_NE(r.output.find("bestmove h5f7\nreadyok\n"), std::string::npos) << line.substr(0, 60);
  }
}

// Every parameter of "go" with values no front end sends. The search is stopped shortly
// after it starts; whatever the values, each "go" gives exactly one "bestmove".
TEST(AbuseTranscript, GoWithBadValues) {
  const char* const values[] = {"-1",   "0",    "-2147483649",         "2147483648",
                                "9223372036854775807", "99999999999999999999999",
                                "x",    "1e3",  "0x10", "+5", "--3",   ""};
  const char* const params[] = {"depth", "nodes", "wtime",    "btime",
                                "winc",  "binc",  "movetime", "movestogo"};
  EngineProcess engine;
  ASSERT_TRUE(engine.Started());
  int readyoks = 0, bestmoves = 0;
  for (const char* param : params) {
    for (const char* value : values) {
      const std::string p = param;
      const std::string v = value;
      // Clock parameters are given once alone and once beside sane ones.
      const std::string go = "go " + p + " " + v;
      const std::string goAll = p == "depth" || p == "nodes"
                                    ? go
                                    : "go wtime 1000 btime 1000 winc 10 binc 10 " + p + " " + v;
      std::vector<std::string> lines = {go};
      if (goAll != go) lines.push_back(goAll);
      for (const std::string& line : lines) {
        engine.Write("position startpos moves e2e4\n" + line + "\n");
        engine.Collect(10);
        engine.Write("stop\nisready\n");
        ++readyoks;
        ++bestmoves;
        ASSERT_TRUE(WaitForCount(engine, "readyok\n", readyoks, kAnswerMs)) << line;
        EXPECT_EQ(CountOf(engine.Output(), "bestmove "), bestmoves) << line;
        bestmoves = CountOf(engine.Output(), "bestmove ");
      }
    }
  }
  EXPECT_TRUE(BestMovesWellFormed(engine.Output()));
  engine.Write("quit\n");
  EXPECT_EQ(engine.WaitForExit(kAnswerMs), 0);
}

TEST(AbuseTranscript, SetOptionWithAbsurdNamesAndValues) {
  const std::string lines[] = {
      "setoption",
      "setoption name",
      "setoption value 64 name Hash",
      "setoption name Hash",
      "setoption name Hash value",
      "setoption name Hash value -1",
      "setoption name Hash value 99999999999999999999",
      "setoption name Hash value 1e3",
      "setoption name Hash value 64.5",
      "setoption name MoveOverhead value -5",
      "setoption name MoveOverhead value 2147483648",
      "setoption name Threads value 100000",
      "setoption name Nonsense value 5",
      "setoption name UCI_Chess960 value maybe",
      "setoption name EvalNetwork value maybe",
      "setoption name EvalFile",
      "setoption name EvalFile value",
      "setoption name " + std::string(10000, 'H') + " value 32",
      std::string("setoption name Hash\0 value 32", 29),
      "setoption name Hash value 32 and more words",
      "setoption name Hash value 100000000000000000000000000000000000000000000000000",
  };
  std::string input = "uci\n";
  for (const std::string& line : lines) input += line + "\n";
  input += "uci\nquit\n";
  TranscriptResult r = RunTranscript(input);
  EXPECT_EQ(r.exitCode, 0);
  // Only the two "uci" answers; the one setting that made sense is the last Hash of 32.
  const size_t second = r.output.find("id name", 1);
  ASSERT_NE(second, std::string::npos) << r.output;
  EXPECT_EQ(CountOf(r.output, "\n"), 28) << r.output;
  EXPECT_NE(r.output.find("option name Hash type spin default 128 min 16 max 8192"), std::string::npos);
  EXPECT_NE(r.output.find("option name Hash type spin default 32 min 16 max 8192", second),
            std::string::npos) << r.output;
  EXPECT_NE(r.output.find("option name MoveOverhead type spin default 1 min 0", second),
            std::string::npos);
}

TEST(AbuseTranscript, LargestHashWorks) {
  EngineProcess engine;
  ASSERT_TRUE(engine.Started());
  // A shallow search: a deep one would touch (and so fill) most of the 8 GB.
  engine.Write("setoption name Hash value 8192\nisready\nposition startpos\ngo depth 3\nuci\n");
  ASSERT_TRUE(engine.WaitForOutput("uciok\n", 20000)) << engine.Output();
  EXPECT_NE(engine.Output().find("readyok\n"), std::string::npos);
  EXPECT_EQ(engine.Output().find("info string"), std::string::npos) << engine.Output();
  EXPECT_NE(engine.Output().find("option name Hash type spin default 8192 "), std::string::npos);
  EXPECT_EQ(CountOf(engine.Output(), "bestmove "), 1);
  engine.Write("quit\n");
  EXPECT_EQ(engine.WaitForExit(kAnswerMs), 0);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// The same request when the memory is not there: the address space of the running engine is
// capped first, as a machine that is short of memory would.
TEST(AbuseTranscript, LargestHashWithoutTheMemory) {
  // The sanitizer's shadow memory needs far more address space than any cap leaves.
  if (kAddressSanitizer) GTEST_SKIP() << "address space cannot be capped under ASan";
  EngineProcess engine;
  ASSERT_TRUE(engine.Started());
  engine.Write("isready\n");
  ASSERT_TRUE(engine.WaitForOutput("readyok\n", kAnswerMs));
  const rlimit cap{rlim_t(1) << 30, rlim_t(1) << 30};
  ASSERT_EQ(prlimit(engine.Pid(), RLIMIT_AS, &cap, nullptr), 0);
  engine.Write("setoption name Hash value 8192\nisready\nposition startpos\ngo depth 6\nuci\n"
               "ucinewgame\nsetoption name Hash value 4096\ngo depth 4\nisready\n");
  ASSERT_TRUE(WaitForCount(engine, "readyok\n", 3, 10000)) << engine.Output();
  const std::string& out = engine.Output();
  EXPECT_NE(out.find("info string Hash of 8192 MB not available, using "), std::string::npos) << out;
  EXPECT_EQ(CountOf(out, "bestmove "), 2);
  EXPECT_TRUE(BestMovesWellFormed(out));
  // The option shows the size the engine really got.
  EXPECT_EQ(out.find("option name Hash type spin default 8192 "), std::string::npos) << out;
  engine.Write("quit\n");
  EXPECT_EQ(engine.WaitForExit(kAnswerMs), 0);
}

// "isready", "stop" and "quit" while each kind of search runs. None of these searches could
// end by itself in the time the test gives it.
TEST(AbuseTranscript, CommandsInTheMiddleOfEverySearch) {
  const char* const searches[] = {
      "go depth 60",
      "go nodes 2000000000",
      "go movetime 60000",
      "go wtime 3600000 btime 3600000 winc 1000 binc 1000",
      "go wtime 3600000 btime 3600000 movestogo 2",
      "go infinite",
      "go",
      "go ponder wtime 3600000 btime 3600000",
  };
  for (const char* search : searches) {
    EngineProcess engine;
    ASSERT_TRUE(engine.Started());
    engine.Write(std::string("position startpos moves d2d4\n") + search + "\n");
    engine.Collect(100);
    engine.Write("isready\n");
    EXPECT_TRUE(WaitForCount(engine, "readyok\n", 1, kAnswerMs)) << search;
    engine.Write("isready\n");
    EXPECT_TRUE(WaitForCount(engine, "readyok\n", 2, kAnswerMs)) << search;
    EXPECT_EQ(CountOf(engine.Output(), "bestmove "), 0) << search;
    engine.Write("stop\n");
    EXPECT_TRUE(WaitForCount(engine, "bestmove ", 1, kAnswerMs)) << search;
    // The same search again, ended by "quit": no "bestmove" and a clean exit.
    engine.Write(std::string(search) + "\n");
    engine.Collect(100);
    engine.Write("quit\n");
    EXPECT_EQ(engine.WaitForExit(kAnswerMs), 0) << search;
    EXPECT_EQ(CountOf(engine.Output(), "bestmove "), 1) << search;
    EXPECT_TRUE(BestMovesWellFormed(engine.Output())) << search;
  }
}

// The input ends with half a line: during a search, after a search, between commands.
TEST(AbuseTranscript, EndOfInputInTheMiddleOfALine) {
  struct Case {
    const char* input;
    int bestmoves;
    int readyoks;
  };
  const Case cases[] = {
      {"go infinite\nisrea", 1, 0},
      {"go infinite\nstop", 1, 0},
      {"go infinite\nisready", 1, 1},
      {"go movetime 200\nposition startpos mo", 1, 0},
      {"position startpos moves e2e4 e7", 0, 0},
      {"go depth 2\ngo depth", 2, 0},  // no number: the least search
      {"go depth 2\ngo dep", 2, 0},  // a cut word is no limit: a search on the (empty) clock
      {"go depth", 1, 0},
      {"setoption name Hash value 3", 0, 0},
      {"isready\nquit", 0, 1},
      {"isready\nq", 0, 1},
  };
  for (const Case& c : cases) {
    TranscriptResult r = RunTranscript(c.input, {}, false, kLongLineMs);
    EXPECT_EQ(r.exitCode, 0) << c.input;
    EXPECT_EQ(CountOf(r.output, "bestmove "), c.bestmoves) << c.input;
    EXPECT_EQ(CountOf(r.output, "readyok\n"), c.readyoks) << c.input;
  }
}

}  // namespace
