/*
 * Plays games on a test engine, writes them out as PGN text and loads that text back, expecting
 * the same positions, move count and text. The fixture gives a test its own engine; its helpers
 * play move texts and walk the history backwards and forwards again, so a comparison covers the
 * whole game and not just the last board. Further tests load foreign PGN styles, check that a
 * refused text leaves the current game as it was, and run the file functions and the console
 * commands over real files in a temporary directory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "board/castling.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "console/game_history.h"
#include "console/pgn.h"
#include "test_support.h"
#include "transcript.h"

namespace {

// Each test's own engine and its game.
class PgnTest : public ::testing::Test {
 protected:
  // SetUp runs after the fixture's members are built and before the test body, so the tables are
  // ready before a move is played.
  void SetUp() override { InitEngineTablesOnce(); }

  // Plays the texts (SAN or coordinates); every one must be legal.
  void Play(const std::vector<std::string>& moves) {
    // A failed ASSERT returns from Play alone; the calling test runs on from the position reached
    // so far.
    for (const std::string& m : moves) ASSERT_TRUE(engine.PlayMoveText(m)) << m << " in " << PositionToFen(pos);
  }

  // The positions the game went through, its start included: take-backs walk them.
  std::vector<std::string> PositionsBack() {
    // The result runs from the current position back to the start, so a game of 3 moves gives 4
    // FENs. The moves are replayed afterwards, which leaves the engine where it was.
    std::vector<std::string> fens{PositionToFen(pos)};
    std::vector<std::string> replay;  // newest first; a move's text is that of its own position
    while (engine.history.count() > 0) {
      // The move is copied out first, because the take-back shortens the history that holds it.
      const Move m = engine.history.entries.back().move;
      engine.TakeBack();
      replay.push_back(MoveToText(pos, m, false));
      fens.push_back(PositionToFen(pos));
    }
    // Walking the newest-first list from its end plays the oldest move first. The index is tested
    // before it is lowered, so 3 moves visit 2, 1, 0 and an empty list visits nothing. EXPECT is
    // used because ASSERT cannot return from a function with a result.
    for (size_t i = replay.size(); i-- > 0;) EXPECT_TRUE(engine.PlayMoveText(replay[i])) << replay[i];
    return fens;
  }

  // Must stay declared before pos, which is bound to this engine's position during construction.
  TestEngine engine;
  const Position& pos = engine.Pos();
};

TEST_F(PgnTest, GamesSurviveARoundTrip) {
  struct Case {
    const char* name;
    const char* fen;
    std::vector<std::string> moves;
    const char* mustContain;  // in the movetext
  };
  // The Black-to-move game starts at move 30, so its text must open with "30..." and reach 31 at
  // White's reply. The mate case has no result given by hand; 0-1 has to come from the final
  // position.
  const Case cases[] = {
      {"both castlings", StartFen,
       {"e4", "e5", "Nf3", "Nc6", "Bc4", "Nf6", "O-O", "d6", "d3", "Bg4", "Nc3", "Qd7", "Be3", "O-O-O"},
       "7. Be3 O-O-O"},
      {"en passant", StartFen, {"e4", "a6", "e5", "d5", "exd6"}, "3. exd6"},
      {"promotions", "1n5k/P7/8/8/8/8/p6K/8 w - - 0 1",
       {"axb8=R+", "Kg7", "Rb2", "a1=N", "Rb1", "Nc2"}, "1. axb8=R+ Kg7 2. Rb2 a1=N"},
      {"Chess960 castling", "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1",
       {"O-O", "O-O-O", "Rfe1", "Kb8"}, "1. O-O O-O-O 2. Rfe1 Kb8"},
      {"from a FEN, Black to move", "6k1/5pp1/p6p/1p1r4/8/P5P1/1P3P1P/2R3K1 b - - 3 30",
       {"Rd2", "Rc8+", "Kh7", "Rc7"}, "30... Rd2 31. Rc8+ Kh7 32. Rc7"},
      {"mate", StartFen, {"f3", "e5", "g4", "Qh4#"}, "2. g4 Qh4# 0-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(engine.SetBoard(c.fen, false));
    Play(c.moves);
    const std::vector<std::string> before = PositionsBack();
    const std::string pgn = GameToPgn(engine);
    EXPECT_NE(pgn.find(c.mustContain), std::string::npos) << pgn;
    const bool fromStart = std::string(c.fen) == StartFen;
    // The SetUp tag must appear exactly when the game starts from another position than the usual
    // one.
    EXPECT_EQ(pgn.find("[SetUp \"1\"]") != std::string::npos, !fromStart) << pgn;
    EXPECT_EQ(pgn.find("[Variant \"Chess960\"]") != std::string::npos,
              std::string(c.name) == "Chess960 castling") << pgn;

    // Clears the board and history, so what is compared below can only come from the loaded text.
    engine.SetBoard(StartFen, false);
    ASSERT_EQ(LoadPgnGame(engine, pgn), "") << pgn;
    EXPECT_EQ(engine.history.count(), static_cast<int>(c.moves.size()));
    EXPECT_EQ(PositionsBack(), before);
    // Writing the loaded game again must give the identical text, tags included.
    EXPECT_EQ(GameToPgn(engine), pgn);
  }
}

TEST_F(PgnTest, WritesTheSevenTagsAndTheResult) {
  Play({"f3", "e5", "g4", "Qh4#"});
  const std::string pgn = GameToPgn(engine);
  // The Date entry stops at its opening quote, so the tag must be there but its value is left
  // open.
  const char* tags[] = {"[Event \"?\"]\n", "[Site \"?\"]\n", "[Date \"", "[Round \"?\"]\n",
                        "[White \"?\"]\n", "[Black \"?\"]\n", "[Result \"0-1\"]\n"};
  // Each search starts where the previous tag was found, which turns a presence check into an
  // order check.
  size_t at = 0;
  for (const char* tag : tags) {
    const size_t found = pgn.find(tag, at);
    ASSERT_NE(found, std::string::npos) << tag << " in order in\n" << pgn;
    at = found;
  }
  EXPECT_NE(pgn.find("\n\n1. f3 e5 2. g4 Qh4# 0-1\n"), std::string::npos) << pgn;
  engine.SetBoard(StartFen, false);
  Play({"e4"});
  // An unfinished game gets "*" in both places. The pattern spans the tag and the moves, so Result
  // must be the last tag before the blank line.
  EXPECT_NE(GameToPgn(engine).find("[Result \"*\"]\n\n1. e4 *\n"), std::string::npos);
}

TEST_F(PgnTest, ReadsWhatOtherProgramsWrite) {
  struct Case {
    const char* name;
    const char* text;
    const char* fen;  // the final position
    int plies;
  };
  const char* afterItalian = "r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
  // Six half-moves reach the shared position; the last four are piece moves, hence its clock of 4
  // and move number 4. In the castling case Bxf7 gives check without a "+", and must still be
  // accepted. The FEN game expects e3 as en-passant square although no black pawn could take
  // there.
  const Case cases[] = {
      {"comments, NAGs, variations, annotations",
       "[Event \"x\"]\n[White \"A \\\"B\\\" C\"]\n\n1. e4 {best by test} e5 $1 2. Nf3!? (2. f4 exf4 "
       "(2... d5) 3. Nf3) Nc6 ; a rest-of-line comment (\n3. Bc4?! Bc5!! *\n",
       afterItalian, 6},
      {"numbers glued to moves, no check marks", "1.e4 e5 2.Nf3 Nc6 3.Bc4 Bc5 1-0", afterItalian, 6},
      {"escape line and a second game", "% produced by a program\n1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 "
       "1/2-1/2\n\n[Event \"next\"]\n1. d4 *\n", afterItalian, 6},
      {"castling with zeros, a check written or not",
       "1. e4 e5 2. Nf3 Nf6 3. Bc4 Bc5 4. 0-0 0-0 5. Bxf7 Kh8 *",
       "rnbq1r1k/pppp1Bpp/5n2/2b1p3/4P3/5N2/PPPP1PPP/RNBQ1RK1 w - - 1 6", 10},
      {"a game from a FEN", "[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 12\"]\n\n12... Kd7 "
       "13. e4 *", "8/3k4/8/8/4P3/8/8/4K3 b - e3 0 13", 2},
      {"tags alone", "[Event \"no moves\"]\n[Result \"*\"]\n\n*\n", StartFen, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.SetBoard(StartFen, false);
    ASSERT_EQ(LoadPgnGame(engine, c.text), "");
    EXPECT_EQ(PositionToFen(pos), c.fen);
    EXPECT_EQ(engine.history.count(), c.plies);
  }
  // A loaded game's own tags are written again.
  engine.SetBoard(StartFen, false);
  // The White tag holds escaped quotes, so this also shows that they are unescaped and escaped
  // consistently.
  ASSERT_EQ(LoadPgnGame(engine, cases[0].text), "");
  EXPECT_NE(GameToPgn(engine).find("[White \"A \\\"B\\\" C\"]"), std::string::npos) << GameToPgn(engine);
}

TEST_F(PgnTest, BadTextsAreRefusedAndTheGameKept) {
  struct Case {
    // A std::string and not a C string, since one case holds a zero byte: its length of 8 is
    // passed explicitly, or the text would end after "1. e4".
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"", "no game found"},
      {"  \n\n", "no game found"},
      {"[Event \"cut", "the tag Event is not closed"},
      {"[Event \"x\"\n1. e4 *", "the tag Event is not closed"},
      {"[ \"x\"]", "a tag is not well formed"},
      {"1. e4 e5 2. Nf3", "the game has no result at its end (the text may be cut short)"},
      {"1. e4 e5 2. Ke3 *", "illegal move 2. Ke3"},
      {"1. e4 e5 2. Nf3 Nf3 *", "illegal move 2... Nf3"},
      {"1. e5 *", "illegal move 1. e5"},
      {"1. e4 {no end 1-0", "a comment is not closed"},
      {"1. e4 (1. d4 d5 *", "a variation is not closed"},
      {"1. e4 ) *", "a ')' closes no variation"},
      {"[FEN \"8/8/8 w\"]\n\n*", "its FEN tag is refused: "},
      {"[Variant \"crazyhouse\"]\n\n*", "the variant crazyhouse is not played here"},
      {std::string("1. e4\0 *", 8), "not a PGN text (it holds binary data)"},
      {"1. e4 e5 [Event \"y\"] *", "the first game has no result at its end"},
      {"\x89PNG\r\n\x1a\n", "the game has no result at its end"},
      {"\x89PNG\r\n\x1a\n *", "illegal move 1. \x89PNG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    engine.SetBoard(StartFen, false);
    // The kept game differs from the refused texts. "1. e4 e5 2. Ke3 *" has two legal moves before
    // the bad one, and these must not show up in it.
    Play({"d4", "d5", "c4"});
    const std::vector<std::string> before = PositionsBack();
    const std::string pgnBefore = GameToPgn(engine);
    const std::string error = LoadPgnGame(engine, c.text);
    // Only the start of the error is compared, because the FEN refusal goes on with a reason. An
    // empty error, meaning success, fails here too.
    EXPECT_EQ(error.substr(0, std::string(c.message).size()), c.message);
    EXPECT_EQ(PositionsBack(), before);
    EXPECT_EQ(GameToPgn(engine), pgnBefore);
  }
}

TEST(PgnFiles, OnlyRegularFilesAreOpened) {
  TempDir dir;
  const std::string fifo = dir.Path() + "/fifo";
  // Opening a pipe that nobody holds at the other end normally blocks, so a missing file-type
  // check could hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string content;
  // None of these may block or touch the thing named.
  EXPECT_EQ(ReadRegularFile(fifo, content), "not a regular file");
  EXPECT_EQ(ReadRegularFile(dir.Path(), content), "not a regular file");
  EXPECT_EQ(ReadRegularFile("/dev/null", content), "not a regular file");
  EXPECT_EQ(WriteRegularFile(fifo, "x"), "not a regular file");
  // Any error will do for a directory here; its wording is not fixed.
  EXPECT_NE(WriteRegularFile(dir.Path(), "x"), "");
  EXPECT_EQ(WriteRegularFile("/dev/null", "x"), "not a regular file");
  EXPECT_NE(ReadRegularFile(dir.Path() + "/missing.pgn", content), "");

  const std::string file = dir.Path() + "/game.pgn";
  ASSERT_EQ(WriteRegularFile(file, "a long first text"), "");
  ASSERT_EQ(WriteRegularFile(file, "short"), "");  // replaced, not overwritten in part
  ASSERT_EQ(ReadRegularFile(file, content), "");
  // Without truncation, the five new letters would leave the old tail behind: "shortg first text".
  EXPECT_EQ(content, "short");
}

TEST(PgnTranscript, SaveAndLoadThroughAPipe) {
  TempDir dir;
  const std::string file = dir.Path() + "/game.pgn";
  // The "new" between saving and loading empties the game, so the position printed by "fen" must
  // come from the file. Two failing loads follow, then both commands without a file name.
  TranscriptResult r = RunTranscript(
      "position startpos moves e2e4 c7c5 g1f3\nsavepgn " + file + "\nnew\nloadpgn " + file +
      "\nfen\nloadpgn " + dir.Path() + "/none.pgn\nloadpgn " + dir.Path() +
      "\nloadpgn\nsavepgn\nquit\n");
  EXPECT_EQ(r.exitCode, 0);
  const std::string expected =
      "Game saved to " + file + "\n" + "Loaded " + file +
      ": 3 half-moves, Black to move, move 2\n"
      "FEN of current position: rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2\n"
      "loadpgn: " + dir.Path() + "/none.pgn: No such file or directory; the game is kept\n"
      "loadpgn: " + dir.Path() + ": not a regular file; the game is kept\n"
      "Usage: loadpgn <file>\n";
  // Has to be an ASSERT: with output shorter than expected, the substr below would throw.
  ASSERT_EQ(r.output.substr(0, expected.size()), expected) << r.output;
  const std::string rest = r.output.substr(expected.size());
  // Without a file name, savepgn prints the game itself. The 13 characters are the whole Event
  // line, its newline and the bracket of the next tag.
  EXPECT_EQ(rest.substr(0, 13), "[Event \"?\"]\n[") << rest;
  EXPECT_NE(rest.find("\n\n1. e4 c5 2. Nf3 *\n"), std::string::npos) << rest;
}

}  // namespace
