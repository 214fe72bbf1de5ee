// The search entry: root moves, iterative deepening with aspiration windows, and the final
// "info" and "bestmove" lines.
#pragma once
#include "search/score.h"
#include "search/threads.h"

class Worker;
// Searches the position of `w` (the worker that leads its pool) within its engine's limits and
// prints the final "info" line and exactly one "bestmove" line. With untilStop (UCI "go
// infinite" or a bare "go") the "bestmove" is held back until "stop" (or the end of input)
// even when the search ends by itself, as the protocol asks.
void StartSearch(Worker& w, bool untilStop = false);
