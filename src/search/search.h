// The alpha-beta search below the root and the quiescence search at its leaves.
#pragma once
#include <cstdint>

#include "core/types.h"
#include "search/score.h"

// Margins and reductions by [improving][depth] (and [move number] for the reductions).
extern int ReverseFutilityMargin[2][17];
extern int FutilityMargin[17];
extern int FutilityMoveCount[2][17];
extern int8_t Reductions[2][129][257];

// Null-move verification: null moves by nmpColor are refused below nmpMinPly (0: none).
extern thread_local constinit int nmpMinPly;
extern thread_local constinit int nmpColor;

void InitSearchTables();

int AlphaBeta(bool pvNode, int alpha, int beta, int depth, int ply, PvLine& pvOut, bool skipPruning,
              Move excludedMove, bool cutNode);
int Quiescence(bool pvNode, int alpha, int beta, int qdepth, int ply, PvLine& pvOut);
