// The static evaluation: material, pawns, pieces, king safety, threats and space, blended
// by game phase and scaled in drawish endings. Each call reads the position and keeps its
// caches and attack maps in the calling worker's EvalState.
#pragma once
#include "core/types.h"

struct Position;
struct EvalState;

// Value of the position for the side to move; leaves the summed score, White's view, in
// ev.evalScore.
int Evaluate(const Position& pos, EvalState& ev);
// The same value, for the search: positions it meets again (transpositions, re-searches) are
// answered from a small table of the worker's recent evaluations. Unlike Evaluate it
// leaves ev.evalScore as it was when it answers from the table.
int CachedEvaluate(const Position& pos, EvalState& ev);
// True when the score so far is so lopsided that the remaining terms cannot matter.
bool LazyExit(const Position& pos, const EvalState& ev, int threshold);
// Middle-game and end-game halves blended by the phase of the current material entry and
// with the end-game half scaled; White's view.
int ScaleAndTaper(const Position& pos, EvalState& ev, PackedScore score);
