// Attack information of the full evaluation: attacked squares by side and piece type,
// double attacks, king zones and their attackers, king blockers, mobility squares.
#pragma once
#include <cstdint>

#include "core/types.h"

struct AttackInfo {
  Bitboard mobilitySquares[2];
  Bitboard doubleAttacks[2];
  Bitboard kingZone[2];
  PackedScore mobility[2];
  Bitboard attackMap[2][7];  // [0] everything, [Pawn..King] by piece type
  int32_t kingAttackers[2];
  int32_t kingAttackWeight[2];
  Bitboard kingBlockers[2];
  Bitboard pawns[2];
  Bitboard allPawns;
};

// Rebuilt in every full evaluation; a field is read only after it is filled in that call.
extern AttackInfo attackInfo;

// Needs the current pawn entry.
void InitAttackInfo();
