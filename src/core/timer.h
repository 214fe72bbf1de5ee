// Stopwatches: one per engine's search (in its shared search state), and the program's own
// for the tools that time themselves (perft).
#pragma once
#include <chrono>
#include <cstdint>

class Stopwatch {
 public:
  void Start() { start_ = std::chrono::steady_clock::now(); }
  int64_t ElapsedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  // steady_clock: elapsed times stay right across midnight and clock changes.
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

void StartTimer();
int64_t ElapsedMs();
