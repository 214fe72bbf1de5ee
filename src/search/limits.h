// The limits a command sets before a search, the stop flag, and the status a search leaves
// behind.
#pragma once
#include <atomic>
#include <cstdint>
#include <random>

#include "core/timer.h"
#include "core/types.h"
#include "search/input.h"
#include "search/score.h"
#include "search/strength.h"

class Output;
class Worker;
struct SearchParams;

// Defaults of a search command that gives no limit.
constexpr int DefaultDepthLimit = 128;
constexpr int64_t DefaultNodeLimit = 2147483647;
constexpr int32_t NoTimeLimit = 500000000;  // ms; stands for "no time limit"

// Set by a command before a search. During it the main thread alone changes the time limits;
// the helper threads read only the table's age, which no one changes then.
struct SearchLimits {
  int32_t timeLimit;      // elapsed ms at which the input check stops the search; < 0: at once
  int32_t maxTime;        // the limit while the result is unsettled
  int32_t baseTime;       // the limit once the best move is stable
  int32_t hashAge;        // age of the transposition table: +4 per search, wraps to 0 after 252
  int32_t pollInterval;   // nodes between two input checks
  int64_t nodeLimit;      // nodes of all threads together
  int32_t depthLimit;     // deepest iteration of the main thread, at most 128
  bool testSuiteMode;     // the test-suite runner's searches check solutions
};

// What a "go" asks beyond the limits above; reset by every "go" (ResetSearchRequest).
struct SearchRequest {
  int32_t mateLimit;      // "go mate N": stop once a mate in at most N is proven (0: none)
  int32_t searchMoveCount;  // "go searchmoves": the root is limited to these (0: every move)
  Move searchMoves[MaxMoves];
  // "go ponder": the search runs on until "ponderhit" or "stop"; on "ponderhit" it takes
  // these time limits (the ones its clock words gave) and goes on as a clock search.
  bool pondering;
  bool ponderHit;
  int32_t ponderTimeLimit, ponderMaxTime, ponderBaseTime;
};
void ResetSearchRequest(SearchRequest& request);

// UCI options of the search, set between searches.
constexpr int MaxMultiPv = 256;
struct SearchOptions {
  int multiPv = 1;      // lines to search and report, 1..MaxMultiPv
  bool ponder = false;  // "bestmove" also names the reply the engine expects
  // Playing strength below the engine's best (UCI_LimitStrength, UCI_Elo; search/strength.h).
  bool limitStrength = false;
  int strengthElo = MaxStrengthElo;
  bool chess960 = false;  // UCI_Chess960: how castling moves are written
};
// Every thread stops when this is set; only the main thread sets it during a search. Relaxed
// reads suffice: the threads only need to see it soon, and the results they leave are
// handed over when the main thread waits for them to finish.

// What the threads of one search share: the limits and request a command set before it
// (read-only for the helpers; during it the main thread alone changes the time limits) and
// the stop flag; and what the leading worker alone uses besides: the options, the search's
// stopwatch, the input it checks and the output it prints on. One per engine (and one per
// datagen game).
struct SearchShared {
  SearchLimits limits = {NoTimeLimit, NoTimeLimit, NoTimeLimit, 0, 16383, DefaultNodeLimit, DefaultDepthLimit, false};
  SearchRequest request = {};
  std::atomic<bool> stop = false;

  SearchOptions options;
  Stopwatch clock;  // started by each search
  SearchInput input;
  Output* out = nullptr;  // where the reporting worker prints
  // The numbers a search with EvalNetwork on uses (the engine's own set).
  const SearchParams* networkParams = nullptr;
  // Called by the test-suite runner's searches at each reported line (limits.testSuiteMode).
  void (*solutionCheck)(void* context) = nullptr;
  void* solutionContext = nullptr;
  // The small variation of the node budget from move to move at a limited strength.
  std::mt19937_64 strengthRandom{std::random_device{}()};
};
// True when the limits are the defaults of a search told no depth, node or time limit: such a
// search only ends on "stop", so it also ends when input ends.
bool SearchHasNoLimit(const SearchLimits& limits);

// The part of the limits a new game resets: the time limit and the table's age.
void ResetLimitsForNewGame(SearchLimits& limits);

// A search's start: the table's next age, and the nodes between two input checks for the
// limits as they stand (a clock or a ponder search checks more often).
void AdvanceLimits(SearchLimits& limits, bool pondering);

// Resets the per-search state (every worker's counters among it); the first thing every
// search does. `w` leads the search.
void PrepareSearch(Worker& w);

// A helper thread's check at the same interval: the node limit counts every thread's nodes.
void CheckHelperLimits(Worker& w);

