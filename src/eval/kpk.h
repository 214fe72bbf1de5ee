// Exact king-and-pawn against king results, built by retrograde analysis on first use.
#pragma once
#include "core/types.h"

// Per pawn square (files a-d, ranks 2-7: 24 of them) and strong king square, the weak king
// squares where the strong side wins, once with the strong side to move and once with the
// weak side to move.
struct KpkTable {
  bool built;
  Bitboard winStrongToMove[24][64];
  Bitboard winWeakToMove[24][64];
};
extern KpkTable kpkTable;

// True when the side with the pawn wins. Squares as seen by that side (its pawn moves up
// the board); `strongToMove` says whose turn it is. The position must be legal.
bool KpkIsWin(Square strongKing, Square pawn, Square weakKing, bool strongToMove);

// Builds the table now (the first probe does it otherwise).
void InitKpk();
