// The static evaluation: material, pawns, pieces, king safety, threats and space, blended
// by game phase and scaled in drawish endings.
#pragma once
#include "core/types.h"

// The score being summed by the current evaluation, White's view.
extern thread_local constinit PackedScore evalScore;

// Start-up work, before the first evaluation: puts the pawn table on huge pages (a few
// system calls, no page touched). The evaluation works without it, only slower.
void InitEvaluation();

// Value of the global position for the side to move.
int Evaluate();
// The same value, for the search: positions it meets again (transpositions, re-searches) are
// answered from a small table of the calling thread's recent evaluations. Unlike Evaluate it
// leaves evalScore as it was when it answers from the table.
int CachedEvaluate();
// A helper thread's own evaluation table (the main thread's is static); false when it cannot
// be had.
bool AllocateThreadEvalCache();
void ReleaseThreadEvalCache();
// True when the score so far is so lopsided that the remaining terms cannot matter.
bool LazyExit(int threshold);
// Middle-game and end-game halves blended by the phase of the current material entry and
// with the end-game half scaled; White's view.
int ScaleAndTaper(PackedScore score);

// Empties the calling thread's pawn, material and evaluation tables.
void ClearEvalTables();
