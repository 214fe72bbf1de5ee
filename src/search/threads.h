// The search threads: the main thread, which reads the input, keeps the clock and prints,
// and Threads - 1 helpers that search the same root at the same time and share what they
// find through the transposition table. The pool owns a worker for each (search/worker.h);
// worker 0 is the main thread's and runs on the thread that starts the search.
#pragma once
#include <cstdint>

#include "core/types.h"
#include "search/score.h"
#include "search/worker.h"

constexpr int MaxSearchThreads = 512;

// The main thread's worker, the one the console, the tools and the tests search with.
Worker& MainWorker();

// Helpers that may be asked for a node-limit check; they never read input nor print.
int SearchThreadCount();
// Makes the count of search threads `count` (1..MaxSearchThreads) with every thread idle:
// helpers are created or ended here, never at a search. When a thread or its tables cannot
// be had, keeps those it could get, says so in one "info string" line and returns the count.
int SetSearchThreads(int count);

// Runs `task` on every worker, each helper's on its own thread, for the per-thread tables a
// new game clears. Returns once all have run it.
void ForEachWorker(void (*task)(Worker&));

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
// Nodes of this search on every thread.
uint64_t SearchNodes();
