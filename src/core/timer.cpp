#include "core/timer.h"

#include <chrono>

namespace {
// steady_clock: elapsed times stay right across midnight and clock changes.
std::chrono::steady_clock::time_point timerStart = std::chrono::steady_clock::now();
}  // namespace

void StartTimer() { timerStart = std::chrono::steady_clock::now(); }

int64_t ElapsedMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               timerStart)
      .count();
}
