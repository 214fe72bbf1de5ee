// The search's output ("info" lines, principal variations) and the thinking time a clock gives.
#pragma once
#include <cstdint>
#include <string>

#include "search/score.h"

struct Position;
class Worker;

// Sets timeLimit and maxTime from the own clock, the own increment and the moves to go, at
// the game's ply `gamePly`, keeping `moveOverhead` ms back per move.
struct SearchLimits;
void AllocateTime(SearchLimits& limits, int moveOverhead, int64_t time, int64_t increment, int64_t movesToGo,
                  int gamePly);

// Bound codes of an "info" line.
constexpr int InfoExact = 0, InfoLowerBound = 1, InfoUpperBound = 2, InfoExactNow = 3,
              InfoFinal = 4;

// A line of the worker's search. multiPv > 0 adds " multipv k" after the seldepth field. The depth shown is the iteration's
// unless `depth` gives the one the line last completed (a MultiPV line after a stop).
void SendInfo(Worker& w, int score, PvLine& line, int bound, int multiPv = 0, int depth = -1);
// The score as an "info" line shows it, in the position it was searched in.
int ScoreToCentipawns(const Position& pos, int score);
// The line's moves in coordinates, each followed by a blank; stops before the first move that
// is not legal where it stands (and cuts the line there).
std::string PvToText(const Position& pos, PvLine& line, bool chess960);

// The test suite's solution check, called from SendInfo for the lines of its searches (with
// `context`).
struct SearchShared;
void SetSolutionCheck(SearchShared& shared, void (*check)(void* context), void* context);
