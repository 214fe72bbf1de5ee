// Chess960 through the pipe: the UCI_Chess960 option, castling moves read and written in both
// forms, and «new960» at the console.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "transcript.h"

namespace {

// Runs the commands one after another, as command-line arguments (so none is dropped while a
// search runs), and returns what the engine wrote.
std::string RunCommands(const std::vector<std::string>& commands) {
  EngineOptions options;
  options.args = commands;
  // Nothing on standard input: a "quit" there could be read by a search's input check and end
  // the program before its bestmove.
  const TranscriptResult r = RunTranscript("", options);
  EXPECT_EQ(r.exitCode, 0);
  return r.output;
}

std::string LineStarting(const std::string& out, const std::string& prefix) {
  const size_t at = out.find(prefix);
  if (at == std::string::npos) return "";
  return out.substr(at, out.find('\n', at) - at);
}

const std::string kChess960On = "setoption name UCI_Chess960 value true";

// A standard opening in which White castles king side and Black queen side.
const char* const kCastlingGame =
    "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 %s d7d6 d2d3 c8g4 b1c3 d8d7 c1e3 %s";
const char* const kAfterGame =
    "FEN of current position: 2kr2nr/pppq1ppp/2np4/2b1p3/2B1P1b1/2NPBN2/PPP2PPP/R2Q1RK1 w - - 5 8";

std::string Game(const char* whiteCastles, const char* blackCastles) {
  char line[256];
  std::snprintf(line, sizeof line, kCastlingGame, whiteCastles, blackCastles);
  return line;
}

TEST(Chess960Transcript, CastlingMovesReadInEitherForm) {
  // King takes rook is read with the option on or off; the king's two-square step where the
  // king and rook stand as in standard chess; SAN always.
  const struct {
    bool chess960;
    const char* white;
    const char* black;
  } cases[] = {
      {true, "e1h1", "e8a8"}, {true, "e1g1", "e8c8"}, {false, "e1g1", "e8c8"},
      {false, "e1h1", "e8a8"}, {true, "O-O", "O-O-O"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> commands;
    if (c.chess960) commands.push_back(kChess960On);
    commands.push_back(Game(c.white, c.black));
    commands.push_back("fen");
    EXPECT_EQ(LineStarting(RunCommands(commands), "FEN of"), kAfterGame) << c.white << " " << c.black;
  }
}

TEST(Chess960Transcript, CastlingWrittenAsTheOptionSays) {
  const std::string before = "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 f8c5";
  // Off: the two-square step, as ever.
  std::string out = RunCommands({before, "go depth 2 searchmoves e1h1"});
  EXPECT_EQ(LineStarting(out, "bestmove"), "bestmove e1g1") << out;
  // On: the king takes its rook, in the bestmove and in the pv.
  out = RunCommands({kChess960On, before, "go depth 2 searchmoves O-O"});
  EXPECT_EQ(LineStarting(out, "bestmove"), "bestmove e1h1") << out;
  EXPECT_NE(out.find(" pv e1h1 "), std::string::npos) << out;
  // A Chess960 start position: castling where king and rook swap is king takes rook either way.
  const std::string swap = "position fen 4k3/8/8/8/8/8/8/5KR1 w G - 0 1";
  out = RunCommands({swap, "go depth 1 searchmoves f1g1"});
  EXPECT_EQ(LineStarting(out, "bestmove"), "bestmove f1g1") << out;
  out = RunCommands({swap, "list"});
  EXPECT_NE(out.find("f1g1 O-O "), std::string::npos) << out;
}

TEST(Chess960Transcript, PlaysThroughAChess960Game) {
  // Start position 0 (bbqnnrkr): Black castles king side without its king moving, White
  // queen side with its king crossing four squares; then the engine answers with a move.
  const std::string out = RunCommands({kChess960On,
                               "position fen bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1 "
                               "moves d2d3 g7g6 d1c3 e8f6 c1d2 d8e6 e1f3 f8e8 c3e4 g8h8 g1f1",
                               "fen", "go depth 4"});
  EXPECT_EQ(LineStarting(out, "FEN of"),
            "FEN of current position: bbq1rrk1/pppppp1p/4nnp1/8/4N3/3P1N2/PPPQPPPP/BBKR3R b - - 9 6")
      << out;
  EXPECT_NE(LineStarting(out, "bestmove "), "") << out;
}

TEST(Chess960Transcript, New960SetsUpNumberedStartPositions) {
  std::string out = RunCommands({"new960 518", "fen"});
  EXPECT_EQ(LineStarting(out, "FEN of"),
            "FEN of current position: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  out = RunCommands({"new960 0", "fen"});
  EXPECT_EQ(LineStarting(out, "FEN of"),
            "FEN of current position: bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1");
  out = RunCommands({"new960", "fen"});  // a random one
  EXPECT_NE(out.find("/pppppppp/8/8/8/8/PPPPPPPP/"), std::string::npos) << out;
  EXPECT_NE(out.find(" w KQkq - 0 1"), std::string::npos) << out;
  for (const char* bad : {"new960 960", "new960 -1", "new960 x", "new960 5x"}) {
    out = RunCommands({"setboard 8/8/8/8/8/8/8/K1k5 w - - 0 1", bad, "fen"});
    EXPECT_NE(out.find("Usage: new960 [0..959]"), std::string::npos) << bad;
    EXPECT_NE(out.find("FEN of current position: 8/8/8/8/8/8/8/K1k5 w - - 0 1"),
              std::string::npos)
        << bad << out;  // the position stays
  }
}

}  // namespace
