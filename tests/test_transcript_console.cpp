#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "transcript.h"

namespace {

// Compared byte for byte, so the blank before the final newline and the bare LF endings count. A
// command added to or reworded in the engine's list has to be changed here too.
const char* kHelpLines =
    "COMMANDS\n"
    "be[nch]: analyze some test positions at fixed depths\n"
    "b[oard]:  view current board and static evaluation\n"
    "d[ivide]: <depth> run a perft split by move on current position\n"
    "f[en]: print FEN string of current position\n"
    "go [UCI-style options]: start the analysis; type 'help go' for details\n"
    "h[elp] (or ?): show this list of commands\n"
    "k[iwi]: setup Kiwipete position (useful for perft tests)\n"
    "l[ist]: list the legal moves for current position\n"
    "m[ove] [secs]: play a move after thinking for <secs> seconds,\n"
    " default 5 secs; a new value becomes the new def.\n"
    "n[ew]; start a new game\n"
    "p[erft] <depth>: test the move generation on current position\n"
    "pe[rftsuite]: run a perft test using a specified EPD file\n"
    "q[uit]: leave Tuvrik\n"
    "stop: stop analysis\n"
    "s[etboard] <fen>: set board position to <fen>\n"
    "t[estsuite]: runs an EPD testsuite file\n"
    "u[nmake]: take back last played move\n"
    "uci: enter UCI mode (UCI commands are already accepted)\n"
    "v[valsuite]: runs an eval test on an EPD file\n"
    "...or enter your move \n";

// This is the entire expected output for help on go: unlike the general list, it has no banner in
// front.
const char* kGoHelpLines =
    "GO COMMAND\n"
    "go [infinite]: infinite analysis\n"
    "go depth <depth>: analyze until the given root depth is reached\n"
    "go movetime <msecs>: analyze for the specified time\n"
    "go nodes <nodes>: analyze the specified number of nodes (approximate)\n";

const char* kStartFenLine =
    "FEN of current position: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n";

// The start position's board through a pipe, up to the statistics' evaluation.
const std::string kStartBoard =
    "\xE2\x99\x9C \xE2\x99\x9E \xE2\x99\x9D \xE2\x99\x9B \xE2\x99\x9A \xE2\x99\x9D \xE2\x99\x9E "
    "\xE2\x99\x9C \r\n"
    "\xE2\x99\x9F \xE2\x99\x9F \xE2\x99\x9F \xE2\x99\x9F \xE2\x99\x9F \xE2\x99\x9F \xE2\x99\x9F "
    "\xE2\x99\x9F \r\n"
    "                \r\n"
    "                \r\n"
    "                \r\n"
    "                \r\n"
    "\xE2\x99\x99 \xE2\x99\x99 \xE2\x99\x99 \xE2\x99\x99 \xE2\x99\x99 \xE2\x99\x99 \xE2\x99\x99 "
    "\xE2\x99\x99 \r\n"
    "\xE2\x99\x96 \xE2\x99\x98 \xE2\x99\x97 \xE2\x99\x95 \xE2\x99\x94 \xE2\x99\x97 \xE2\x99\x98 "
    "\xE2\x99\x96 \r\n";

// A board diagram and its statistics, figurines and blanks only.
const char* kBoardPattern =
    "(?:(?:(?:\xE2\x99.| ) ){8}\r\n){8}"
    "Stats\r\nPly \\d+\r\nStatic Eval -?\\d+ cp\r\nHash \\d+ MB\r\nHash Full \\d+%\n";

TEST(ConsoleTranscript, HelpTexts) {
  // The banner is console text (CR LF); the command list follows it as protocol lines.
  const std::regex banner(
      "\r\n(?:[#/ ]{18,72}\r\n){19}\r\n\r\n"
      "Tuvrik dev_20261104a compiled at \\d{8} \\d{6}\r\n\r\n[^\r\n]+\r\n\r\n[^\r\n]+\r\n\r\n");
  // Case does not matter, and a second word other than "go" is ignored, so "help me" gives the
  // general list.
  for (const char* word : {"help", "h", "?", "HELP", "help me"}) {
    TranscriptResult r = RunTranscript(std::string(word) + "\n");
    EXPECT_EQ(r.exitCode, 0);
    const size_t list = r.output.find("COMMANDS\n");
    // Must abort the test here: with npos, the substr(list) below would throw instead of reporting
    // a failure.
    ASSERT_NE(list, std::string::npos) << word;
    EXPECT_TRUE(std::regex_match(r.output.substr(0, list), banner)) << word << "\n" << r.output;
    EXPECT_EQ(r.output.substr(list), kHelpLines) << word;
  }
  // Either word may be in capitals, and anything after "go" is ignored, as "h GO now" shows.
  for (const char* line : {"help go", "HELP Go", "? go", "h GO now"}) {
    TranscriptResult r = RunTranscript(std::string(line) + "\n");
    EXPECT_EQ(r.output, kGoHelpLines) << line;
  }
}

TEST(ConsoleTranscript, SetBoard) {
  struct Case {
    const char* input;
    const char* output;  // exact, or nullptr: a board and its statistics
  };
  const Case cases[] = {
      {"s xyz\nfen\n", "info setboard error Illegal board definition in FEN xyz\n"},
      {"s\nsetboard\nfen\n", ""},
      {"e2e4\ns xyz\nfen\n", "info setboard error Illegal board definition in FEN xyz\n"},
  };
  for (const auto& c : cases) {
    TranscriptResult r = RunTranscript(c.input);
    EXPECT_EQ(r.output, std::string(c.output) + kStartFenLine) << c.input;
  }
  TranscriptResult r = RunTranscript("s 8/8/8/8/8/8/8/K6k w -\nfen\n");
  EXPECT_TRUE(std::regex_match(
      r.output, std::regex(std::string(kBoardPattern) +
                           "FEN of current position: 8/8/8/8/8/8/8/K6k w - - 0 1\n")))
      << r.output;
  EXPECT_EQ(r.output.substr(0, 18), "                \r\n");
}

TEST(ConsoleTranscript, KiwiFenAndBoard) {
  // The full-string match also proves that "k" does the same as "kiwi" and that "new" prints
  // nothing between the second board and the FEN.
  TranscriptResult r = RunTranscript("kiwi\nk\nnew\nf\n");
  const std::string kiwi =
      "Kiwipete: r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -\n";
  EXPECT_TRUE(std::regex_match(r.output, std::regex(kiwi + kBoardPattern + kiwi + kBoardPattern +
                                                    kStartFenLine)))
      << r.output;

  // The start position's rows byte for byte, and an empty table after a new game.
  r = RunTranscript("b\n");
  // Stops the test on a mismatch, so the substr at this offset below cannot run past the end of a
  // shorter output.
  ASSERT_EQ(r.output.substr(0, kStartBoard.size()), kStartBoard);
  EXPECT_TRUE(std::regex_match(r.output.substr(kStartBoard.size()),
                               std::regex("Stats\r\nPly 2\r\nStatic Eval -?\\d+ cp\r\n"
                                          "Hash 128 MB\r\nHash Full 0%\n")))
      << r.output;
}

TEST(ConsoleTranscript, ListMoves) {
  // In the first position White is checkmated, in the second Black is stalemated; both lists read
  // the same.
  TranscriptResult r = RunTranscript(
      "position fen rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3\nlist\n"
      "position fen 7k/8/6QK/8/8/8/8/8 b - - 0 1\nl\n");
  EXPECT_EQ(r.output, "Legal moves:\nNo moves\nLegal moves:\nNo moves\n");

  r = RunTranscript("l\n");
  // The heading is 13 bytes with its newline, which is where the line loop starts.
  ASSERT_EQ(r.output.substr(0, 13), "Legal moves:\n");
  // Number, coordinate move, SAN and score, as in "g1f3 Nf3" for the middle two. Pawn and knight
  // moves are the only ones possible from the start position, so this SAN pattern has no captures,
  // checks or castling.
  const std::regex line("(\\d+)\\. ([a-h][1-8][a-h][1-8]) ([NB]?[a-h][1-8]) (-?\\d+)");
  // The initial value of last, 2^30, lies above any plausible score, so the first line passes the
  // falling-order check.
  int n = 0, last = 1 << 30;
  size_t start = 13;
  for (size_t end; (end = r.output.find('\n', start)) != std::string::npos; start = end + 1) {
    std::smatch m;
    // The match results keep iterators into this string, so it needs a name and must outlive the
    // reads of m below.
    const std::string text = r.output.substr(start, end - start);
    ASSERT_TRUE(std::regex_match(text, m, line)) << text;
    EXPECT_EQ(std::stoi(m[1]), ++n);
    const int score = std::stoi(m[4]);
    EXPECT_LE(score, last) << text;
    last = score;
  }
  // 16 pawn moves and 4 knight moves.
  EXPECT_EQ(n, 20);
}

TEST(ConsoleTranscript, TakeBack) {
  // Nothing to take back after a new game: "u" is then a move text that fails.
  TranscriptResult r = RunTranscript("new\nu\nunmake\nfen\n");
  EXPECT_EQ(r.output, kStartFenLine);

  // A typed move is silent through a pipe; the take-back shows the board.
  r = RunTranscript("e2e4\nu\nu\nfen\n");
  EXPECT_TRUE(std::regex_match(r.output, std::regex(std::string(kBoardPattern) + kStartFenLine)))
      << r.output;
  EXPECT_EQ(r.output.substr(0, kStartBoard.size()), kStartBoard);
}

TEST(ConsoleTranscript, EngineMovePlaysAndShowsTheBoard) {
  // The rest is sent once the move is on the board.
  EngineProcess engine;
  ASSERT_TRUE(engine.Started());
  engine.Write("m 1\n");
  ASSERT_TRUE(engine.WaitForOutput("Hash Full", 5000)) << engine.Output();
  engine.Write("fen\nu\nfen\n");
  engine.CloseInput();
  EXPECT_EQ(engine.WaitForExit(3000), 0);
  const std::string out = engine.Output();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex("bestmove ([a-h][1-8][a-h][1-8])\n")))
      << out;
  const std::string after = out.substr(m.position(0) + m.length(0));
  // The board after the move, the FEN with Black to move, then the take-back's board.
  EXPECT_TRUE(std::regex_match(
      after, std::regex(std::string(kBoardPattern) +
                        "FEN of current position: [^ ]+ b KQkq [^ ]+ \\d+ 1\n" + kBoardPattern +
                        kStartFenLine)))
      << out;
  EXPECT_EQ(CountOf(out, "bestmove"), 1);
}

// Lines typed while the engine thinks run after its move, in order; the end of input does not
// cut its thinking time short.
TEST(ConsoleTranscript, LinesDuringTheEngineMoveRunAfterIt) {
  EngineProcess engine;
  ASSERT_TRUE(engine.Started());
  engine.Write("m 1\nfen\nu\nfen\n");
  ASSERT_TRUE(engine.WaitForOutput(kStartFenLine, 10000)) << engine.Output();
  engine.CloseInput();
  EXPECT_EQ(engine.WaitForExit(3000), 0);
  const std::string out = engine.Output();
  const size_t best = out.find("bestmove ");
  const size_t black = out.find("FEN of current position: rnbqkbnr/", best);
  ASSERT_NE(black, std::string::npos) << out;
  EXPECT_NE(out.substr(black, 80).find(" b KQkq "), std::string::npos) << out;
  EXPECT_GT(out.find(kStartFenLine), black) << out;

  const TranscriptResult r = RunTranscript("m 1\nfen\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.output, m, std::regex(" time ([0-9]+) nodes [0-9]+ nps [0-9]+ hashfull ")))
      << r.output;
  EXPECT_GE(std::stol(m[1]), 1000) << r.output;
  EXPECT_NE(r.output.find(" b KQkq "), std::string::npos) << r.output;
}

TEST(ConsoleTranscript, HugeMoveTimeMeansNoTimeLimit) {
  // A wrapped (negative) limit would stop the search at its first input check.
  EngineProcess engine;
  ASSERT_TRUE(engine.Started());
  // In milliseconds this is 99,999,999,000, over 46 times the largest 32-bit signed value.
  engine.Write("m 99999999\n");
  engine.Collect(400);
  EXPECT_EQ(engine.Output().find("bestmove"), std::string::npos) << engine.Output();
  // Stopping still plays the move found so far: the board follows, and the FEN then has Black to
  // move.
  engine.Write("stop\n");
  ASSERT_TRUE(engine.WaitForOutput("Hash Full", 5000)) << engine.Output();
  engine.Write("fen\n");
  ASSERT_TRUE(engine.WaitForOutput(" b KQkq ", 3000)) << engine.Output();
  engine.CloseInput();
  EXPECT_EQ(engine.WaitForExit(3000), 0);
}

TEST(ConsoleTranscript, BoardAfterMovesOnlyAtATerminal) {
  // Through a pipe: "new" and typed moves print nothing.
  TranscriptResult r = RunTranscript("e4\nnew\ne2e4\nNf6\n");
  EXPECT_EQ(r.output, "");

  // At a terminal both show the board (the output itself is still a pipe: no colours).
  EngineOptions options;
  options.terminalInput = true;
  EngineProcess engine(options);
  ASSERT_TRUE(engine.Started());
  ASSERT_TRUE(engine.WaitForOutput("commands\r\n\r\n", 3000)) << engine.Output();
  // The greeting must have arrived in full before its length is taken, since this offset cuts it
  // off below.
  const size_t greeting = engine.Output().size();
  engine.Write("e4\n");
  ASSERT_TRUE(engine.WaitForOutput("Hash Full", 3000)) << engine.Output();
  engine.Write("xyz\nnew\n");
  // The readyok reply marks the end: whatever "xyz" and "new" print has come before it.
  engine.Write("isready\n");
  ASSERT_TRUE(engine.WaitForOutput("readyok\n", 3000)) << engine.Output();
  // Two boards and readyok must fill this text exactly, so "xyz" printed nothing. Further down,
  // the offset 13 skips "Hash Full 0%" and its newline, landing on the second board.
  const std::string out = engine.Output().substr(greeting);
  EXPECT_TRUE(std::regex_match(out, std::regex(std::string(kBoardPattern) + kBoardPattern +
                                               "readyok\n")))
      << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  // The board after e4 has a white pawn on e4, the one after "new" the start position.
  EXPECT_EQ(out.substr(out.find("Hash Full") + 13, kStartBoard.size()), kStartBoard) << out;
  engine.CloseInput();
  EXPECT_EQ(engine.WaitForExit(3000), 0);
}

TEST(ConsoleTranscript, NoEscapeBytesThroughAPipe) {
  TranscriptResult r = RunTranscript("help\nb\nkiwi\ns 8/8/8/8/8/8/8/K6k w -\nm 0\nl\n");
  EXPECT_EQ(r.exitCode, 0);
  // Proves that a board was really drawn, so the missing escape byte is not just due to missing
  // output.
  EXPECT_NE(r.output.find("Stats"), std::string::npos);
  EXPECT_EQ(r.output.find('\x1b'), std::string::npos) << r.output;
}

}  // namespace
