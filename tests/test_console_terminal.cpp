/*
 * Checks what the console adds for a person at a terminal: answers to refused lines, game-end
 * announcements, the board after typed moves and the engine naming its move. Most tests set up a
 * game, send one line through AtTerminalRun and compare the cleaned text, often with the position
 * as well. Game ends are also checked directly, from the position and the engine's gameKeys. The
 * last test sends similar lines through a pipe and expects none of these additions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/position.h"
#include "console/game_history.h"
#include "console/gameend.h"
#include "console/pgn.h"
#include "console/terminal.h"
#include "core/platform.h"
#include "core/settings.h"
#include "test_support.h"
#include "transcript.h"

namespace {

// What a person at a terminal sees, with the colours taken out so the texts compare plainly.
// Only an engine that prints to a terminal answers typed words.
std::string AtTerminalRun(TerminalTestEngine& engine, const std::string& line) {
  // Drops what earlier commands printed, so the result belongs to this line alone.
  engine.TakeOutput();
  engine.Execute(line);
  std::string text = engine.TakeOutput();
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    // Skips to the 'm' that ends a colour escape; the loop's own step then passes the 'm'. In
    // "\x1b[92mHi" the next character looked at is 'H'. An escape with another ending would
    // swallow text up to the next 'm'.
    if (text[i] == '\x1b') {
      while (i < text.size() && text[i] != 'm') ++i;
      continue;
    }
    // Without the carriage returns, CR LF and LF lines compare alike.
    if (text[i] != '\r') plain += text[i];
  }
  return plain;
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitEngineTablesOnce();
    engine.SetBoard(StartFen, false);
    // With no side given to the engine, it does not answer typed moves by itself; a test that
    // wants replies sends "play black".
    engine.engineSide = NoSide;
  }
  void TearDown() override {
    engine.SetBoard(StartFen, false);
    engine.engineSide = NoSide;
    engine.shared.options.limitStrength = false;
  }
  void Play(const std::vector<std::string>& moves) {
    // A refused move leaves Play alone: the failure is recorded, but the calling test goes on.
    for (const std::string& m : moves) ASSERT_TRUE(engine.PlayMoveText(m)) << m;
  }
  // The leading :: is needed, because inside the class the plain name finds this one-argument
  // member and hides the free function.
  std::string AtTerminalRun(const std::string& line) { return ::AtTerminalRun(engine, line); }
  TerminalTestEngine engine;
  const Position& pos = engine.Pos();
};

TEST_F(TerminalTest, EveryRefusedLineIsAnswered) {
  struct Case {
    const char* fen;
    std::vector<std::string> moves;
    const char* line;
    const char* answer;
  };
  // The same start position, under a name that marks the games ending in fool's mate.
  const char* fool = StartFen;
  // Nc6 and b5 are moves Black could make from the start, so the answer says whose turn it is; Ke3
  // fits neither side and is called illegal. A reason follows in brackets where one is known: a
  // pin, a check, a missing '+', or a finished game.
  const Case cases[] = {
      {StartFen, {}, "foo", "Unknown command: foo (type help for the list of commands)\n"},
      {StartFen, {}, "Ke3", "Illegal move: Ke3\n"},
      {StartFen, {}, "e2e5", "Illegal move: e2e5\n"},
      {StartFen, {}, "Nc6", "White is to move\n"},
      {StartFen, {}, "b5", "White is to move\n"},
      {StartFen, {}, "Pe5", "Illegal move: Pe5\n"},
      {StartFen, {}, "O-O", "Illegal move: O-O\n"},
      {StartFen, {}, "Bc4", "Illegal move: Bc4\n"},
      {StartFen, {}, "hello", "Unknown command: hello (type help for the list of commands)\n"},
      {StartFen, {}, "e9", "Unknown command: e9 (type help for the list of commands)\n"},
      {StartFen, {"e4"}, "Nf3", "Black is to move\n"},
      {StartFen, {"e4"}, "e5e4", "Illegal move: e5e4\n"},
      {StartFen, {}, "u", "Nothing to take back\n"},
      {StartFen, {}, "back", "Nothing to take back\n"},
      {StartFen, {}, "stop", "stop: no search is running\n"},
      {StartFen, {}, "quit now", "Type quit alone on a line to leave\n"},
      {StartFen, {}, "s", "Usage: setboard <FEN>\n"},
      {StartFen, {}, "setoption name Hash value 16", "Done\n"},
      // Pinned: the bishop may not leave the king's line.
      {"4k3/8/8/8/b7/8/2B5/3K4 w - - 0 1", {}, "Bd3", "Illegal move: Bd3 (the king would be in check)\n"},
      {"4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", {}, "Kf2", "Illegal move: Kf2 (the king is in check)\n"},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", {}, "Ra8", "Illegal move: Ra8 (it gives check: type Ra8+)\n"},
      {fool, {"f3", "e5", "g4", "Qh4#"}, "e3",
       "Illegal move: e3 (the game is over: Checkmate: Black wins, 0-1)\n"},
      {fool, {"f3", "e5", "g4", "Qh4#"}, "m",
       "No move to play: the game is over (Checkmate: Black wins, 0-1)\n"},
  };
  for (const Case& c : cases) {
    // Names the typed line in any failure of this turn, including one inside Play.
    SCOPED_TRACE(c.line);
    ASSERT_TRUE(engine.SetBoard(c.fen, false));
    Play(c.moves);
    // Taken after the set-up moves, so the check below covers the typed line alone.
    const std::string fen = PositionToFen(pos);
    EXPECT_EQ(AtTerminalRun(c.line), c.answer);
    EXPECT_EQ(PositionToFen(pos), fen);
  }
}

TEST_F(TerminalTest, GameEndsAreAnnounced) {
  struct Case {
    const char* fen;
    std::vector<std::string> moves;
    const char* announcement;  // "" while the game goes on
    // The result is written in the PGN form "1/2-1/2", while the announcement uses the half sign.
    const char* result;
  };
  // Several rows stand in pairs on both sides of a limit. The knights return to the start position
  // after 4 and 8 half-moves, so its third occurrence comes with the eighth and not the seventh. A
  // quiet rook move takes the clock from 98 to 99, which plays on, or from 99 to 100, which is a
  // draw.
  const Case cases[] = {
      {StartFen, {"f3", "e5", "g4"}, "", "*"},
      {StartFen, {"f3", "e5", "g4", "Qh4#"}, "Checkmate: Black wins, 0-1", "0-1"},
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {"Ra8#"}, "Checkmate: White wins, 1-0", "1-0"},
      {"7k/8/6Q1/8/8/8/8/K7 w - - 0 1", {"Qf7"}, "Stalemate: draw, \xC2\xBD-\xC2\xBD", "1/2-1/2"},
      {StartFen, {"Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1"}, "", "*"},
      {StartFen, {"Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1", "Ng8"},
       "Draw by threefold repetition, \xC2\xBD-\xC2\xBD", "1/2-1/2"},
      {"4k3/8/8/8/8/8/3R4/4K3 w - - 98 80", {"Rd3"}, "", "*"},
      {"4k3/8/8/8/8/8/3R4/4K3 w - - 99 80", {"Rd3"}, "Draw by the fifty-move rule, \xC2\xBD-\xC2\xBD", "1/2-1/2"},
      // Mate on the hundredth half-move is still mate.
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 99 80", {"Ra8#"}, "Checkmate: White wins, 1-0", "1-0"},
      {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", {"Kxd2"}, "Draw: neither side can mate, \xC2\xBD-\xC2\xBD", "1/2-1/2"},
      {"4k3/8/8/8/8/8/3r4/4KN2 w - - 0 1", {"Kxd2"}, "Draw: neither side can mate, \xC2\xBD-\xC2\xBD", "1/2-1/2"},
      // Bishops all on dark squares (f8, c1): dead. On both colours, or with a knight: play
      // goes on.
      {"4kb2/8/8/8/8/8/3r4/2B1K3 w - - 0 1", {"Kxd2"}, "Draw: neither side can mate, \xC2\xBD-\xC2\xBD", "1/2-1/2"},
      {"4k1b1/8/8/8/8/8/3r4/2B1K3 w - - 0 1", {"Kxd2"}, "", "*"},
      {"4k1n1/8/8/8/8/8/3r4/2B1K3 w - - 0 1", {"Kxd2"}, "", "*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    ASSERT_TRUE(engine.SetBoard(c.fen, false));
    Play(c.moves);
    const GameEnd end = CurrentGameEnd(pos, engine.gameKeys);
    EXPECT_EQ(GameEndText(end), c.announcement);
    // STREQ compares the characters; EXPECT_EQ would compare two pointers.
    EXPECT_STREQ(end.result, c.result);
  }
}

TEST_F(TerminalTest, ALoadedGameKeepsItsRepetitions) {
  // An empty string means that the game was loaded; otherwise the returned text appears in the
  // failure.
  ASSERT_EQ(LoadPgnGame(engine, "1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 4. Ng1 Ng8 *"), "");
  EXPECT_EQ(engine.gameKeys.size(), 8u);  // the search sees the game's positions too
  EXPECT_EQ(CurrentGameEnd(pos, engine.gameKeys).kind, GameEndKind::Repetition);
  // Positions before the last half-move have occurred twice at most, so the draw must disappear.
  engine.TakeBack();
  EXPECT_EQ(CurrentGameEnd(pos, engine.gameKeys).kind, GameEndKind::None);
}

TEST_F(TerminalTest, TypedMovesShowTheBoardAndTheEnd) {
  Play({"f3", "e5", "g4"});
  const std::string out = AtTerminalRun("Qh4#");
  // Rank 4 after its number and a space: six empty squares of two blanks each, then the white pawn
  // on g4 and the black queen on h4.
  EXPECT_NE(out.find("4             \xE2\x99\x99 \xE2\x99\x9B \n"), std::string::npos) << out;
  EXPECT_NE(out.find("  a b c d e f g h\nWhite to move, move 3, in check\nStatic eval "), std::string::npos) << out;
  EXPECT_NE(out.find(" (from White's side)\nHash "), std::string::npos) << out;
  // The announcement with its line feed is 27 characters long, and it must be the very last thing
  // printed.
  EXPECT_EQ(out.substr(out.size() - 27), "Checkmate: Black wins, 0-1\n") << out;
  // One command takes back a full move.
  AtTerminalRun("back");
  // Both Qh4# and g4 are gone, so White is to move again at move 2.
  EXPECT_EQ(PositionToFen(pos), "rnbqkbnr/pppp1ppp/8/4p3/8/5P2/PPPPP1PP/RNBQKBNR w KQkq e6 0 2");
}

TEST_F(TerminalTest, TheEngineSaysWhatItPlays) {
  Play({"e4"});
  DEFAULT_MOVE_TIME = 0;  // no clock: the search stops at its first check
  const std::string out = AtTerminalRun("m");
  DEFAULT_MOVE_TIME = 5;
  // The protocol's info and bestmove lines must give way to the sentence looked for below.
  EXPECT_EQ(out.find("info"), std::string::npos) << out;
  EXPECT_EQ(out.find("bestmove"), std::string::npos) << out;
  const size_t at = out.find("Tuvrik plays 1... ");
  ASSERT_NE(at, std::string::npos) << out;
  // The search starts at the sentence found above, so the depth has to follow it.
  EXPECT_NE(out.find(", depth ", at), std::string::npos) << out;
  EXPECT_EQ(engine.history.count(), 2);
  // With the engine playing Black, a typed move gets its answer.
  AtTerminalRun("play black");
  DEFAULT_MOVE_TIME = 0;
  const std::string reply = AtTerminalRun("d4");
  DEFAULT_MOVE_TIME = 5;
  EXPECT_NE(reply.find("Tuvrik plays 2... "), std::string::npos) << reply;
  // Two half-moves before, then d4 and the reply: "play black" itself added none, since White was
  // to move.
  EXPECT_EQ(engine.history.count(), 4);
}

TEST(TerminalText, ScoresInPawns) {
  // Centipawns become pawns with two decimals and a sign, except for zero. The case -12 matters
  // because -12 / 100 is 0 in whole numbers, which would lose the minus.
  const std::pair<int, const char*> cases[] = {
      {0, "0.00"}, {5, "+0.05"}, {-12, "-0.12"}, {100, "+1.00"}, {-250, "-2.50"}, {12345, "+123.45"}};
  for (const auto& [cp, text] : cases) EXPECT_EQ(PawnsText(cp), text) << cp;
}

// Through a pipe a person's additions never appear: refused words stay silent, the words a
// terminal takes are move texts, the board and "move" print what they always did.
TEST(TerminalTranscript, NothingAddedThroughAPipe) {
  // The lines before "m 0" must print nothing, even the accepted option and position. The position
  // is already mate, so "m 0" has no move to give and shows the board.
  TranscriptResult r = RunTranscript(
      "foo\nKe3\nNc6\nu\nback\nplay\nthinking on\nstop\nquit now\ns\n"
      "setoption name Hash value 16\nposition startpos moves f2f3 e7e5 g2g4 d8h4\nm 0\nfen\n"
      "quit\n");
  EXPECT_EQ(r.exitCode, 0);
  const std::string expected =
      "info depth 0 score mate 0\r\nbestmove (none)\n"
      "\xE2\x99\x9C \xE2\x99\x9E \xE2\x99\x9D   \xE2\x99\x9A \xE2\x99\x9D \xE2\x99\x9E \xE2\x99\x9C \r\n";
  // Comparing from the first character proves the silence of the earlier lines: any answer to them
  // would stand in front.
  ASSERT_EQ(r.output.substr(0, expected.size()), expected) << r.output;
  // The evaluation's number is left out of the comparison. The next search begins at this place,
  // so the hash lines and the FEN must come after it.
  const size_t stats = r.output.find("Stats\r\nPly 6\r\nStatic Eval ");
  EXPECT_NE(stats, std::string::npos) << r.output;
  EXPECT_NE(r.output.find(
                " cp\r\nHash 16 MB\r\nHash Full 0%\n"
                "FEN of current position: rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3\n",
                stats),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("Illegal"), std::string::npos);
  EXPECT_EQ(r.output.find("Checkmate"), std::string::npos);
}

}  // namespace
