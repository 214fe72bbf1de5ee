// Incremental make and unmake of moves and null moves. They change the board alone: the
// search counts its plies and the network's log records its moves around them.
#pragma once
#include "board/position.h"

struct UndoInfo {
  uint8_t capture;
  uint8_t castle;
  uint8_t enPassant;
  int32_t epSquare;
  int32_t castling;
  int32_t rule50;
  Bitboard checkers;
  int32_t captured;
  uint64_t key, pawnKey, materialKey;
  int32_t nonPawnMaterial[2];
  int32_t psqMg, psqEg;
  int32_t pliesFromNull;
};

void SaveState(const Position& pos, UndoInfo& undo);
void MakeMove(Position& pos, Move m, UndoInfo& undo, bool givesCheck);
void UnmakeMove(Position& pos, Move m, const UndoInfo& undo);
// The key of the position after the legal move `m`, without making it (what MakeMove would
// give): to look a child up, or start loading its table entry, before making it.
uint64_t KeyAfter(const Position& pos, Move m);
void MakeNullMove(Position& pos);
void UnmakeNullMove(Position& pos, const UndoInfo& undo);
