/*
 * Checks what the console prints and what its commands do to an engine: colour escapes, the board
 * with its statistics, the banner, the move list and the move command. A fixture test runs a
 * command on its own engine, takes the text with TakeOutput and compares it with expected text or
 * with the engine's state. Where colours and rank numbers are wanted, a terminal output or engine
 * replaces the piped one. DEFAULT_MOVE_TIME lives outside the engine, so tests that run the move
 * command put it back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/queries.h"
#include "console/commands.h"
#include "console/engine.h"
#include "console/display.h"
#include "console/game_history.h"
#include "console/mainloop.h"
#include "core/platform.h"
#include "core/settings.h"
#include "eval/evaluate.h"
#include "search/hash.h"
#include "search/limits.h"
#include "test_support.h"

namespace {

// UTF-8 figurines as the board writes them.
const std::string kRook = "\xE2\x99\x9C", kKnight = "\xE2\x99\x9E", kBishop = "\xE2\x99\x9D",
                  kQueen = "\xE2\x99\x9B", kKing = "\xE2\x99\x9A", kPawn = "\xE2\x99\x9F";
const std::string kWRook = "\xE2\x99\x96", kWKnight = "\xE2\x99\x98", kWBishop = "\xE2\x99\x97",
                  kWQueen = "\xE2\x99\x95", kWKing = "\xE2\x99\x94", kWPawn = "\xE2\x99\x99";

// Normal is the terminal's own colours; the highlight changes the foreground alone.
const std::string kLight = "\x1b[30;47m", kDark = "\x1b[30;101m", kNormal = "\x1b[0m",
                  kGreen = "\x1b[92m";

// Cuts at CR LF pairs alone, so a bare line feed stays inside its piece. The rest after the last
// pair is pushed even when empty: "a\r\n" gives "a" and "", and an empty text gives one empty
// string.
std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}

// Each test's own engine, printing through a pipe (a string).
class ConsoleTest : public ::testing::Test {
 protected:
  // Runs after the fixture's engine has been constructed and before the test body.
  void SetUp() override { InitEngineTablesOnce(); }
  TestEngine engine;
  // A reference, so it shows the engine's current position after later commands. Members are
  // initialised in order of declaration, so it must stay below engine.
  Position& pos = engine.Pos();
};

// ---------------------------------------------------------------------------------------------
// Colours

TEST(ConsoleColor, AttributesBecomeAnsiEscapes) {
  struct Case {
    int attribute;
    const char* escape;
  };
  // The low hex digit is the foreground and the high one the background. In 0x1C, the foreground C
  // is bright red (91) and the background 1 is blue (44); the digit 8 and above picks the bright
  // codes, 90 and up or 100 and up.
  const Case cases[] = {
      {0x0A, "\x1b[92;40m"},   // bright green on black
      {0x07, "\x1b[37;40m"},   // light grey on black
      {0x70, "\x1b[30;47m"},   // black on light grey
      {0xC0, "\x1b[30;101m"},  // black on bright red
      {0x1C, "\x1b[91;44m"},   // blue and red swap places between the two orders
      {0xFF, "\x1b[97;107m"},
  };
  // A failure shows the attribute in decimal: 0x1C appears as 28.
  for (const auto& c : cases) EXPECT_EQ(AnsiColorEscape(c.attribute), c.escape) << c.attribute;
}

TEST_F(ConsoleTest, ColorsOnlyReachATerminal) {
  {
    // The argument false makes this output a pipe; the one below, made without an argument, acts
    // as a terminal.
    FileOutput pipe(false);
    pipe.out.SetConsoleColor(ColorHighlight);
    pipe.out.SetConsoleAttribute(DarkSquareAttribute);
    pipe.out.SetConsoleColor(ColorNormal);
    EXPECT_EQ(pipe.Take(), "");
  }
  FileOutput terminal;
  terminal.out.SetConsoleColor(ColorHighlight);
  terminal.out.SetConsoleColor(3);  // not a colour code: nothing
  terminal.out.SetConsoleColor(ColorNormal);
  EXPECT_EQ(terminal.Take(), kGreen + kNormal);
}

// ---------------------------------------------------------------------------------------------
// Board display

TEST_F(ConsoleTest, BoardRowsThroughAPipe) {
  // Through a pipe the rows carry no rank numbers, file letters or colours. A square is a figurine
  // or a blank, followed by a space, so an empty row is 16 spaces.
  ShowBoard(engine);
  const std::string rows = kRook + " " + kKnight + " " + kBishop + " " + kQueen + " " + kKing +
                           " " + kBishop + " " + kKnight + " " + kRook + " \r\n" +
                           [&] {
                             std::string r;
                             for (int i = 0; i < 8; ++i) r += kPawn + " ";
                             return r + "\r\n";
                           }() +
                           std::string(16, ' ') + "\r\n" + std::string(16, ' ') + "\r\n" +
                           std::string(16, ' ') + "\r\n" + std::string(16, ' ') + "\r\n" +
                           [&] {
                             std::string r;
                             for (int i = 0; i < 8; ++i) r += kWPawn + " ";
                             return r + "\r\n";
                           }() +
                           kWRook + " " + kWKnight + " " + kWBishop + " " + kWQueen + " " +
                           kWKing + " " + kWBishop + " " + kWKnight + " " + kWRook + " \r\n";
  // The evaluation and hash figures are read from the engine, so the test pins the layout and not
  // their values. The last line ends in a bare line feed, unlike the CR LF lines before it.
  const std::string stats = "Stats\r\nPly 2\r\nStatic Eval " +
                            std::to_string(Evaluate(pos, engine.MainWorker().eval)) + " cp\r\nHash " +
                            std::to_string(engine.hashSize) + " MB\r\nHash Full " +
                            std::to_string(HashFullPercent(engine.table.HashFull(engine.shared.limits.hashAge))) +
                            "%\n";
  EXPECT_EQ(engine.TakeOutput(), rows + stats);
}

TEST_F(ConsoleTest, BoardColorsAtATerminal) {
  // Rank 8: a black rook alone on a8 (light), empty squares after it; rank 1 starts dark.
  TerminalTestEngine terminal;
  // The kings stand on the e file, which is index 4 in both loops below.
  ASSERT_TRUE(terminal.SetBoard("r3k3/8/8/8/8/8/8/4K3 w - -", false));
  terminal.TakeOutput();
  ShowBoard(terminal);
  const std::vector<std::string> lines = SplitCrLf(terminal.TakeOutput());
  ASSERT_GE(lines.size(), 9u);
  // A square has its own colour escape and its own reset, even beside a square with the same
  // content. On rank 8 the odd file indices are dark; on rank 1 they are light.
  std::string rank8 = kLight + kRook + " " + kNormal;
  for (int f = 1; f < 8; ++f)
    rank8 += (f & 1 ? kDark : kLight) + (f == 4 ? kKing + " " : "  ") + kNormal;
  // At a terminal the rank number stands in the terminal's own colours before the row.
  EXPECT_EQ(lines[0], "8 " + rank8);
  std::string rank1;
  for (int f = 0; f < 8; ++f)
    rank1 += (f & 1 ? kLight : kDark) + (f == 4 ? kWKing + " " : "  ") + kNormal;
  EXPECT_EQ(lines[7], "1 " + rank1);
  // Back to normal for the file letters and the lines after them.
  EXPECT_EQ(lines[8], "  a b c d e f g h");
  EXPECT_EQ(lines[9], "White to move, move 1");
}

TEST_F(ConsoleTest, StatsShowTheHashSetting) {
  // Sets the field directly, without the option command: the statistics must print this setting.
  engine.hashSize = 64;
  ShowBoard(engine);
  const std::string text = engine.TakeOutput();
  EXPECT_NE(text.find("\r\nHash 64 MB\r\n"), std::string::npos) << text;
}

TEST(ConsoleDisplay, HashFullRoundsHalvesToEven) {
  // Tenths of a percent in, whole percents out. Exact halves go to the even neighbour: 5 is 0.5
  // and gives 0, 15 is 1.5 and gives 2, 25 is 2.5 and gives 2, 995 is 99.5 and gives 100.
  const int cases[][2] = {{0, 0},   {4, 0},    {5, 0},    {6, 1},     {15, 2},  {25, 2},
                          {26, 3},  {35, 4},   {985, 98}, {995, 100}, {999, 100}, {1000, 100}};
  for (const auto& c : cases) EXPECT_EQ(HashFullPercent(c[0]), c[1]) << c[0];
}

// ---------------------------------------------------------------------------------------------
// Banner

TEST(ConsoleDisplay, BannerPictureShape) {
  for (const char* line : BannerPicture) {
    const std::string text = line;
    EXPECT_GE(text.size(), 18u) << text;
    EXPECT_LE(text.size(), 72u) << text;
    // npos here means that the line holds no character besides '#', '/' and the space.
    EXPECT_EQ(text.find_first_not_of("#/ "), std::string::npos) << text;
  }
}

TEST_F(ConsoleTest, BannerLayout) {
  FileOutput terminal;
  PrintBanner(terminal.out);
  const std::string text = terminal.Take();
  // Green from the first line to the end of the picture, then normal again.
  ASSERT_EQ(text.substr(0, kGreen.size()), kGreen);
  const std::vector<std::string> lines = SplitCrLf(text.substr(kGreen.size()));
  // The count includes the empty piece that SplitCrLf adds after the final line end, so 28 lines
  // are printed. The checks below use fixed indices and must move with any change to the banner's
  // length.
  ASSERT_EQ(lines.size(), 29u) << text;
  EXPECT_EQ(lines[0], "");
  for (int i = 0; i < BannerPictureLines; ++i) EXPECT_EQ(lines[1 + i], BannerPicture[i]);
  EXPECT_EQ(lines[20], kNormal);  // normal again for the two empty lines and the text
  EXPECT_EQ(lines[21], "");
  EXPECT_EQ(lines[22], VersionLine());
  EXPECT_EQ(lines[23], "");
  EXPECT_NE(lines[24].find("UCI chess engine"), std::string::npos);
  EXPECT_EQ(lines[25], "");
  EXPECT_NE(lines[26].find("report"), std::string::npos);
  EXPECT_EQ(lines[27], "");
  EXPECT_EQ(lines[28], "");  // nothing after the last line end
}

// ---------------------------------------------------------------------------------------------
// Listing moves

struct ListedMove {
  // One row of the listing, used both for parsed output and for the expected rows. The score is
  // from the view of the side that makes the move.
  std::string coordinates, san;
  int score;
};

// Reads rows such as "1. e2e4 e4 35" and stops at the first line that does not give all four
// fields. Text without a line feed gives an empty list, and an unfinished last line is ignored.
std::vector<ListedMove> ParseList(const std::string& text) {
  std::vector<ListedMove> moves;
  size_t start = text.find('\n') + 1;  // after "Legal moves:"
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    char coords[16], san[16];
    int number, score;
    // The width 15 leaves room for the terminating zero in the 16-byte buffers.
    if (sscanf(line.c_str(), "%d. %15s %15s %d", &number, coords, san, &score) != 4) break;
    // Rows must be numbered 1, 2, 3 and so on. EXPECT is needed here, because ASSERT cannot be
    // used in a function that returns a value.
    EXPECT_EQ(number, static_cast<int>(moves.size()) + 1) << line;
    moves.push_back({coords, san, score});
  }
  return moves;
}

TEST_F(ConsoleTest, ListIsStableByScore) {
  const char* fens[] = {StartFen, KiwipeteFen, "8/2P5/8/8/8/8/5k2/K7 w - -"};
  Worker& w = engine.MainWorker();
  for (const char* fen : fens) {
    ASSERT_TRUE(engine.SetBoard(fen, false)) << fen;
    // What the listing must give: the generator's order, stably sorted by the score after
    // the move from the mover's view.
    MoveList list;
    const int count = GenerateLegal(pos, 0, list);
    // Written before the loop, while the board still shows the position that the moves are played
    // from.
    const std::vector<std::string> san = MovesToSan(pos, list, count);
    std::vector<ListedMove> expected;
    CheckInfo ci;
    // Computed once for the position before the moves; it stays valid because each turn of the
    // loop takes its move back.
    ComputeCheckInfo(pos, ci);
    for (int i = 0; i < count; ++i) {
      UndoInfo undo;
      SaveState(pos, undo);
      // GivesCheck is an argument, so it is evaluated before the move changes the board.
      w.MakeMove(list[i].move, undo, GivesCheck(pos, list[i].move, ci));
      // After the move the opponent is to move and Evaluate speaks for that side, so the sign is
      // turned: -30 for the opponent is +30 for the mover.
      expected.push_back({MoveToText(pos, list[i].move, false), san[i], -Evaluate(pos, w.eval)});
      w.UnmakeMove(list[i].move, undo);
    }
    // Equal scores keep the generator's order: 10, 30, 10 becomes 30, then the first 10, then the
    // second. A plain sort could swap the equal ones and make the comparison below fail.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const ListedMove& a, const ListedMove& b) { return a.score > b.score; });

    const std::string fenBefore = PositionToFen(pos);
    const uint64_t keyBefore = pos.key;
    w.searchPly = 0;
    // A value other than zero, so that a listing which resets this field would be noticed.
    w.selDepth = 3;
    ListMoves(engine);
    const std::string text = engine.TakeOutput();
    const std::vector<ListedMove> listed = ParseList(text);
    EXPECT_EQ(text.substr(0, 13), "Legal moves:\n");
    // Must be an ASSERT: the loop indexes expected by the size of listed.
    ASSERT_EQ(listed.size(), expected.size()) << fen;
    for (size_t i = 0; i < listed.size(); ++i) {
      EXPECT_EQ(listed[i].coordinates, expected[i].coordinates) << fen << " #" << i + 1;
      EXPECT_EQ(listed[i].san, expected[i].san) << fen << " #" << i + 1;
      EXPECT_EQ(listed[i].score, expected[i].score) << fen << " #" << i + 1;
    }
    EXPECT_EQ(PositionToFen(pos), fenBefore);
    EXPECT_EQ(pos.key, keyBefore);
    EXPECT_EQ(w.searchPly, 0);
    EXPECT_EQ(w.selDepth, 3);
  }
}

TEST_F(ConsoleTest, ListPromotionsInBothForms) {
  ASSERT_TRUE(engine.SetBoard("8/2P5/8/8/8/8/5k2/K7 w - -", false));
  ListMoves(engine);
  const std::string text = engine.TakeOutput();
  const std::vector<ListedMove> listed = ParseList(text);
  // Stays false when the move is missing as well as when its SAN is wrong, so one check covers
  // both.
  bool queen = false;
  for (const auto& m : listed)
    if (m.coordinates == "c7c8Q") queen = m.san == "c8=Q";
  EXPECT_TRUE(queen) << text;
}

// ---------------------------------------------------------------------------------------------
// The engine's own move

TEST(ConsoleMove, ThinkingTimeInMilliseconds) {
  // Seconds in, milliseconds out. From 500000 seconds on the result is NoTimeLimit, while 499999
  // is still multiplied out; at the low end the product is held at INT32_MIN.
  const int64_t cases[][2] = {
      {5, 5000},
      {0, 0},
      {-1, -1000},
      {3600, 3600000},
      {499999, 499999000},
      {500000, NoTimeLimit},
      {99999999, NoTimeLimit},  // would wrap negative in 32 bits
      {INT32_MAX, NoTimeLimit},
      {INT64_MAX, NoTimeLimit},
      {INT32_MIN, INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(MoveTimeMs(c[0]), c[1]) << c[0];
}

TEST_F(ConsoleTest, MoveKeepsItsTime) {
  // One legal move: the search answers at once whatever the time.
  const char* forced = "7k/8/8/8/8/8/6q1/7K w - -";
  const int saved = DEFAULT_MOVE_TIME;
  struct Step {
    const char* args;
    int time;
  };
  // The steps build on each other, since the time outlives the command. "2" stores 2 and an empty
  // argument keeps it; "x" turns it into 5 and it is still 5 after "2 3"; a number too large is
  // held at INT32_MAX, and -3 is stored as it is.
  const Step steps[] = {{"2", 2}, {"", 2}, {"x", 5}, {"2 3", 5}, {"99999999999", INT32_MAX}, {"-3", -3}};
  for (const auto& s : steps) {
    ASSERT_TRUE(engine.SetBoard(forced, false));
    std::string args = s.args;
    MoveCommand(engine, "m", args);
    const std::string text = engine.TakeOutput();
    EXPECT_EQ(DEFAULT_MOVE_TIME, s.time) << "m " << s.args;
    EXPECT_NE(text.find("bestmove h1g2\n"), std::string::npos) << text;
    // One in each step, though the steps share an engine: SetBoard starts a new game with an empty
    // history.
    ASSERT_EQ(engine.history.count(), 1);
    EXPECT_EQ(PositionToFen(pos), "7k/8/8/8/8/8/6K1/8 b - - 0 1");
    EXPECT_NE(text.find("Stats\r\n"), std::string::npos) << "the board follows";
  }
  DEFAULT_MOVE_TIME = saved;
}

TEST_F(ConsoleTest, MoveWithoutLegalMoves) {
  // An earlier search leaves a best move behind; a mated side must not try to play it.
  ASSERT_TRUE(engine.SetBoard("7k/8/8/8/8/8/6q1/7K w - -", false));
  std::string args = "0";
  MoveCommand(engine, "m", args);
  engine.TakeOutput();
  ASSERT_TRUE(engine.SetBoard("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", false));
  const std::string fen = PositionToFen(pos);
  // Set again, so the second call does not depend on what the first left in the string.
  args = "0";
  MoveCommand(engine, "m", args);
  const std::string text = engine.TakeOutput();
  EXPECT_NE(text.find("bestmove (none)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Stats\r\n"), std::string::npos);
  // With no move to play, the command must leave the position and the history untouched, though it
  // still shows the board.
  EXPECT_EQ(PositionToFen(pos), fen);
  EXPECT_EQ(engine.history.count(), 0);
  // "m 0" stored a time of 0, which later tests in this process would otherwise inherit.
  DEFAULT_MOVE_TIME = 5;
}

}  // namespace
