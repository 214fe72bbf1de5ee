// Each search thread's node counter and input-check countdown.
#pragma once
#include <atomic>
#include <cstdint>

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
