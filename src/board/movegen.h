// Move generators: the full legal list and the staged pseudo-legal generators of the search.
#pragma once
#include "board/position.h"

struct CheckInfo {
  Bitboard discoverers;
  Bitboard checkSquares[6];  // Pawn..King at index type - 1
  Bitboard pinned;
  int32_t kingSquare;
};

int GenerateLegal(const Position& pos, int start, MoveEntry* list);
int GenerateCaptures(const Position& pos, int start, Bitboard target, MoveEntry* list);
int GenerateQuiets(const Position& pos, int start, Bitboard target, MoveEntry* list);
int GenerateEvasions(const Position& pos, int start, MoveEntry* list);
int GenerateQuietChecks(const Position& pos, int start, Bitboard target, const CheckInfo& ci, MoveEntry* list);

// Our pieces alone between an enemy slider and our king; and our pieces alone between one
// of our sliders and the enemy king (moving them uncovers check). `us` is the side they belong to.
Bitboard PinnedPieces(const Position& pos, Color us);
Bitboard DiscoveredCheckCandidates(const Position& pos, Color us);
// The number of legal moves, as GenerateLegal would write them, without writing them.
int CountLegalMoves(const Position& pos);
