// Zobrist keys: fixed values loaded from the "R11" block at start-up.
#pragma once
#include <cstdint>
#include "core/types.h"

// Piece type index runs Pawn..King as 0..5 (type - 1); material counts 0..10.
extern uint64_t ZobristPiece[2][6][64];
extern uint64_t ZobristEnPassant[64];
extern uint64_t ZobristCastling[16];
extern uint64_t ZobristMaterial[2][5][11];
extern uint64_t ZobristSide;
// Per castling right (WK, WQ, BK, BQ) and file of its rook: told apart so that Chess960
// positions that differ only in which rook may castle get different keys. Zero for the corner
// file, so that standard chess keeps its keys.
extern uint64_t ZobristCastlingRook[4][8];

void LoadZobristKeys();

inline uint64_t PieceKey(Color c, PieceType t, Square s) { return ZobristPiece[c][t - 1][s]; }
inline uint64_t MaterialKey(Color c, PieceType t, int count) { return ZobristMaterial[c][t - 1][count]; }
