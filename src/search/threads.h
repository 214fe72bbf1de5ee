// The search threads: the main thread, which reads the input, keeps the clock and prints,
// and Threads - 1 helpers that search the same root at the same time and share what they
// find through the transposition table.
#pragma once
#include <cstdint>

#include "core/types.h"
#include "search/score.h"

constexpr int MaxSearchThreads = 512;

// 0 on the main thread (and on any thread the pool did not make), 1.. on the helpers.
extern thread_local constinit int threadIndex;
inline bool IsMainThread() { return threadIndex == 0; }

// Helpers that may be asked for a node-limit check; they never read input nor print.
int SearchThreadCount();
// Makes the count of search threads `count` (1..MaxSearchThreads) with every thread idle:
// helpers are created or ended here, never at a search. When a thread or its tables cannot
// be had, keeps those it could get, says so in one "info string" line and returns the count.
int SetSearchThreads(int count);

// Runs `task` on every helper thread (the caller runs it on the main thread itself), for the
// per-thread tables a new game clears. Returns once all have run it.
void RunOnHelpers(void (*task)());

// Starts the helpers on the main thread's current position; the main thread then searches
// too. StopHelpers sets the stop flag and returns once every helper is idle again.
void StartHelpers();
void StopHelpers();

// While an object of this lives, searches run on the main thread alone (the benchmark's, so
// its result and node counts compare with any other run).
class MainThreadOnly {
 public:
  MainThreadOnly();
  ~MainThreadOnly();
  MainThreadOnly(const MainThreadOnly&) = delete;
  MainThreadOnly& operator=(const MainThreadOnly&) = delete;

 private:
  bool was_;
};

// What a helper's last search left: its best move with the score and line of the deepest
// iteration it completed.
struct HelperResult {
  Move bestMove;
  int score;
  int depth;
  PvLine pv;
};
// Whether the last search ran on the helpers too (false at one thread and under
// MainThreadOnly).
bool SearchHelpersRan();
// The results of the helpers, valid after StopHelpers; count is SearchThreadCount() - 1.
const HelperResult* HelperResults();

// Test hook: helpers beyond `helpers` cannot be had, as if the system refused them
// (negative lifts the limit).
void SetHelperLimit(int helpers);

// Zeroes every thread's node count (all helpers idle).
void ResetSearchNodes();
