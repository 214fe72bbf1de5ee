// Piece-square table: every piece on every square, material included, as a packed score.
#pragma once
#include "core/types.h"

// Indexed by piece code and square; rows 0, 7, 8 and 15 stay zero. Black's rows are White's
// mirrored vertically and negated, so the position's sums are White's advantage.
extern PackedScore PieceSquareTable[16][64];

// Builds the table from the "R17" block; run once at start-up.
void InitPieceSquareTable();
