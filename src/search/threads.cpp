#include "search/threads.h"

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
#include "eval/material.h"
#include "eval/pawns.h"
#include "search/counters.h"
#include "search/history.h"
#include "search/limits.h"
#include "search/params.h"
#include "search/root.h"

namespace {

// Room for the search's recursion (the workers themselves live on the heap).
constexpr size_t kHelperStackBytes = size_t{64} << 20;

enum class Job { None, Search, Task, Exit };

struct Helper {
  pthread_t thread{};
  Worker* worker = nullptr;  // the pool's, one of `workers`
  HelperResult result{};
};

// The job fields are guarded by `mutex`. What a running search reads (the workers, the root
// position) is written by the main thread only while every helper waits, before the mutex
// hands the job over; the node counters are atomic.
struct Pool {
  std::mutex mutex;
  std::condition_variable wake;  // helpers wait here for a job
  std::condition_variable done;  // the main thread waits here for them to finish one
  uint64_t generation = 0;       // a new job for the helpers each time it changes
  Job job = Job::None;
  void (*task)(Worker&) = nullptr;
  int running = 0;               // helpers still busy with the current job
  bool startFailed = false;      // a starting helper could not get its tables
  bool helpersActive = true;     // false: searches leave the helpers idle
  int helperLimit = -1;          // test hook: no more helpers than this (negative: no limit)
  // Every search thread's worker, the main thread's first.
  std::vector<std::unique_ptr<Worker>> workers;
  std::vector<std::unique_ptr<Helper>> helpers;  // helpers[i] runs workers[i + 1]
  std::vector<HelperResult> results;
  Position rootPosition{};
  bool helpersRan = false;       // the last search started the helpers
};
// Never destroyed: the program may end while helpers wait on its condition variables (or,
// on "quit" during a search, just after they stopped), and those must outlive them. Made on
// first use, whatever the order of the program's start-up.
Pool& ThePool() {
  static Pool& pool = *new Pool;
  return pool;
}

// The helper's side of one job.
void RunJob(Helper& h, Job job, void (*task)(Worker&)) {
  Worker& w = *h.worker;
  if (job == Job::Task) {
    task(w);
    return;
  }
  w.pos = ThePool().rootPosition;
  w.searchPly = 0;
  w.selDepth = 0;
  w.ResetRootStackKeys();
  w.counters.pollCountdown = limits.pollInterval;
  w.rootMoveCount = GenerateLegal(w.pos, 0, w.rootMoves);
  w.RestrictRootMoves();
  w.params = &ParamsInForce();
  w.IterativeDeepening();
  h.result = w.CompletedResult();
}

void* HelperMain(void* arg) {
  Helper& h = *static_cast<Helper*>(arg);
  uint64_t seen;
  const bool ready = h.worker->Allocate();
  {
    std::lock_guard<std::mutex> lock(ThePool().mutex);
    if (!ready) ThePool().startFailed = true;
    seen = ThePool().generation;
    --ThePool().running;
  }
  ThePool().done.notify_all();
  if (!ready) {
    h.worker->Release();
    return nullptr;
  }

  for (;;) {
    Job job;
    void (*task)(Worker&);
    {
      std::unique_lock<std::mutex> lock(ThePool().mutex);
      ThePool().wake.wait(lock, [&] { return ThePool().generation != seen; });
      seen = ThePool().generation;
      job = ThePool().job;
      task = ThePool().task;
    }
    if (job == Job::Exit) break;
    RunJob(h, job, task);
    {
      std::lock_guard<std::mutex> lock(ThePool().mutex);
      --ThePool().running;
    }
    ThePool().done.notify_all();
  }
  h.worker->Release();
  return nullptr;
}

// Hands the helpers a job and waits until all of them have finished it (unless it is a
// search, which StopHelpers waits for).
void PostJob(Job job, void (*task)(Worker&), bool wait) {
  std::unique_lock<std::mutex> lock(ThePool().mutex);
  ThePool().job = job;
  ThePool().task = task;
  ThePool().running = static_cast<int>(ThePool().helpers.size());
  ++ThePool().generation;
  ThePool().wake.notify_all();
  if (wait) ThePool().done.wait(lock, [] { return ThePool().running == 0; });
}

void WaitForHelpers() {
  std::unique_lock<std::mutex> lock(ThePool().mutex);
  ThePool().done.wait(lock, [] { return ThePool().running == 0; });
}

void EndHelpers() {
  if (ThePool().helpers.empty()) return;
  {
    std::lock_guard<std::mutex> lock(ThePool().mutex);
    ThePool().job = Job::Exit;
    ++ThePool().generation;
  }
  ThePool().wake.notify_all();
  for (auto& h : ThePool().helpers) pthread_join(h->thread, nullptr);
  ThePool().helpers.clear();
  ThePool().workers.resize(1);
}

// Starts one helper; false when the thread or its tables cannot be had.
bool StartHelper(int index) {
  if (ThePool().helperLimit >= 0 && static_cast<int>(ThePool().helpers.size()) >= ThePool().helperLimit) return false;
  auto worker = std::make_unique<Worker>(index);
  auto h = std::make_unique<Helper>();
  h->worker = worker.get();
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, kHelperStackBytes);
  {
    std::lock_guard<std::mutex> lock(ThePool().mutex);
    ThePool().running = 1;
    ThePool().startFailed = false;
  }
  const bool created = pthread_create(&h->thread, &attr, HelperMain, h.get()) == 0;
  pthread_attr_destroy(&attr);
  if (!created) return false;
  bool failed;
  {
    std::unique_lock<std::mutex> lock(ThePool().mutex);
    ThePool().done.wait(lock, [] { return ThePool().running == 0; });
    failed = ThePool().startFailed;
  }
  if (failed) {
    pthread_join(h->thread, nullptr);
    return false;
  }
  ThePool().workers.push_back(std::move(worker));
  ThePool().helpers.push_back(std::move(h));
  return true;
}

}  // namespace

Worker& MainWorker() {
  // Made on first use, so it exists before any unit sets its position.
  if (ThePool().workers.empty()) ThePool().workers.push_back(std::make_unique<Worker>(0));
  return *ThePool().workers[0];
}

void SetHelperLimit(int helpers) { ThePool().helperLimit = helpers; }

int SearchThreadCount() { return static_cast<int>(ThePool().helpers.size()) + 1; }

int SetSearchThreads(int count) {
  MainWorker();
  if (count < 1) count = 1;
  if (count > MaxSearchThreads) count = MaxSearchThreads;
  if (count == SearchThreadCount()) return count;
  // Built once here, so no helper ever builds it during a search.
  if (count > 1) InitKpk();
  // A new set each time: the helpers' tables start empty, as after a new game.
  EndHelpers();
  while (SearchThreadCount() < count)
    if (!StartHelper(SearchThreadCount())) break;
  ThePool().results.assign(ThePool().helpers.size(), HelperResult{});
  const int got = SearchThreadCount();
  if (got != count)
    SendLine("info string Threads " + std::to_string(count) + " not available, using " + std::to_string(got));
  return got;
}

void ForEachWorker(void (*task)(Worker&)) {
  task(MainWorker());
  if (!ThePool().helpers.empty()) PostJob(Job::Task, task, true);
}

MainThreadOnly::MainThreadOnly() : was_(ThePool().helpersActive) { ThePool().helpersActive = false; }
MainThreadOnly::~MainThreadOnly() { ThePool().helpersActive = was_; }

void StartHelpers() {
  ThePool().helpersRan = !ThePool().helpers.empty() && ThePool().helpersActive;
  if (!ThePool().helpersRan) return;
  ThePool().rootPosition = MainWorker().pos;
  PostJob(Job::Search, nullptr, false);
}

bool SearchHelpersRan() { return ThePool().helpersRan; }

void StopHelpers() {
  if (!ThePool().helpersRan) return;
  stopSearch = true;
  WaitForHelpers();
  for (size_t i = 0; i < ThePool().helpers.size(); ++i) ThePool().results[i] = ThePool().helpers[i]->result;
}

const HelperResult* HelperResults() { return ThePool().results.data(); }

uint64_t SearchNodes() {
  uint64_t n = 0;
  for (const auto& w : ThePool().workers) n += w->counters.nodes.load(std::memory_order_relaxed);
  return n;
}

void ResetSearchNodes() {
  for (const auto& w : ThePool().workers) w->counters.nodes.store(0, std::memory_order_relaxed);
}
