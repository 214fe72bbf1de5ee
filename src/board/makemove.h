// Incremental make and unmake of moves and null moves on the global position.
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

// The search's ply counter and its high-water mark; make and unmake advance them.
extern thread_local constinit int searchPly;
extern thread_local constinit int selDepth;

void SaveState(UndoInfo& undo);
void MakeMove(Move m, UndoInfo& undo, bool givesCheck);
void UnmakeMove(Move m, const UndoInfo& undo);
// The key of the position after the legal move `m`, without making it (what MakeMove would
// give): to look a child up, or start loading its table entry, before making it.
uint64_t KeyAfter(Move m);
void MakeNullMove();
void UnmakeNullMove(const UndoInfo& undo);
