// An engine: everything one running engine has (its output, options, table, search threads,
// network and game), so that a program or a test can run several side by side and read their
// output. Two engines share the tables built once at start-up and the Tuvrik.ini settings other
// than the hash size and move overhead (read-only during a search); each has its own copy of
// those two.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "console/game_history.h"
#include "core/platform.h"
#include "core/settings.h"
#include "eval/kpk.h"
#include "eval/nnue.h"
#include "search/params.h"
#include "search/hash.h"
#include "search/limits.h"
#include "search/threads.h"
#include "search/worker.h"
#include "tools/prompts.h"

class Engine {
 public:
  // Prints on `out`. `hashSize` and `moveOverhead` are the settings it keeps and changes with
  // "setoption" (the program engine's are the Tuvrik.ini settings HASH_SIZE and MOVE_OVERHEAD);
  // `network` is the network it evaluates with when EvalNetwork is on, and `networkParams` the
  // search's numbers then, which "setoption" tunes.
  Engine(Output& out, int& hashSize, int& moveOverhead, Network& network, SearchParams& networkParams);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Runs one command line and returns when it is finished (for a search, after its
  // "bestmove").
  void Execute(const std::string& line);
  // A new game, then lines from standard input until "quit"/"q" or the end of input.
  void Run();

  // The start position with an emptied table, statistics and game ("ucinewgame"), or another
  // start position (a Chess960 one).
  void NewGame(const std::string& fen = StartFen);
  // Empties the table and every thread's statistics, pawn and material tables, as a new game
  // would, and leaves the position as it is.
  void ClearHash();
  // Resizes the table to `megabytes` and returns what it got.
  int ResizeTable(int megabytes);

  Worker& MainWorker() { return pool.Main(); }
  Position& Pos() { return pool.Main().pos; }

  Output& out;
  Network& network;
  SearchParams& networkParams;
  int& hashSize;
  int& moveOverhead;
  SearchShared shared;
  TranspositionTable table;
  ThreadPool pool;  // after the table and the shared state it is made with
  // The game: the moves since the position was set (to take them back) and the keys of the
  // positions before the current one (read by the search for repetitions).
  GameHistoryRecord history;
  std::vector<uint64_t> gameKeys;
  // The tags of the PGN game last loaded, written again when it is saved; forgotten when
  // another position is set. plies: the moves it had, so its result holds until play goes on.
  struct LoadedGame {
    std::vector<std::pair<std::string, std::string>> tags;
    int plies = -1;
  } loadedGame;

  // Where the file tools' prompts read their answers (empty: standard input).
  AnswerReader readAnswer;
  // Its commands come from standard input (the program's engine): a person may be typing them.
  bool readsStandardInput = false;

  // The console's part, for a person at a terminal.
  Color engineSide = -1;      // the side the engine plays by itself after a typed move (NoSide)
  bool showThinking = false;  // show the search's raw lines when the engine plays at a terminal
  // Set by a command that failed (datagen that could not make or write its data): the program
  // then ends with exit status 1, so a script sees it.
  bool commandFailed = false;

  // Sets the position ("position", the console's commands): a rejected FEN is reported (when
  // `report`) and the start position is set instead; an empty one changes nothing. The game,
  // its keys and a loaded game's tags start again.
  bool SetBoard(const std::string& fen, bool report);
  // Plays the legal move a text names (coordinates or SAN) as a game move; false, with nothing
  // changed, when it names none.
  bool PlayMoveText(const std::string& text);
  // Takes back the last game move, when there is one.
  void TakeBack();
};

// The program's engine: standard output, the Tuvrik.ini settings. Made on first use. The one
// engine kept for the whole process, because main runs it (RunProgram); everything else is
// handed the engine it works on.
Engine& ProgramEngine();

// An engine with output and settings of its own, driven by calls alone (no input ever comes
// while it searches, and a tool's prompts find their input ended unless readAnswer is set):
// its lines collect in a string. Made after the program's start-up
// (InitUnits).
class EngineOwnParts {
 protected:
  Output sink_;
  int hashSize_ = DefaultHashMegabytes;
  int moveOverhead_ = 1;
  Network network_;
  SearchParams networkParams_;
};
class StringOutputEngine : private EngineOwnParts, public Engine {
 public:
  StringOutputEngine() : StringOutputEngine(sink_) {}
  // The text printed since the last call.
  std::string TakeOutput() { return sink_.TakeText(); }

 protected:
  // The same engine printing to `out` instead (a test's terminal stand-in); `out` must outlive it.
  explicit StringOutputEngine(Output& out) : Engine(out, hashSize_, moveOverhead_, network_, networkParams_) {
    ResetNetworkParams(networkParams);
    shared.input.source = NoPollInput();
    readAnswer = [](std::string&) { return false; };
    // The endgame table is built on first use otherwise, which two engines searching at once
    // could both start.
    InitKpk();
    NewGame();
  }
};
