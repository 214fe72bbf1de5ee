// The search threads: the main thread, which reads the input, keeps the clock and prints,
// and Threads - 1 helpers that search the same root at the same time and share what they
// find through the transposition table. The pool owns a worker for each (search/worker.h);
// worker 0 is the main thread's and runs on the thread that starts the search.
#pragma once
#include <pthread.h>

#include <cstdint>

#include "core/types.h"
#include "search/score.h"
#include "search/worker.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "search/hash.h"
#include "search/limits.h"

constexpr int MaxSearchThreads = 512;

// One engine's search threads. What a running search reads (the workers, the root position)
// is written by the main thread only while every helper waits, before the mutex hands the job
// over; the job fields are guarded by the mutex; the node counters are atomic.
class ThreadPool {
 public:
  // The workers search with this table and these limits; the main worker is made here.
  ThreadPool(SearchShared& shared, TranspositionTable& table);
  // Ends the helpers.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // The main thread's worker: the one the console, the tools and the tests search with.
  Worker& Main() { return *workers_[0]; }
  // Search threads, the main one included.
  int ThreadCount() const { return static_cast<int>(helpers_.size()) + 1; }
  // Makes the count of search threads `count` (1..MaxSearchThreads) with every thread idle:
  // helpers are created or ended here, never at a search. When a thread or its tables cannot
  // be had, keeps those it could get, says so in one "info string" line and returns the count.
  int SetThreads(int count);
  // Runs `task` on every worker, each helper's on its own thread, for the per-thread tables a
  // new game clears. Returns once all have run it.
  void ForEachWorker(void (*task)(Worker&));
  // Starts the helpers on the main worker's current position; the main thread then searches
  // too. StopHelpers sets the stop flag and returns once every helper is idle again.
  void StartHelpers();
  void StopHelpers();
  // Whether the last search ran on the helpers too (false at one thread and while helpers are
  // kept idle).
  bool HelpersRan() const { return helpersRan_; }
  // The results of the helpers, valid after StopHelpers; count is ThreadCount() - 1.
  const HelperResult* Results() const { return results_.data(); }
  // Searches leave the helpers idle while this is false (MainThreadOnly).
  bool helpersActive = true;
  // Test hook: helpers beyond `helpers` cannot be had, as if the system refused them
  // (negative lifts the limit).
  void SetHelperLimit(int helpers) { helperLimit_ = helpers; }
  // Zeroes every thread's node count (all helpers idle).
  void ResetNodes();
  // Nodes of this search on every thread.
  uint64_t Nodes() const;

 private:
  enum class Job { None, Search, Task, Exit };
  struct Helper {
    ThreadPool* pool = nullptr;
    pthread_t thread{};
    Worker* worker = nullptr;  // the pool's, one of `workers_`
    HelperResult result{};
  };
  static void* HelperMain(void* arg);
  void HelperLoop(Helper& h);
  void RunJob(Helper& h, Job job, void (*task)(Worker&));
  void PostJob(Job job, void (*task)(Worker&), bool wait);
  void WaitForHelpers();
  void EndHelpers();
  bool StartHelper(int index);

  SearchShared& shared_;
  TranspositionTable& table_;
  std::mutex mutex_;
  std::condition_variable wake_;  // helpers wait here for a job
  std::condition_variable done_;  // the main thread waits here for them to finish one
  uint64_t generation_ = 0;       // a new job for the helpers each time it changes
  Job job_ = Job::None;
  void (*task_)(Worker&) = nullptr;
  int running_ = 0;               // helpers still busy with the current job
  bool startFailed_ = false;      // a starting helper could not get its tables
  int helperLimit_ = -1;
  // Every search thread's worker, the main thread's first.
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<std::unique_ptr<Helper>> helpers_;  // helpers_[i] runs workers_[i + 1]
  std::vector<HelperResult> results_;
  Position rootPosition_{};
  bool helpersRan_ = false;       // the last search started the helpers
};

// While an object of this lives, searches run on the main thread alone (the benchmark's, so
// its result and node counts compare with any other run).
class MainThreadOnly {
 public:
  explicit MainThreadOnly(ThreadPool& pool) : pool_(pool), was_(pool.helpersActive) {
    pool.helpersActive = false;
  }
  ~MainThreadOnly() { pool_.helpersActive = was_; }
  MainThreadOnly(const MainThreadOnly&) = delete;
  MainThreadOnly& operator=(const MainThreadOnly&) = delete;

 private:
  ThreadPool& pool_;
  bool was_;
};
