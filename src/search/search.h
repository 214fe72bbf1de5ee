// The search's tables of margins and reductions, built at start-up. The alpha-beta and
// quiescence searches themselves are the workers' (search/worker.h).
#pragma once
#include <cstdint>

#include "core/types.h"

// Margins and reductions by [improving][depth] (and [move number] for the reductions).
extern int ReverseFutilityMargin[2][17];
extern int FutilityMargin[17];
extern int FutilityMoveCount[2][17];
extern int8_t Reductions[2][129][257];

void InitSearchTables();

