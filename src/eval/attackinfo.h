// Attack information of the full evaluation: attacked squares by side and piece type,
// double attacks, king zones and their attackers, king blockers, mobility squares.
#pragma once
#include <cstdint>

#include "core/types.h"

struct Position;
struct EvalState;

struct AttackInfo {
  Bitboard attackMap[2][7];  // [0] everything, [Pawn..King] by piece type
  Bitboard doubleAttacks[2];
  Bitboard kingZone[2];
  Bitboard mobilitySquares[2];
  Bitboard kingBlockers[2];
  Bitboard pawns[2];
  Bitboard allPawns;
  int32_t kingAttackers[2];
  int32_t kingAttackWeight[2];
  PackedScore mobility[2];  // summed by EvaluateKnights .. EvaluateQueens
};

// Kept in the worker's EvalState and rebuilt in every full evaluation; a field is read only
// after it is filled in that call. Fills the fields the piece loops start from and clears the piece types' attack maps.
void InitAttackInfo(const Position& pos, EvalState& ev);
