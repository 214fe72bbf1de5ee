/*
 * Pins down the program's outer layer: settings text, line input from a descriptor, command
 * lookup, output order and the version line. The settings tests feed text or files to the settings
 * reader, whose two callbacks record messages and requested table sizes in vectors shared by those
 * tests. The input tests drive LineInput through a real pipe, so partial lines and the end of
 * input can be staged exactly. Settings are globals, so those tests reset them before and after
 * use, while the tests that make an engine first call InitEngineTablesOnce.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/dispatcher.h"
#include "console/mainloop.h"
#include "console/settings.h"
#include "core/platform.h"
#include "test_support.h"
#include "transcript.h"

namespace {

std::vector<std::string> messages;
std::vector<int> resizes;
void RecordMessage(const std::string& m) { messages.push_back(m); }
// Stands for a table that got the full size asked for: the returned value is what ends up in
// HASH_SIZE.
int RecordResize(int mb) {
  resizes.push_back(mb);
  return mb;
}
// A table that could only get 32 MB.
int ShortResize(int mb) {
  resizes.push_back(mb);
  return 32;
}

// Runs one settings text from a known start. Without the reset and the two clears, values and
// records of the previous case would leak into the next.
void Apply(const std::string& text) {
  ResetSettings();
  messages.clear();
  resizes.clear();
  std::istringstream in(text);
  ApplySettings(in, RecordMessage, RecordResize);
}

struct SettingsCase {
  const char* file;
  // Points at the live global, so it must be read after Apply, not copied when the table is built.
  int* setting;
  int expected;
  const char* message;  // "" for none
  // Sizes the resize callback is expected to receive; empty when the value is refused and the
  // table is left alone.
  std::vector<int> resizes;
};

}  // namespace

TEST(Settings, ReadsLinesAsWritten) {
  // Sizes round down to a power of two (100 gives 64), and out-of-range values keep the default,
  // so 15 and 9000 leave 128. Text that is no number counts as 0: MOVE_OVERHEAD accepts that and
  // drops from 1 to 0, while TESTSUITE_ITERATIONS stays at 3. A trailing "# note" is not stripped,
  // so it spoils the number before it. When a key is repeated, the later line wins.
  const SettingsCase cases[] = {
      {"hash_size=100", &HASH_SIZE, 64, "", {64}},
      {"HASH_SIZE = 128", &HASH_SIZE, 128, "", {128}},
      {"HASH_SIZE = 8192", &HASH_SIZE, 8192, "", {8192}},
      {"HASH_SIZE = 16", &HASH_SIZE, 16, "", {16}},
      {"HASH_SIZE = 15", &HASH_SIZE, 128, "", {}},
      {"HASH_SIZE = 9000", &HASH_SIZE, 128, "", {}},
      {"HASH_SIZE = 99999999999999999999", &HASH_SIZE, 128, "", {}},
      {"HASH_SIZE =", &HASH_SIZE, 128, "Illegal ini null value for setting HASH_SIZE", {}},
      {"MOVE_OVERHEAD", &MOVE_OVERHEAD, 0, "Illegal ini null value for setting MOVE_OVERHEAD", {}},
      {"MOVE_OVERHEAD = abc", &MOVE_OVERHEAD, 0, "", {}},
      {"MOVE_OVERHEAD=10 # note", &MOVE_OVERHEAD, 0, "", {}},
      {"  # MOVE_OVERHEAD = 30", &MOVE_OVERHEAD, 1, "", {}},
      {"MOVE_OVERHEAD = 1001", &MOVE_OVERHEAD, 1, "", {}},
      // 2^32 + 5 must not wrap into the accepted range.
      {"MOVE_OVERHEAD = 4294967301", &MOVE_OVERHEAD, 1, "", {}},
      {"move_overhead = 30\r\nMove_Overhead = 40\r\n", &MOVE_OVERHEAD, 40, "", {}},
      {"default_move_time = 10", &DEFAULT_MOVE_TIME, 10, "", {}},
      {"DEFAULT_MOVE_TIME = 3601", &DEFAULT_MOVE_TIME, 5, "", {}},
      {"MIN_TIME_TO_SHOW_STATS = 3600000", &MIN_TIME_TO_SHOW_STATS, 3600000, "", {}},
      {"MIN_TIME_TO_SHOW_MOVE_STATS = -1", &MIN_TIME_TO_SHOW_MOVE_STATS, 5000, "", {}},
      {"TESTSUITE_ITERATIONS = abc", &TESTSUITE_ITERATIONS, 3, "", {}},
      {"TESTSUITE_ITERATIONS = 10", &TESTSUITE_ITERATIONS, 10, "", {}},
      {"SOMETHING_ELSE = 5", &HASH_SIZE, 128, "", {}},
      {"NO_SUCH_KEY", &HASH_SIZE, 128, "Illegal ini null value for setting NO_SUCH_KEY", {}},
  };
  for (const SettingsCase& c : cases) {
    Apply(c.file);
    EXPECT_EQ(*c.setting, c.expected) << c.file;
    // Comparing whole vectors also catches a surplus or repeated message, not just a missing one.
    std::vector<std::string> expectedMessages;
    if (*c.message) expectedMessages.push_back(c.message);
    EXPECT_EQ(messages, expectedMessages) << c.file;
    EXPECT_EQ(resizes, c.resizes) << c.file;
  }
  ResetSettings();
}

TEST(Settings, HashSizeIsWhatTheTableGot) {
  ResetSettings();
  resizes.clear();
  std::istringstream in("HASH_SIZE = 1000");
  ApplySettings(in, RecordMessage, ShortResize);
  // 1000 rounds down to 512 for the request, but the setting takes the 32 that the callback
  // returns. The braces make one element of value 512, not 512 elements.
  EXPECT_EQ(resizes, std::vector<int>{512});
  EXPECT_EQ(HASH_SIZE, 32);
  ResetSettings();
}

TEST(Settings, SampleFileAndLineEnds) {
  // Mixes LF, a lone CR, CR LF, an empty line and a blank one. If the lone CR did not end a line,
  // MOVE_OVERHEAD would become part of the hash size's value.
  Apply("# engine defaults\nHASH_SIZE = 256\rMOVE_OVERHEAD = 30\r\n\n   \ndefault_move_time = 10");
  EXPECT_EQ(HASH_SIZE, 256);
  EXPECT_EQ(MOVE_OVERHEAD, 30);
  EXPECT_EQ(DEFAULT_MOVE_TIME, 10);  // a last line without its line end still counts
  EXPECT_TRUE(messages.empty());
  ResetSettings();
}

TEST(Settings, MissingFileOrDirectoryLeavesDefaults) {
  TempDir dir;
  ResetSettings();
  messages.clear();
  ReadSettingsFile(dir.Path() + "/Tuvrik.ini", RecordMessage, RecordResize);
  ReadSettingsFile(dir.Path(), RecordMessage, RecordResize);  // a directory
  EXPECT_EQ(HASH_SIZE, 128);
  EXPECT_TRUE(messages.empty());

  // The same path now exists and is read, which shows that the silence above came from the missing
  // file and not from a wrong path.
  dir.WriteFile("Tuvrik.ini", "MOVE_OVERHEAD = 25\n");
  ReadSettingsFile(dir.Path() + "/Tuvrik.ini", RecordMessage, RecordResize);
  EXPECT_EQ(MOVE_OVERHEAD, 25);
  ResetSettings();
}

// ---------------------------------------------------------------------------------------------

namespace {

// Owns both ends: fds[0] for reading, fds[1] for writing. LineInput is handed just the read
// descriptor, so the Pipe has to outlive it.
struct Pipe {
  int fds[2];
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    CloseWrite();
    close(fds[0]);
  }
  // Blocks while the pipe is full, so data beyond its capacity needs a reader on another thread.
  void Send(const std::string& s) { ASSERT_EQ(write(fds[1], s.data(), s.size()), (ssize_t)s.size()); }
  void CloseWrite() {
    if (fds[1] >= 0) close(fds[1]);
    // Marks the end as closed, so the destructor's call after an explicit CloseWrite does nothing.
    fds[1] = -1;
  }
};

// Every line the reader hands out until the end of input.
std::vector<std::string> AllLines(LineInput& in) {
  // The write end must be closed, beforehand or by another thread meanwhile, or the loop never
  // sees the end of input.
  std::vector<std::string> lines;
  std::string line;
  while (in.ReadLineBlocking(line)) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(LineInput, SplitsLines) {
  struct Case {
    // A std::string rather than a char pointer, because one case holds a NUL byte. Its explicit
    // length of 16 keeps the bytes after the NUL, and the reader is expected to cut that line
    // there.
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"isready\n", {"isready"}},
      {"a\nb\r\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\n\r\nb\n\nc\r\r", {"a", "", "b", "", "c", ""}},
      {std::string("go\0 depth 5\nuci\n", 16), {"go", "uci"}},
      {"   position startpos  \t\n", {"position startpos"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    Pipe p;
    p.Send(c.bytes);
    p.CloseWrite();
    LineInput in(p.fds[0]);
    EXPECT_EQ(AllLines(in), c.lines) << c.bytes;
    EXPECT_TRUE(in.Ended());
  }
}

// Waiting() counts the bytes of a complete line with its end, and 0 means none is complete yet.
// "isready" alone gives 0; the CR makes it 8, and Read(8) returns the text without the CR. Of the
// five bytes "\nuci\n" the leading LF is dropped, leaving 4.
TEST(LineInput, WaitsForTheLineEnd) {
  Pipe p;
  LineInput in(p.fds[0]);
  EXPECT_EQ(in.Waiting(), 0u);
  p.Send("isready");
  EXPECT_EQ(in.Waiting(), 0u);
  EXPECT_FALSE(in.Wait(10));
  p.Send("\r");
  ASSERT_EQ(in.Waiting(), 8u);
  EXPECT_EQ(in.Read(8), "isready");
  // The LF of a CR LF that arrives on its own is part of the line end already read.
  p.Send("\nuci\n");
  ASSERT_EQ(in.Waiting(), 4u);
  EXPECT_EQ(in.Read(4), "uci");
  p.Send("quit");
  EXPECT_EQ(in.Waiting(), 0u);
  EXPECT_FALSE(in.Ended());
  p.CloseWrite();
  EXPECT_TRUE(in.Wait(1000));
  ASSERT_EQ(in.Waiting(), 4u);  // at the end of input the unterminated rest is a line
  EXPECT_EQ(in.Read(4), "quit");
  EXPECT_TRUE(in.Ended());
  EXPECT_EQ(in.Waiting(), 0u);
}

TEST(LineInput, LongLineArrivesWhole) {
  Pipe p;
  // At 1 MiB this exceeds a pipe's usual capacity, so the writing needs its own thread.
  const std::string big(1 << 20, 'x');
  std::thread writer([&] {
    p.Send("first\n" + big + "\nlast\n");
    p.CloseWrite();
  });
  LineInput in(p.fds[0]);
  std::vector<std::string> lines = AllLines(in);
  // Joining before AllLines would deadlock, with the writer stuck on a full pipe that nobody
  // drains.
  writer.join();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "first");
  EXPECT_EQ(lines[1], big);
  EXPECT_EQ(lines[2], "last");
}

TEST(Spine, QuitLines) {
  for (const char* q : {"quit", "QUIT", " q ", "Quit", "\tq\r"}) EXPECT_TRUE(IsQuitLine(q)) << q;
  for (const char* q : {"quit please", "qq", "", "q q", "exit"}) EXPECT_FALSE(IsQuitLine(q)) << q;
}

TEST(Spine, CommandWordsInTableOrder) {
  struct Case {
    const char* word;
    // Position in the command table, so inserting or moving a command shifts these numbers. 31 is
    // the result for words that match no command, moves among them. Abbreviations are specific
    // words, not arbitrary prefixes: "pe" finds row 7 and "p" row 8, but "per" finds neither.
    int row;
  };
  const Case cases[] = {
      {"isready", 1}, {"SetOption", 2}, {"ucinewgame", 3}, {"position", 4}, {"go", 5},
      {"quit", 6},    {"Q", 6},         {"perftsuite", 7}, {"pe", 7},       {"perft", 8},
      {"p", 8},       {"divide", 9},    {"d", 9},          {"bench", 10},   {"be", 10},
      {"board", 11},  {"b", 11},        {"kiwi", 12},      {"k", 12},       {"setboard", 13},
      {"s", 13},      {"uci", 14},      {"list", 15},      {"l", 15},       {"valsuite", 16},
      {"v", 16},      {"testsuite", 17}, {"t", 17},        {"new", 18},     {"N", 18},
      {"fen", 20},    {"f", 20},        {"move", 21},      {"m", 21},       {"help", 22},
      {"h", 22},      {"?", 22},        {"new960", 23},    {"NEW960", 23},  {"datagen", 24},
      {"savepgn", 25}, {"LOADPGN", 26}, {"level", 27},
      {"per", 31},    {"boa", 31},      {"e2e4", 31},      {"stop", 31},    {"debug", 31},
      {"Nf3", 31},    {"new96", 31},    {"data", 31},
      // A person's commands are taken only at a terminal; through a pipe they are move texts.
      {"back", 31},   {"play", 31},     {"thinking", 31},
  };
  InitEngineTablesOnce();
  const TestEngine engine;
  for (const Case& c : cases) EXPECT_EQ(CommandRowOf(engine, c.word), c.row) << c.word;
}

TEST(Spine, OutputKeepsItsOrder) {
  CaptureOutput out;
  ConsoleWrite("collected ");
  SendLine("protocol");
  ConsoleLine("console");
  SendText("text");
  ConsoleText("prompt: ");
  // Both families of calls must share one order. The line ends differ too: SendLine writes LF,
  // ConsoleLine CR LF.
  EXPECT_EQ(out.Text(), "collected protocol\nconsole\r\ntextprompt: ");
}

TEST(Spine, DispatcherAnswersOnlyItsCommands) {
  InitEngineTablesOnce();
  TestEngine engine;
  for (const char* line : {"", "   ", "stop", "debug on", "per", "quit", "q now", "ISREADY  now"})
    engine.Execute(line);
  // Output is taken once after all the lines, so an answer to any of the others would break the
  // equality. The last line shows that case and extra words do not matter to isready.
  EXPECT_EQ(engine.TakeOutput(), "readyok\n");
}

TEST(Spine, VersionLine) {
  // 2026-11-04 08:15:02 UTC is 09:15:02 at UTC+1.
  EXPECT_EQ(VersionLineFor(1793780102), "Tuvrik dev_20261104a compiled at 20261104 091502");
  // Just before midnight UTC the fixed offset already gives the next day.
  EXPECT_EQ(VersionLineFor(1767225599), "Tuvrik dev_20261104a compiled at 20260101 005959");
  // The time in this form varies, so its shape is checked: eight digits, a space, six digits, with
  // nothing after them.
  EXPECT_TRUE(std::regex_match(VersionLine(),
                               std::regex("Tuvrik dev_20261104a compiled at \\d{8} \\d{6}")));
}
