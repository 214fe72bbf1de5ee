// The shared search state: the score scale, principal-variation lines, the limits a command
// sets before a search, the status a search leaves behind, and the input check it makes.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/types.h"

// Scores are from the side to move's point of view. Mate at ply p scores MateScore - p.
constexpr int MateScore = 32700;
constexpr int InfiniteScore = 32701;
constexpr int NoScore = -32701;
constexpr int MateThreshold = 32572;  // MateScore - 128: every mate the search can find

constexpr int PvCapacity = 126;
struct PvLine {
  int32_t count;
  int32_t moves[PvCapacity];
};

// line := move followed by child's line. A child count that cannot be real counts as empty,
// and the copy never runs past the end of the line.
inline void UpdatePv(PvLine& line, Move move, const PvLine& child) {
  int n = child.count;
  if (n < 0 || n > 128) n = 0;
  if (n > PvCapacity - 1) n = PvCapacity - 1;
  line.moves[0] = move;
  for (int i = 0; i < n; ++i) line.moves[i + 1] = child.moves[i];
  line.count = n + 1;
}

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
extern SearchLimits limits;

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
extern SearchRequest request;
void ResetSearchRequest();
// Keeps only the requested root moves in rootMoves[0..rootMoveCount-1], in their order; all
// of them when none of the requested moves is there.
void RestrictRootMoves();

// UCI options of the search, set between searches.
constexpr int MaxMultiPv = 256;
extern int MultiPv;        // lines to search and report, 1..MaxMultiPv
extern bool PonderOption;  // "bestmove" also names the reply the engine expects

// Each search thread's own counters. The node count is read by the main thread for the totals
// it prints and limits, hence atomic; one writer, so a relaxed load and store count a node.
struct ThreadCounters {
  std::atomic<uint64_t> nodes;  // alpha-beta and quiescence nodes of this thread's search
  int32_t pollCountdown;        // nodes left until the next input check
};
extern thread_local constinit ThreadCounters counters;

inline void CountNode() {
  counters.nodes.store(counters.nodes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  --counters.pollCountdown;
}
// Nodes of this search on every thread.
uint64_t SearchNodes();

// Every thread stops when this is set; only the main thread sets it during a search. Relaxed
// reads suffice: the threads only need to see it soon, and the results they leave are
// handed over when the main thread waits for them to finish.
extern std::atomic<bool> stopSearch;
inline bool StopRequested() { return stopSearch.load(std::memory_order_relaxed); }

// Status a search leaves behind on each thread; it survives until the next search. The
// console, the tools and the tests read the main thread's.
extern thread_local constinit Move bestMove;
extern thread_local constinit int iterationDepth;
extern thread_local constinit int completedDepth;  // deepest iteration finished
extern thread_local constinit int rootMoveCount;
extern thread_local constinit int bestScore;
extern thread_local constinit PvLine principalVariation;
extern thread_local constinit MoveList rootMoves;
// What the main thread printed last.
extern int lastInfoDepth;
extern int lastInfoMove;
extern int lastInfoScore;
// Standard input has ended; no further command can arrive. Set by the input check.
extern bool inputClosed;
// Standard input carries the commands (the input loop reads it): its end means whoever sent
// them has gone, so it stops any search, not only one that could never end by itself.
extern bool inputEndStopsSearch;
// Held by the commands that run searches of their own (the benchmark, the test suite, the
// console's move): those run to the limits the command set, whatever the input does.
class OwnSearchLimits {
 public:
  OwnSearchLimits() : saved_(inputEndStopsSearch) { inputEndStopsSearch = false; }
  ~OwnSearchLimits() { inputEndStopsSearch = saved_; }
  OwnSearchLimits(const OwnSearchLimits&) = delete;
  OwnSearchLimits& operator=(const OwnSearchLimits&) = delete;

 private:
  bool saved_;
};

// Bound codes of an "info" line.
constexpr int InfoExact = 0, InfoLowerBound = 1, InfoUpperBound = 2, InfoExactNow = 3,
              InfoFinal = 4;

// True when the limits are the defaults of a search told no depth, node or time limit: such a
// search only ends on "stop", so it also ends when input ends.
bool SearchHasNoLimit();

// The part of the limits a new game resets: the time limit and the table's age.
void ResetLimitsForNewGame();

// Resets the per-search state; the first thing every search does.
void PrepareSearch();

// The input check the search makes every pollInterval nodes: applies the time and node limits,
// answers "stop", "quit"/"q", "isready" and "ponderhit", and keeps any other line for after the
// search (ReturnHeldLines). Once the search has been told to stop it reads nothing more, so
// later lines wait for the input loop.
void PollInput();

// Reads one waiting line, if any, and deals with it as the input check does; false when no
// line was waiting. At the end of input it stops the search when inputEndStopsSearch is set or
// the search has no limit.
bool TakeSearchInput();

// Puts the lines kept during the search back in front of the input, in the order they came,
// so the input loop (or whichever reader comes next) runs them before anything newer. Called
// once the search has written its "bestmove".
void ReturnHeldLines();
// Lines kept so far in this search (for the tests).
size_t HeldLineCount();

// A helper thread's check at the same interval: the node limit counts every thread's nodes.
void CheckHelperLimits();

// Where the input check reads its lines; standard input unless a test swaps it.
struct PollInputSource {
  size_t (*waiting)();
  std::string (*read)(size_t n);
  bool (*ended)();
  // Gives a line back for the next reader; none: the kept lines have nowhere to go.
  void (*unread)(const std::string& line) = nullptr;
};
void SetPollInputSource(const PollInputSource& source);
// Back to standard input.
void ResetPollInputSource();
