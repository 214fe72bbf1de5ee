// Engines side by side in one process: each has its own output, table, threads and game.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "board/position.h"
#include "console/engine.h"
#include "core/settings.h"
#include "eval/nnue.h"
#include "search/hash.h"
#include "search/params.h"
#include "test_support.h"
#include "transcript.h"

namespace {

// Every line shown, whatever the search's speed, and no current-move lines (which come only
// after seconds): what an engine prints then depends on its searches alone.
class AllSearchLines {
 public:
  AllSearchLines() : stats_(MIN_TIME_TO_SHOW_STATS), moveStats_(MIN_TIME_TO_SHOW_MOVE_STATS) {
    MIN_TIME_TO_SHOW_STATS = 0;
    MIN_TIME_TO_SHOW_MOVE_STATS = 3600000;
  }
  ~AllSearchLines() {
    MIN_TIME_TO_SHOW_STATS = stats_;
    MIN_TIME_TO_SHOW_MOVE_STATS = moveStats_;
  }

 private:
  int stats_, moveStats_;
};

// The output without the figures of the clock.
std::string WithoutClock(const std::string& text) {
  return std::regex_replace(text, std::regex(" (time|nps) [0-9]+"), "");
}

struct EngineRun {
  const char* name;
  std::vector<const char*> setup;  // options and position
  const char* go;
};
const EngineRun kRuns[] = {
    {"one line",
     {"position fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"},
     "go depth 9"},
    {"three lines by the network, another position",
     {"setoption name MultiPV value 3", "setoption name Hash value 16", "setoption name EvalNetwork value true",
      "position startpos moves e2e4 c7c5 g1f3 d7d6"},
     "go depth 8"},
};

void Prepare(TestEngine& e, const EngineRun& run) {
  for (const char* line : run.setup) e.Execute(line);
  e.TakeOutput();
}

std::string Search(TestEngine& e, const EngineRun& run) {
  e.Execute(run.go);
  return WithoutClock(e.TakeOutput());
}

}  // namespace

TEST(EngineThreads, TwoSearchingAtOnceSayWhatEachSaysAlone) {
  InitEngineTablesOnce();
  const AllSearchLines allLines;
  std::string alone[2];
  for (int i = 0; i < 2; ++i) {
    TestEngine e;
    Prepare(e, kRuns[i]);
    alone[i] = Search(e, kRuns[i]);
    ASSERT_NE(alone[i].find("bestmove "), std::string::npos) << kRuns[i].name << ":\n" << alone[i];
  }
  ASSERT_NE(alone[1].find(" multipv 3 "), std::string::npos) << alone[1];

  TestEngine engines[2];
  std::string together[2];
  for (int i = 0; i < 2; ++i) Prepare(engines[i], kRuns[i]);
  std::thread second([&] { together[1] = Search(engines[1], kRuns[1]); });
  together[0] = Search(engines[0], kRuns[0]);
  second.join();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(together[i], alone[i]) << kRuns[i].name;
}

namespace {

uint64_t Digest(const void* data, size_t bytes) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// What a command on another engine must leave alone: the table's size and entries, the
// statistics, the position, the game, the options and the network.
uint64_t EngineDigest(TestEngine& e) {
  const TranspositionTable& t = e.table;
  const Worker& w = e.MainWorker();
  uint64_t h = Digest(t.Slots(), (t.Mask() + 1) * BucketEntries * sizeof(HashSlot));
  h = h * 3 + Digest(&w.History[0][0], sizeof w.History);
  h = h * 3 + Digest(&w.Killers[0][0], sizeof w.Killers);
  h = h * 3 + w.pos.key + e.history.count();
  h = h * 3 + Digest(e.gameKeys.data(), e.gameKeys.size() * sizeof(uint64_t));
  h = h * 3 + static_cast<uint64_t>(e.hashSize) * 7 + e.moveOverhead;
  h = h * 3 + static_cast<uint64_t>(e.shared.options.multiPv) + (e.shared.options.ponder ? 1000 : 0) +
      (e.shared.options.chess960 ? 2000 : 0);
  h = h * 3 + (w.eval.useNetwork ? 1 : 0) + e.network.id * 2;
  h = h * 3 + static_cast<uint64_t>(e.networkParams.RazorMargin);
  return h * 3 + static_cast<uint64_t>(e.shared.limits.hashAge);
}

}  // namespace

TEST(Engines, ACommandOnOneLeavesTheOtherAlone) {
  InitEngineTablesOnce();
  const char* const kCommands[] = {
      "ucinewgame",
      "setoption name Clear Hash",
      "setoption name Hash value 32",
      "setoption name MultiPV value 4",
      "setoption name Ponder value true",
      "setoption name MoveOverhead value 50",
      "setoption name UCI_Chess960 value true",
      "setoption name EvalNetwork value true",
      "setoption name RazorMargin value 300",
      "position startpos moves e2e4 e7e5 g1f3",
      "go depth 5",
  };
  TestEngine one, other;
  for (TestEngine* e : {&one, &other}) {
    e->Execute("position startpos moves d2d4 d7d5");
    e->Execute("go depth 7");
    e->TakeOutput();
  }
  // The built-in network's own file, loaded as a file: a network of that engine's own.
  const std::string loadFile =
      std::string("setoption name EvalFile value ") + TUVRIK_SOURCE_DIR + "/src/eval/tuvrik.nnue";
  std::vector<std::string> commands(std::begin(kCommands), std::end(kCommands));
  commands.push_back(loadFile);
  for (const std::string& command : commands) {
    const uint64_t before = EngineDigest(other);
    one.Execute(command);
    EXPECT_EQ(EngineDigest(other), before) << command;
    EXPECT_EQ(other.TakeOutput(), "") << command;
  }
  EXPECT_NE(one.TakeOutput().find("info string EvalFile " + std::string(TUVRIK_SOURCE_DIR)), std::string::npos);
  EXPECT_EQ(one.network.name, std::string(TUVRIK_SOURCE_DIR) + "/src/eval/tuvrik.nnue");
  EXPECT_EQ(other.network.name, BuiltInNetworkName);
  EXPECT_EQ(one.networkParams.RazorMargin, 300);
  EXPECT_NE(other.networkParams.RazorMargin, 300);
  EXPECT_EQ(one.hashSize, 32);
  EXPECT_EQ(other.hashSize, DefaultHashMegabytes);
}

// The tools too run on any engine: what they print, they print on its output.
TEST(Engines, ToolsAnswerOnTheEngineGiven) {
  InitEngineTablesOnce();
  TestEngine e;
  const struct {
    const char* line;
    const char* output;
  } cases[] = {
      {"datagen", "Usage: datagen <file> <positions> [threads] [nodes] [seed] [openings] (appends to <file>; "
                  "openings: a file of FENs, one a line, else the built-in set)\n"},
      // Its prompts find the input ended: the tool ends at the first question.
      {"valsuite", "\r\nEvaluation Suite EPD filename (.epd is optional) or <ENTER> to abort: "},
      {"pe", "\r\nPerft EPD filename (.epd is optional) or <ENTER> to abort: "},
      {"t", "\r\nTest Suite EPD filename (.epd is optional) or <ENTER> to abort: "},
      {"isready", "readyok\n"},
  };
  for (const auto& c : cases) {
    e.Execute(c.line);
    EXPECT_EQ(e.TakeOutput(), c.output) << c.line;
  }
}

// The console's commands for a person work on the engine they are given: its position, its
// game, its options, its output; the program engine is left as it was.
TEST(Engines, ConsoleCommandsRunOnTheEngineGiven) {
  InitEngineTablesOnce();
  const std::string programFen = PositionToFen(ProgramEngine().Pos());
  const bool programLimit = ProgramEngine().shared.options.limitStrength;
  TestEngine e;
  const std::string kiwi = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

  e.Execute("kiwi");
  const std::string shown = e.TakeOutput();
  EXPECT_EQ(shown.rfind("Kiwipete: ", 0), 0u) << shown;
  EXPECT_NE(shown.find("Stats\r\nPly 1\r\nStatic Eval "), std::string::npos) << shown;
  EXPECT_NE(shown.find(" cp\r\nHash " + std::to_string(e.hashSize) + " MB\r\nHash Full 0%\n"), std::string::npos);
  e.Execute("fen");
  EXPECT_EQ(e.TakeOutput(), "FEN of current position: " + kiwi + "\n");
  e.Execute("board");
  EXPECT_EQ(e.TakeOutput(), shown.substr(shown.find('\n') + 1));  // the same diagram

  e.Execute("list");
  const std::string list = e.TakeOutput();
  EXPECT_EQ(list.rfind("Legal moves:\n", 0), 0u);
  EXPECT_EQ(CountOf(list, "\n"), 1 + 48);  // Kiwipete's 48 moves
  EXPECT_EQ(PositionToFen(e.Pos()), kiwi);  // listing leaves the position as it was

  e.Execute("perft 2");
  const std::string perft = e.TakeOutput();
  EXPECT_NE(perft.find("PERFT " + kiwi + "\n"), std::string::npos) << perft;
  EXPECT_NE(perft.find("\n    2           2,039"), std::string::npos) << perft;
  e.Execute("divide 2");
  const std::string divide = e.TakeOutput();
  EXPECT_NE(divide.find("e2a6 "), std::string::npos) << divide;
  EXPECT_NE(divide.find("\n    2           2,039"), std::string::npos) << divide;
  EXPECT_EQ(PositionToFen(e.Pos()), kiwi);

  e.Execute("setboard 8/8/8/8/8/8/8/k6K w - - 0 1");
  EXPECT_NE(e.TakeOutput().find("Stats"), std::string::npos);
  e.Execute("setboard 8/8/8/8/8/8/8/8 w - - 0 1");
  EXPECT_EQ(e.TakeOutput().rfind("info setboard error ", 0), 0u);

  // "move" searches and plays on the engine (one legal move: it answers at once).
  const int moveTime = DEFAULT_MOVE_TIME;
  e.Execute("setboard 7k/8/8/8/8/8/6q1/7K w - -");
  e.TakeOutput();
  e.Execute("m 2");
  const std::string moved = e.TakeOutput();
  EXPECT_NE(moved.find("bestmove h1g2\n"), std::string::npos) << moved;
  EXPECT_NE(moved.find("Stats\r\n"), std::string::npos) << moved;
  EXPECT_EQ(PositionToFen(e.Pos()), "7k/8/8/8/8/8/6K1/8 b - - 0 1");
  EXPECT_EQ(e.history.count(), 1);
  DEFAULT_MOVE_TIME = moveTime;

  e.Execute("level 2000");
  EXPECT_EQ(e.TakeOutput(), "Level: about 2000 Elo\n");
  EXPECT_TRUE(e.shared.options.limitStrength);
  EXPECT_EQ(e.shared.options.strengthElo, 2000);
  e.Execute("level off");
  EXPECT_EQ(e.TakeOutput(), "Level: full strength\n");

  e.Execute("new960 518");  // the standard start position's number
  EXPECT_EQ(e.TakeOutput(), "");
  EXPECT_EQ(PositionToFen(e.Pos()), std::string(StartFen));
  // Typed moves and take-backs are the engine's game, with the keys its search reads.
  e.Execute("e4");
  EXPECT_EQ(e.TakeOutput(), "");
  EXPECT_EQ(PositionToFen(e.Pos()), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  EXPECT_EQ(e.history.count(), 1);
  EXPECT_EQ(e.gameKeys.size(), 1u);
  e.Execute("u");
  EXPECT_NE(e.TakeOutput().find("Stats"), std::string::npos);
  EXPECT_EQ(PositionToFen(e.Pos()), std::string(StartFen));
  EXPECT_EQ(e.history.count(), 0);
  EXPECT_TRUE(e.gameKeys.empty());
  e.Execute("u");  // with no game move it is a move text, and names none
  EXPECT_EQ(e.TakeOutput(), "");
  EXPECT_EQ(PositionToFen(e.Pos()), std::string(StartFen));
  // Its game as PGN, saved and loaded back.
  e.Execute("e4");
  e.Execute("e5");
  e.Execute("savepgn");
  const std::string pgn = e.TakeOutput();
  EXPECT_NE(pgn.find("[White \"?\"]\n"), std::string::npos) << pgn;
  EXPECT_NE(pgn.find("\n1. e4 e5 *\n"), std::string::npos) << pgn;
  const std::string file = testing::TempDir() + "engine_game.pgn";
  e.Execute("savepgn " + file);
  EXPECT_EQ(e.TakeOutput(), "Game saved to " + file + "\n");
  e.Execute("kiwi");
  e.TakeOutput();
  e.Execute("loadpgn " + file);
  EXPECT_EQ(e.TakeOutput(), "Loaded " + file + ": 2 half-moves, White to move, move 2\n");
  EXPECT_EQ(e.history.count(), 2);
  EXPECT_EQ(e.gameKeys.size(), 2u);
  std::remove(file.c_str());
  e.Execute("new");
  EXPECT_EQ(e.TakeOutput(), "");
  EXPECT_EQ(e.history.count(), 0);
  e.Execute("help go");
  EXPECT_EQ(e.TakeOutput().rfind("GO COMMAND\n", 0), 0u);

  EXPECT_EQ(PositionToFen(ProgramEngine().Pos()), programFen);
  EXPECT_EQ(ProgramEngine().shared.options.limitStrength, programLimit);
}

// No one can say "stop" to an engine driven by calls: a search that waits for it ends at once,
// as on the end of the program's input.
TEST(Engines, WithoutInputASearchForStopEndsAtOnce) {
  InitEngineTablesOnce();
  TestEngine e;
  for (const char* go : {"go infinite", "go", "go ponder depth 3"}) {
    e.Execute(go);
    EXPECT_EQ(CountOf(e.TakeOutput(), "bestmove "), 1) << go;
  }
}

// A string sink keeps the order of the two kinds of output, drops hidden search lines, counts
// every write and is never a terminal, so no colour escape reaches it.
TEST(OutputSink, StringSinkKeepsOrderAndNeverColours) {
  Output out;
  out.ConsoleWrite("board ");
  out.SetConsoleColor(ColorHighlight);
  out.SetConsoleAttribute(LightSquareAttribute);
  out.SendLine("readyok");
  out.HideSearchLines(true);
  out.SendLine("info depth 1");
  out.SendText("bestmove e2e4\n");
  out.SendLine("id name x");
  out.HideSearchLines(false);
  out.ConsoleLine("done");
  EXPECT_FALSE(out.IsTerminal());
  EXPECT_EQ(out.Text(), "board readyok\nid name x\ndone\r\n");
  EXPECT_EQ(out.Writes(), 4u);
  EXPECT_EQ(out.TakeText(), "board readyok\nid name x\ndone\r\n");
  EXPECT_EQ(out.Text(), "");
}

namespace {

// A fingerprint of what a search leaves behind in a worker and its table: any write to them
// changes it.
uint64_t Mix(uint64_t h, const void* data, size_t size) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001B3ULL;
  return h;
}
uint64_t TableFingerprint(const TranspositionTable& t) {
  uint64_t h = 0xCBF29CE484222325ULL;
  const HashSlot* slots = t.Slots();
  const uint64_t count = (t.Mask() + 1) * BucketEntries;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t words[2] = {slots[i].keyWord.load(), slots[i].dataWord.load()};
    h = Mix(h, words, sizeof words);
  }
  return h;
}
uint64_t WorkerFingerprint(const Worker& w) {
  uint64_t h = 0xCBF29CE484222325ULL;
  h = Mix(h, &w.History, sizeof w.History);
  h = Mix(h, &w.CounterMoves, sizeof w.CounterMoves);
  h = Mix(h, &w.Killers, sizeof w.Killers);
  if (w.ContinuationHistory) h = Mix(h, w.ContinuationHistory, sizeof(PieceToHistory) * 16 * 64);
  return h;
}

// An engine's state as its tools could change it.
struct EngineState {
  std::string fen;
  int plies;
  size_t gameKeys;
  int multiPv, hashSize;
  bool chess960, network;
  uint64_t table, worker;
  bool operator==(const EngineState&) const = default;
};
EngineState StateOf(Engine& e) {
  return {PositionToFen(e.Pos()), e.history.count(), e.gameKeys.size(), e.shared.options.multiPv,
          e.hashSize, e.shared.options.chess960, e.MainWorker().eval.useNetwork, TableFingerprint(e.table),
          WorkerFingerprint(e.MainWorker())};
}

struct ToolRun {
  const char* line;
  std::vector<std::string> answers;  // to the tool's prompts; then input has ended
  const char* shows;                 // a line of what it prints
};

}  // namespace

// Each tool runs on the engine it is given: its position, table and output change, the program
// engine's table, position, game and options stay as they were.
TEST(Engines, ToolsLeaveTheProgramEngineAlone) {
  InitEngineTablesOnce();
  const TempDir dir;
  dir.WriteFile("mate.epd", "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#;\n");
  const std::string data = TUVRIK_DATA_DIR;
  const ToolRun runs[] = {
      {"perftsuite", {data + "/perft_tools", "2", "q"}, "1 positions analyzed, 1 counted exactly."},
      {"valsuite", {data + "/valsuite_tools", "", "q"}, "Press <Enter> (Q to finish)"},
      {"testsuite", {dir.Path() + "/mate", "1"}, "Solved: 1/1"},
      {"datagen", {}, "positions from"},
  };
  // The program engine in the middle of a game, with a searched table.
  Engine& program = ProgramEngine();
  program.SetBoard("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false);
  ASSERT_TRUE(program.PlayMoveText("e2a6"));
  program.table.Store(program.Pos().key, 25, 7, ExactBound, 0, 30, program.shared.limits.hashAge);
  const EngineState before = StateOf(program);
  for (const ToolRun& run : runs) {
    TestEngine e;
    std::deque<std::string> script(run.answers.begin(), run.answers.end());
    e.readAnswer = [&script](std::string& line) {
      if (script.empty()) return false;
      line = script.front();
      script.pop_front();
      return true;
    };
    const std::string line =
        std::string(run.line) + (std::string(run.line) == "datagen" ? " " + dir.Path() + "/d.bin 40 2 200 3" : "");
    const EngineState own = StateOf(e);
    e.Execute(line);
    const std::string text = e.TakeOutput();
    EXPECT_NE(text.find(run.shows), std::string::npos) << run.line << ": " << text;
    EXPECT_TRUE(script.empty()) << run.line;
    // datagen's games are searched by workers of their own: the engine's main worker and table too stay as they were.
    if (std::string(run.line) == "datagen")
      EXPECT_TRUE(StateOf(e) == own) << run.line;
    else
      EXPECT_NE(StateOf(e).fen, own.fen) << run.line;
    EXPECT_TRUE(StateOf(program) == before) << run.line;
  }
  program.SetBoard(StartFen, false);
}

// A worker made for a tool has tables of its own: datagen's games, played beside an engine that
// has searched, leave that engine's worker and table as they were.
TEST(Engines, AToolsWorkersLeaveTheEnginesWorkerAlone) {
  InitEngineTablesOnce();
  const TempDir dir;
  TestEngine e;
  e.Execute("position startpos moves e2e4 e7e5");
  e.Execute("go depth 6");
  e.TakeOutput();
  const EngineState searched = StateOf(e);
  e.Execute("datagen " + dir.Path() + "/d.bin 60 2 300 5");
  EXPECT_NE(e.TakeOutput().find("positions from"), std::string::npos);
  EXPECT_TRUE(StateOf(e) == searched);
}

// Each engine writes moves in its own notation: castling as king takes rook once its
// UCI_Chess960 is on, whatever the program engine's is.
TEST(Engines, MovesAreWrittenInTheEnginesOwnNotation) {
  InitEngineTablesOnce();
  ASSERT_FALSE(ProgramEngine().shared.options.chess960);
  const struct {
    const char* command;
    const char* chess960;  // what it prints for short castling, with UCI_Chess960 on and off
    const char* standard;
  } cases[] = {
      {"list", ". e1h1 O-O ", ". e1g1 O-O "},
      {"divide 2", "\ne1h1 ", "\ne1g1 "},
      {"go depth 1 searchmoves e1h1", "bestmove e1h1", "bestmove e1g1"},
  };
  for (const bool chess960 : {true, false}) {
    TestEngine e;
    e.Execute(std::string("setoption name UCI_Chess960 value ") + (chess960 ? "true" : "false"));
    for (const auto& c : cases) {
      e.Execute("position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
      e.TakeOutput();
      e.Execute(c.command);
      const std::string text = e.TakeOutput();
      EXPECT_NE(text.find(chess960 ? c.chess960 : c.standard), std::string::npos) << c.command << ": " << text;
    }
  }
}
