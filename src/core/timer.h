// The one stopwatch shared by the search and the test tools.
#pragma once
#include <cstdint>

void StartTimer();
int64_t ElapsedMs();
