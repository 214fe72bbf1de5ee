// Self-play games that make training data: «datagen <file> <positions> [threads] [nodes]
// [seed] [openings]», appended to the file (data files are plain runs of records, made to be
// joined). Each game starts from an opening (of the file, or the built-in set) plus a few
// random plies and is played by the normal search at a fixed node count per move; its quiet
// positions are kept with the search's score and, once the game is over, its result.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "learn/packed.h"
#include "search/input.h"

class Output;
struct Network;
struct SearchParams;

// What the games take from the engine that runs them: where the run reports, and the
// evaluation its main worker uses (EvalNetwork, its network and the search numbers that go
// with it), which stay as they are while the games run.
struct DatagenEngine {
  Output& out;
  bool useNetwork;
  Network& network;
  const SearchParams& networkParams;
};

struct DatagenSettings {
  std::string output;
  int64_t positions = 0;
  int threads = 1;
  int64_t nodes = 5000;
  uint64_t seed = 1;
  std::string openings;  // "": the built-in set
};

constexpr int MaxDatagenThreads = 256;

// Reads the command's arguments; false (nothing set that matters) when they do not make sense.
bool ParseDatagenArgs(const std::string& args, DatagenSettings& out);

// How messages name the openings built into the program, used when the command names none.
constexpr const char* BuiltInOpeningsName = "<built-in>";

// What a run did. quit: "quit" was typed; the caller ends the program.
struct DatagenOutcome {
  int64_t positions = 0;
  int64_t games = 0;
  bool ok = false;  // the file was written (false: a message said why not; a failed write
                    // leaves the file at the end of the last whole game)
  bool quit = false;
};

// Plays the games on `threads` threads (each its own search with its own tables), and
// appends whole games to the file until the run has added at least the asked number of
// positions or the input says "stop" / "quit" or ends (input that had already ended before the
// run cannot stop it: the command then came from the command line or the input's last line),
// or games in a row keep nothing. A file another run is writing is refused. Prints progress
// and a final line on the engine's output.
DatagenOutcome RunDatagen(const DatagenEngine& engine, const DatagenSettings& settings, const PollInputSource& input);

// The records game `gameIndex` of a run with these settings keeps (results filled in), played
// alone on a search of its own: at any number of threads the run's file holds such games
// whole, each the same as it is here. Empty when the openings cannot be read.
std::vector<TrainingRecord> DatagenGame(const DatagenEngine& engine, const DatagenSettings& settings,
                                        uint64_t gameIndex);

// The console command with its arguments, stopped by the engine's `input`. The caller ends
// the program on quit.
DatagenOutcome DatagenCommand(const DatagenEngine& engine, const PollInputSource& input, const std::string& args);
