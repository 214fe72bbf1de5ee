/*
 * Runs one search on several threads through a generation counter and two condition variables. The
 * main thread fills in the job, sets the count of busy helpers and raises the generation under the
 * mutex; each helper wakes on the changed generation, runs the job on its own worker and lowers
 * the count. Tasks are waited for at once, while a search is left running until StopHelpers raises
 * the shared stop flag and collects the results. Changing the thread count ends every helper and
 * starts new ones, so it belongs between searches.
 */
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

}  // namespace

ThreadPool::ThreadPool(SearchShared& shared, TranspositionTable& table) : shared_(shared), table_(table) {
  workers_.push_back(std::make_unique<Worker>(0, shared, table, this));
}

ThreadPool::~ThreadPool() { EndHelpers(); }

// The helper's side of one job.
void ThreadPool::RunJob(Helper& h, Job job, void (*task)(Worker&)) {
  Worker& w = *h.worker;
  if (job == Job::Task) {
    task(w);
    return;
  }
  // The order matters: the stack keys and the root moves are both derived from the position copied
  // here, and the restriction filters the list just generated.
  w.pos = rootPosition_;
  w.searchPly = 0;
  w.selDepth = 0;
  w.ResetRootStackKeys();
  w.counters.pollCountdown = shared_.limits.pollInterval;
  w.rootMoveCount = GenerateLegal(w.pos, 0, w.rootMoves);
  w.RestrictRootMoves();
  w.params = &ParamsInForce(w.eval.useNetwork, *shared_.networkParams);
  w.IterativeDeepening();
  h.result = w.CompletedResult();
}

void* ThreadPool::HelperMain(void* arg) {
  Helper& h = *static_cast<Helper*>(arg);
  h.pool->HelperLoop(h);
  return nullptr;
}

void ThreadPool::HelperLoop(Helper& h) {
  uint64_t seen;
  const bool ready = h.worker->Allocate();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!ready) startFailed_ = true;
    // Read under the same lock that reports the start. StartHelper waits for that report, so any
    // later job has a generation different from this one and cannot be missed.
    seen = generation_;
    --running_;
  }
  done_.notify_all();
  if (!ready) {
    h.worker->Release();
    return;
  }

  for (;;) {
    Job job;
    void (*task)(Worker&);
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return generation_ != seen; });
      seen = generation_;
      job = job_;
      task = task_;
    }
    // Exit leaves running_ untouched: EndHelpers joins the threads instead of waiting for the
    // count.
    if (job == Job::Exit) break;
    RunJob(h, job, task);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --running_;
    }
    done_.notify_all();
  }
  h.worker->Release();
}

// Hands the helpers a job and waits until all of them have finished it (unless it is a
// search, which StopHelpers waits for).
void ThreadPool::PostJob(Job job, void (*task)(Worker&), bool wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  job_ = job;
  task_ = task;
  // The count is set before the mutex is released, so no helper can lower it before it covers them
  // all.
  running_ = static_cast<int>(helpers_.size());
  ++generation_;
  wake_.notify_all();
  if (wait) done_.wait(lock, [this] { return running_ == 0; });
}

void ThreadPool::WaitForHelpers() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return running_ == 0; });
}

void ThreadPool::EndHelpers() {
  if (helpers_.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = Job::Exit;
    ++generation_;
  }
  wake_.notify_all();
  // Join before clearing: each thread uses its Helper and Worker until it returns. The resize then
  // keeps only worker 0.
  for (auto& h : helpers_) pthread_join(h->thread, nullptr);
  helpers_.clear();
  workers_.resize(1);
}

// Starts one helper; false when the thread or its tables cannot be had.
bool ThreadPool::StartHelper(int index) {
  if (helperLimit_ >= 0 && static_cast<int>(helpers_.size()) >= helperLimit_) return false;
  auto worker = std::make_unique<Worker>(index, shared_, table_, this);
  worker->gameKeys = Main().gameKeys;
  auto h = std::make_unique<Helper>();
  h->pool = this;
  h->worker = worker.get();
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, kHelperStackBytes);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set before the thread exists, because the new helper lowers it once its allocation has
    // succeeded or failed. The other helpers are idle, so one is the whole count.
    running_ = 1;
    startFailed_ = false;
  }
  const bool created = pthread_create(&h->thread, &attr, HelperMain, h.get()) == 0;
  pthread_attr_destroy(&attr);
  if (!created) return false;
  bool failed;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return running_ == 0; });
    failed = startFailed_;
  }
  if (failed) {
    // The failed helper may still be releasing its tables, so it must finish before the local
    // pointers free its Helper and Worker.
    pthread_join(h->thread, nullptr);
    return false;
  }
  workers_.push_back(std::move(worker));
  helpers_.push_back(std::move(h));
  return true;
}

int ThreadPool::SetThreads(int count) {
  if (count < 1) count = 1;
  if (count > MaxSearchThreads) count = MaxSearchThreads;
  if (count == ThreadCount()) return count;
  // Built once here, so no helper ever builds it during a search.
  if (count > 1) InitKpk();
  // A new set each time: the helpers' tables start empty, as after a new game.
  EndHelpers();
  // The next index equals the current thread count, which keeps helpers_[i] paired with workers_[i
  // + 1]. If 4 threads are asked for and the third helper fails, the loop ends with 3 threads and
  // two result slots.
  while (ThreadCount() < count)
    if (!StartHelper(ThreadCount())) break;
  results_.assign(helpers_.size(), HelperResult{});
  const int got = ThreadCount();
  if (got != count && shared_.out)
    shared_.out->SendLine("info string Threads " + std::to_string(count) + " not available, using " +
                          std::to_string(got));
  return got;
}

void ThreadPool::ForEachWorker(void (*task)(Worker&)) {
  // The main worker finishes the task before the helpers begin it.
  task(Main());
  if (!helpers_.empty()) PostJob(Job::Task, task, true);
}

void ThreadPool::StartHelpers() {
  helpersRan_ = !helpers_.empty() && helpersActive;
  if (!helpersRan_) return;
  rootPosition_ = Main().pos;
  // The helpers evaluate as the main thread does (they are idle now).
  for (size_t i = 1; i < workers_.size(); ++i) {
    workers_[i]->eval.useNetwork = Main().eval.useNetwork;
    workers_[i]->eval.network = Main().eval.network;
  }
  PostJob(Job::Search, nullptr, false);
}

void ThreadPool::StopHelpers() {
  if (!helpersRan_) return;
  // Raised before the wait, which could otherwise last until the helpers end their searches by
  // themselves. Results are copied only once running_ is 0, as helpers write them without the
  // lock.
  shared_.stop = true;
  WaitForHelpers();
  for (size_t i = 0; i < helpers_.size(); ++i) results_[i] = helpers_[i]->result;
}

uint64_t ThreadPool::Nodes() const {
  uint64_t n = 0;
  // During a search this is a running total, since the counters are read one after another while
  // they grow.
  for (const auto& w : workers_) n += w->counters.nodes.load(std::memory_order_relaxed);
  return n;
}

void ThreadPool::ResetNodes() {
  // Helpers must be idle: CountNode loads and then stores, so a running one could write its old
  // count back over the zero.
  for (const auto& w : workers_) w->counters.nodes.store(0, std::memory_order_relaxed);
}

