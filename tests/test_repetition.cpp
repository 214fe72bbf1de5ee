// Repetitions with the game's positions before the search root: moves played by "position
// ... moves", typed at the console or taken back are known to the repetition test.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/notation.h"
#include "board/position.h"
#include "board/queries.h"
#include "console/game_history.h"
#include "core/settings.h"
#include "search/history.h"
#include "search/limits.h"
#include "search/score.h"
#include "search/params.h"
#include "test_support.h"

namespace {

// Each test's own engine: its game, its keys and its searches.
class Repetition : public ::testing::Test {
 protected:
  void SetUp() override { InitEngineTablesOnce(); }

  // Runs the command lines on the engine and returns what they printed.
  std::string Run(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) engine.Execute(line);
    return engine.TakeOutput();
  }

  TestEngine engine;
  Position& pos = engine.Pos();
};

std::string LastInfo(const std::string& out) {
  std::string found;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("info depth", 0) == 0 && line.find(" pv ") != std::string::npos) found = line;
  return found;
}

std::string BestMove(const std::string& out) {
  const size_t at = out.rfind("bestmove ");
  return at == std::string::npos ? "" : out.substr(at + 9, out.find('\n', at) - at - 9);
}

// The lost side's threefold, the winning side's detour around one, and a position repeated only
// once before the root, which is no draw yet.
TEST_F(Repetition, GameHistoryDecidesDraws) {
  const std::string lost = "position fen 6k1/Q4ppp/R7/8/8/8/8/7K w - - 0 1 moves ";
  // From this FEN alone the mate starts with b1g1; after h8h7 g1b1 h7h8 twice more it would
  // bring back the FEN's position for the third time.
  const std::string won = "position fen 7k/8/5K2/8/8/8/8/6Q1 b - - 0 1 moves ";
  const std::string cycle = "h8h7 g1b1 h7h8 b1g1 h8h7 g1b1 h7h8";
  struct Case {
    std::string position;
    const char* best;     // nullptr: any move but `notBest`, or any move at all
    const char* notBest;
    const char* score;    // the start of the final score; nullptr: lost (mated, or 10 pawns down)
  } const cases[] = {
      {lost + "h1g1 g8f8 g1h1 f8g8 h1g1 g8f8 g1h1", "f8g8", nullptr, "score cp 0 "},
      {lost + "h1g1 g8f8 g1h1", nullptr, nullptr, nullptr},
      {"position fen 7k/8/5K2/8/8/8/8/1Q6 w - - 0 1", "b1g1", nullptr, "score mate 2 "},
      {won + cycle, nullptr, "b1g1", "score mate "},
      // The same cycle once: the position after b1g1 would stand there a second time only.
      {won + "h8h7 g1b1 h7h8", "b1g1", nullptr, "score mate 2 "},
  };
  for (const Case& c : cases) {
    engine.NewGame();
    const std::string out = Run({c.position, "go depth 12"});
    const std::string info = LastInfo(out);
    if (c.best) {
      EXPECT_EQ(BestMove(out), c.best) << c.position << "\n" << out;
    }
    if (c.notBest) {
      EXPECT_NE(BestMove(out), c.notBest) << c.position << "\n" << out;
    }
    if (c.score) {
      EXPECT_NE(info.find(c.score), std::string::npos) << c.position << "\n" << info;
    } else {
      EXPECT_LE(ScoreOf(info), -1000) << c.position << "\n" << info;
    }
  }
}

// A castling right lost by a king's trip out and back makes a new position: the one of the FEN
// does not count among its occurrences, so the lost side has no threefold to run to.
TEST_F(Repetition, CastlingRightsChangeTheKey) {
  const std::string base = "position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1f1 e8d8 f1e1 d8e8";
  const std::string out = Run({base + " e1f1 e8d8 f1e1", "go depth 9"});
  EXPECT_EQ(LastInfo(out).find("score cp 0 "), std::string::npos) << out;
  // One cycle more: the position after d8e8 has stood there twice without the right, and a
  // third time is a draw.
  engine.NewGame();
  const std::string again = Run({base + " e1f1 e8d8 f1e1 d8e8 e1f1 e8d8 f1e1", "go depth 9"});
  EXPECT_EQ(BestMove(again), "d8e8") << again;
  EXPECT_NE(LastInfo(again).find("score cp 0 "), std::string::npos) << again;
}

// The window of the test: the game's keys count only as far back as the last capture, pawn move
// or null move; a key met once before the root needs a second one for a draw, the root itself
// does not.
TEST_F(Repetition, WindowIntoTheGame) {
  const char* fen = "4k3/8/8/4p3/8/8/4P3/RN2K3 w - - 10 30";
  // The position of `fen` as a game records it when it comes from Black's double step: the
  // edge of the window is always right after a pawn move, and a double step leaves an
  // en-passant square that no pawn here can take.
  Run({"position fen 4k3/4p3/8/8/8/8/4P3/RN2K3 b - - 0 29 moves e7e5 b1c3"});
  ASSERT_EQ(engine.gameKeys.size(), 2u);
  const uint64_t afterDoubleStep = engine.gameKeys[1];
  struct Case {
    const char* name;
    int rule50, pliesFromNull, ply;
    std::vector<int> at;  // indices of the game's keys holding the node's key (5 is ply 0)
    bool rootToo;
    bool draw;
    int afterDoubleStepAt = -1;  // an index of the game's keys holding the key a game recorded
  } const cases[] = {
      {"once before the root", 10, 10, 2, {5}, false, false},
      {"twice before the root", 10, 10, 2, {5, 1}, false, true},
      {"twice, far one beyond a capture", 5, 30, 2, {5, 1}, false, false},
      {"twice, far one beyond a null move", 30, 5, 2, {5, 1}, false, false},
      {"twice, far one at the window's edge", 6, 30, 2, {5, 1}, false, true},
      {"twice, far one right after a double step at the edge", 6, 30, 2, {5}, false, true, 1},
      {"the root alone", 10, 10, 3, {}, true, true},
      {"neither", 30, 30, 2, {}, false, false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SetPosition(pos, fen), "");
    Worker& w = engine.MainWorker();
    PrepareSearch(w);
    const uint64_t key = pos.key;
    engine.gameKeys.assign(6, 0x1234);
    for (int i : c.at) engine.gameKeys[i] = key;
    if (c.afterDoubleStepAt >= 0) engine.gameKeys[c.afterDoubleStepAt] = afterDoubleStep;
    w.SearchStack[1].positionKey = c.rootToo ? key : 0;
    for (int ply = 2; ply < c.ply; ++ply) w.SearchStack[ply].positionKey = 0;
    w.SearchStack[c.ply - 1].currentMove = MakeMoveWord(B1, C3);
    pos.rule50 = c.rule50;
    pos.pliesFromNull = c.pliesFromNull;
    PvLine pv;
    const int v = w.AlphaBeta(false, -100, 100, 3, c.ply, pv, false, 0, false);
    EXPECT_EQ(v == 0, c.draw) << c.name << ": " << v;
  }
}

// The search's keys follow the game: typed moves, "move", "unmake" and a new position.
TEST_F(Repetition, KeysFollowTheGame) {
  // The repetition key of each position the game left, found by taking the moves back and
  // playing them again.
  auto expected = [&] {
    std::vector<std::string> moves;
    std::vector<uint64_t> keys(engine.history.entries.size());
    while (!engine.history.entries.empty()) {
      const Move m = engine.history.entries.back().move;
      engine.TakeBack();
      keys[engine.history.entries.size()] = RepetitionKey(pos);
      moves.insert(moves.begin(), MoveToText(pos, m, false));
    }
    for (const std::string& m : moves) EXPECT_TRUE(engine.PlayMoveText(m)) << m;
    return keys;
  };
  Run({"position startpos moves e2e4 e7e5 g1f3", "b8c6", "Bb5"});
  EXPECT_EQ(engine.gameKeys.size(), 5u);
  EXPECT_EQ(engine.gameKeys, expected());
  Run({"unmake", "unmake"});
  EXPECT_EQ(engine.gameKeys.size(), 3u);
  EXPECT_EQ(engine.gameKeys, expected());
  const int moveTime = DEFAULT_MOVE_TIME;
  Run({"move 0"});  // thinks for no time: one move of depth one
  DEFAULT_MOVE_TIME = moveTime;
  EXPECT_EQ(engine.gameKeys.size(), 4u);
  EXPECT_EQ(engine.gameKeys, expected());
  Run({"position fen 7k/8/5K2/8/8/8/8/1Q6 w - - 0 1"});
  EXPECT_TRUE(engine.gameKeys.empty());
  Run({"position startpos moves g1f3 g8f6 f3g1 f6g8 g1f3"});
  EXPECT_EQ(engine.gameKeys, expected());
  EXPECT_EQ(engine.gameKeys[0], engine.gameKeys[4]);
}

// No principal variation runs on past a position that stands on the board for the third time,
// counting the game before the root.
// The first occurrence may come right after a pawn's double step: its en-passant square
// does not make it another position when no pawn can take there.
TEST_F(Repetition, PvEndsAtTheThirdOccurrence) {
  struct Case {
    const char* position;
    const char* go;
    int pvLength;  // the length the final line must have, or 0 for any
  } const cases[] = {
      {"position fen 6k1/Q4ppp/R7/8/8/8/8/7K w - - 0 1 moves h1g1 g8f8 g1h1 f8g8 h1g1 g8f8 g1h1",
       "go depth 10", 0},
      {"position fen 7k/8/5K2/8/8/8/8/6Q1 b - - 0 1 moves h8h7 g1b1 h7h8 b1g1 h8h7 g1b1 h7h8",
       "go depth 10", 0},
      {"position startpos moves g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", "go depth 10", 0},
      {"position startpos moves e2e4 e7e5 g1f3 b8c6 f3g1 c6b8 g1f3 b8c6 f3g1", "go depth 10", 0},
      {"position fen 4k3/8/8/8/8/8/3q4/K7 w - - 0 1 moves a1b1 d2d1 b1a2 d1d2 a2a1 d2d1 a1a2 d1d2",
       "go depth 10", 0},
      {"position startpos moves e2e4 g8f6 g1f3 f6g8 f3g1 g8f6 g1f3 f6g8",
       "go depth 12 searchmoves f3g1", 1},
      {"position startpos moves e2e4 b8c6 g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1",
       "go depth 12 searchmoves f6g8", 1},
      {"position fen qrbbnkrn/pppppppp/8/8/8/8/PPPPPPPP/QRBBNKRN w GBgb - 0 1 moves h1g3 b7b6 b2b3 "
       "h8g6 f1g1 c8b7 e2e3 g6h4 f2f3 e7e6 d2d4 f8g8 e1d3 b8c8 e3e4 d7d5 e4d5 e6d5 c2c4 b7a6 "
       "d3b4 a6b7 b4d3 b7a6 d3b4",
       "go depth 12", 0},
  };
  for (const Case& c : cases) {
    const char* const position = c.position;
    engine.NewGame();
    const std::string out = Run({position, c.go});
    if (c.pvLength > 0) {
      const std::string info = LastInfo(out);
      std::istringstream pv(info.substr(info.find(" pv ") + 4));
      int length = 0;
      for (std::string move; pv >> move;) ++length;
      EXPECT_EQ(length, c.pvLength) << position << "\n" << info;
    }
    std::istringstream in(out);
    int lines = 0;
    for (std::string line; std::getline(in, line);) {
      const size_t at = line.find(" pv ");
      if (line.rfind("info depth", 0) != 0 || at == std::string::npos) continue;
      ++lines;
      std::map<uint64_t, int> seen;
      for (uint64_t k : engine.gameKeys) ++seen[k];
      ++seen[RepetitionKey(pos)];
      std::istringstream moves(line.substr(at + 4));
      int played = 0;
      bool drawn = false;
      for (std::string move; moves >> move; ++played) {
        ASSERT_FALSE(drawn) << position << "\n" << line;
        ASSERT_TRUE(engine.PlayMoveText(move)) << move << " in " << line;
        drawn = ++seen[RepetitionKey(pos)] >= 3;
      }
      for (; played > 0; --played) engine.TakeBack();
    }
    EXPECT_GT(lines, 0) << position;
  }
}

}  // namespace
