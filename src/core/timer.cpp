/*
 * Keeps one program-wide stopwatch behind two free functions; StartTimer restarts it.
 */
#include "core/timer.h"

namespace {
Stopwatch programTimer;
}  // namespace

void StartTimer() { programTimer.Start(); }
int64_t ElapsedMs() { return programTimer.ElapsedMs(); }
