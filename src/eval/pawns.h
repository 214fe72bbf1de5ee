// Pawn table: structure scores, passed pawns, pawn attacks and spans, king shelter cache.
#pragma once
#include <cstdint>

#include "core/types.h"
#include "eval/common.h"

struct PawnEntry {
  uint64_t key;
  PackedScore structureScore[2];
  PackedScore shelterValue[2];
  int32_t shelterCastling[2];
  int32_t shelterKing[2];  // -1: nothing cached
  Bitboard passedPawns[2];
  Bitboard pawnAttackMap[2];
  Bitboard attackSpan[2];
  int32_t blockedPawns;
};

constexpr int PawnTableSize = 1 << 17;
// Zero-filled at start and never cleared.
extern PawnEntry PawnTable[PawnTableSize];
extern PawnEntry* currentPawns;

PawnEntry* ProbePawns();
// Structure score of one side; fills that side's fields of the current entry.
PackedScore EvaluatePawns(Color c);
PackedScore KingShelter(Color c);
PackedScore Shelter(Color c, Square k);
// Needs the attack information completed by the piece loops.
TermScores EvaluatePassedPawns();
