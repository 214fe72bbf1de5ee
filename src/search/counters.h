// A search thread's node counter and input-check countdown (each worker has its own).
#pragma once
#include <atomic>
#include <cstdint>

// The node count is read by the main thread for the totals it prints and limits, hence
// atomic; one writer, so a relaxed load and store count a node.
struct ThreadCounters {
  std::atomic<uint64_t> nodes;  // alpha-beta and quiescence nodes of this thread's search
  int32_t pollCountdown;        // nodes left until the next input check
};
