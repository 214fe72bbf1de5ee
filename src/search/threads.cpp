#include "search/threads.h"

#include "eval/featurelog.h"

#include <pthread.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "core/platform.h"
#include "eval/evaluate.h"
#include "eval/kpk.h"
#include "eval/legacy_eval.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "search/counters.h"
#include "search/history.h"
#include "search/limits.h"
#include "search/root.h"

thread_local constinit int threadIndex = 0;

namespace {

// Room for the search's recursion beside the per-thread tables, which live in the thread's
// static TLS (glibc carves that out of the stack it allocates).
constexpr size_t kHelperStackBytes = size_t{64} << 20;

enum class Job { None, Search, Task, Exit };

struct Helper {
  pthread_t thread{};
  int index = 0;
  ThreadCounters* counters = nullptr;  // the helper's own, for the totals
  HelperResult result{};
};

// The job fields are guarded by `mutex`. What a running search reads (helpers, rootPosition,
// mainCounters) is written by the main thread only while every helper waits, before the
// mutex hands the job over; the node counters are atomic.
struct Pool {
  std::mutex mutex;
  std::condition_variable wake;  // helpers wait here for a job
  std::condition_variable done;  // the main thread waits here for them to finish one
  uint64_t generation = 0;       // a new job for the helpers each time it changes
  Job job = Job::None;
  void (*task)() = nullptr;
  int running = 0;               // helpers still busy with the current job
  bool startFailed = false;      // a starting helper could not get its tables
  bool helpersActive = true;     // false: searches leave the helpers idle
  int helperLimit = -1;          // test hook: no more helpers than this (negative: no limit)
  std::vector<std::unique_ptr<Helper>> helpers;
  std::vector<HelperResult> results;
  Position rootPosition{};
  const ThreadCounters* mainCounters = nullptr;  // for the totals a helper takes
  bool helpersRan = false;       // the last search started the helpers
};
// Never destroyed: the program may end while helpers wait on its condition variables (or,
// on "quit" during a search, just after they stopped), and those must outlive them.
Pool& pool = *new Pool;

// The list of tracked tables is shared: the helpers give theirs back one at a time.
void ReleaseThreadTables() {
  std::lock_guard<std::mutex> lock(pool.mutex);
  threadEval.Release();
  ReleaseThreadHistory();
}

// The helper's side of one job.
void RunJob(Helper& h, Job job, void (*task)()) {
  if (job == Job::Task) {
    task();
    return;
  }
  pos = pool.rootPosition;
  searchPly = 0;
  selDepth = 0;
  ResetRootStackKeys();
  counters.pollCountdown = limits.pollInterval;
  rootMoveCount = GenerateLegal(pos, 0, rootMoves);
  RestrictRootMoves();
  IterativeDeepening();
  h.result = CompletedResult();
}

void* HelperMain(void* arg) {
  Helper& h = *static_cast<Helper*>(arg);
  threadIndex = h.index;
  h.counters = &counters;
  uint64_t seen;
  bool ready;
  {
    std::lock_guard<std::mutex> lock(pool.mutex);
    ready = threadEval.Allocate() && AllocateThreadHistory();
    if (!ready) pool.startFailed = true;
    seen = pool.generation;
    --pool.running;
  }
  pool.done.notify_all();
  if (!ready) {
    ReleaseThreadTables();
    return nullptr;
  }

  for (;;) {
    Job job;
    void (*task)();
    {
      std::unique_lock<std::mutex> lock(pool.mutex);
      pool.wake.wait(lock, [&] { return pool.generation != seen; });
      seen = pool.generation;
      job = pool.job;
      task = pool.task;
    }
    if (job == Job::Exit) break;
    RunJob(h, job, task);
    {
      std::lock_guard<std::mutex> lock(pool.mutex);
      --pool.running;
    }
    pool.done.notify_all();
  }
  ReleaseThreadTables();
  return nullptr;
}

// Hands the helpers a job and waits until all of them have finished it (unless it is a
// search, which StopHelpers waits for).
void PostJob(Job job, void (*task)(), bool wait) {
  std::unique_lock<std::mutex> lock(pool.mutex);
  pool.job = job;
  pool.task = task;
  pool.running = static_cast<int>(pool.helpers.size());
  ++pool.generation;
  pool.wake.notify_all();
  if (wait) pool.done.wait(lock, [] { return pool.running == 0; });
}

void WaitForHelpers() {
  std::unique_lock<std::mutex> lock(pool.mutex);
  pool.done.wait(lock, [] { return pool.running == 0; });
}

void EndHelpers() {
  if (pool.helpers.empty()) return;
  {
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.job = Job::Exit;
    ++pool.generation;
  }
  pool.wake.notify_all();
  for (auto& h : pool.helpers) pthread_join(h->thread, nullptr);
  pool.helpers.clear();
}

// Starts one helper; false when the thread or its tables cannot be had.
bool StartHelper(int index) {
  if (pool.helperLimit >= 0 && static_cast<int>(pool.helpers.size()) >= pool.helperLimit) return false;
  auto h = std::make_unique<Helper>();
  h->index = index;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, kHelperStackBytes);
  {
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.running = 1;
    pool.startFailed = false;
  }
  const bool created = pthread_create(&h->thread, &attr, HelperMain, h.get()) == 0;
  pthread_attr_destroy(&attr);
  if (!created) return false;
  bool failed;
  {
    std::unique_lock<std::mutex> lock(pool.mutex);
    pool.done.wait(lock, [] { return pool.running == 0; });
    failed = pool.startFailed;
  }
  if (failed) {
    pthread_join(h->thread, nullptr);
    return false;
  }
  pool.helpers.push_back(std::move(h));
  return true;
}

}  // namespace

void SetHelperLimit(int helpers) { pool.helperLimit = helpers; }

int SearchThreadCount() { return static_cast<int>(pool.helpers.size()) + 1; }

int SetSearchThreads(int count) {
  if (count < 1) count = 1;
  if (count > MaxSearchThreads) count = MaxSearchThreads;
  if (count == SearchThreadCount()) return count;
  // Built once here, so no helper ever builds it during a search.
  if (count > 1) InitKpk();
  // A new set each time: the helpers' tables start empty, as after a new game.
  EndHelpers();
  while (SearchThreadCount() < count)
    if (!StartHelper(SearchThreadCount())) break;
  pool.results.assign(pool.helpers.size(), HelperResult{});
  const int got = SearchThreadCount();
  if (got != count)
    SendLine("info string Threads " + std::to_string(count) + " not available, using " + std::to_string(got));
  return got;
}

void RunOnHelpers(void (*task)()) {
  if (!pool.helpers.empty()) PostJob(Job::Task, task, true);
}

MainThreadOnly::MainThreadOnly() : was_(pool.helpersActive) { pool.helpersActive = false; }
MainThreadOnly::~MainThreadOnly() { pool.helpersActive = was_; }

void StartHelpers() {
  pool.helpersRan = !pool.helpers.empty() && pool.helpersActive;
  if (!pool.helpersRan) return;
  pool.rootPosition = pos;
  pool.mainCounters = &counters;
  PostJob(Job::Search, nullptr, false);
}

bool SearchHelpersRan() { return pool.helpersRan; }

void StopHelpers() {
  if (!pool.helpersRan) return;
  stopSearch = true;
  WaitForHelpers();
  for (size_t i = 0; i < pool.helpers.size(); ++i) pool.results[i] = pool.helpers[i]->result;
}

const HelperResult* HelperResults() { return pool.results.data(); }

uint64_t SearchNodes() {
  // `counters` is the calling thread's own; a helper reaches the main thread's through the pool.
  const ThreadCounters& main = IsMainThread() ? counters : *pool.mainCounters;
  uint64_t n = main.nodes.load(std::memory_order_relaxed);
  for (const auto& h : pool.helpers) n += h->counters->nodes.load(std::memory_order_relaxed);
  return n;
}

void ResetSearchNodes() {
  counters.nodes.store(0, std::memory_order_relaxed);
  for (const auto& h : pool.helpers) h->counters->nodes.store(0, std::memory_order_relaxed);
}
