// The search entry: root moves, iterative deepening with aspiration windows, and the final
// "info" and "bestmove" lines.
#pragma once
#include "search/score.h"
#include "search/threads.h"

// Searches the current position within the limits and prints the final "info" line and
// exactly one "bestmove" line. With untilStop (UCI "go infinite" or a bare "go") the
// "bestmove" is held back until "stop" (or the end of input) even when the search ends by
// itself, as the protocol asks.
void StartSearch(bool untilStop = false);
// Searches rootMoves[first..n-1] (first > 0: a later MultiPV line, which leaves the best move
// and the clock alone).
int RootSearch(int alpha, int beta, int depth, int first, int n, PvLine& pv, Move& passBest);
void IterativeDeepening();
// After IterativeDeepening on any thread: its best move, score and line of the deepest
// iteration it completed (a helper's answer).
HelperResult CompletedResult();
