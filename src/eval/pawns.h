// Pawn table: structure scores, passed pawns, pawn spans, king shelter cache.
#pragma once
#include <cstdint>

#include "core/types.h"
#include "eval/common.h"

struct Position;
struct EvalState;

// One cache line. The pawn attacks are not kept: a few shifts of the pawn sets give them.
struct alignas(64) PawnEntry {
  uint64_t key = 0;
  Bitboard passedPawns[2] = {};
  Bitboard attackSpan[2] = {};
  PackedScore structureScore[2] = {};
  PackedScore shelterValue[2] = {};
  int8_t shelterKing[2] = {};  // -1: nothing cached
  uint8_t shelterCastling[2] = {};
  uint8_t blockedPawns = 0;
};
static_assert(sizeof(PawnEntry) == 64);

constexpr int PawnTableSize = 1 << 17;
// Each worker's own PawnTableSize entries (EvalState), mapped where the system offers huge
// pages (the probes land anywhere in its 8 MB, and with small pages most would also miss the
// TLB), zero-filled at start and cleared only for a new game.
PawnEntry* ProbePawns(const Position& pos, EvalState& ev);
// Structure score of one side; fills that side's fields of the current entry.
PackedScore EvaluatePawns(const Position& pos, EvalState& ev, Color c);
PackedScore KingShelter(const Position& pos, EvalState& ev, Color c);
PackedScore Shelter(const Position& pos, Color c, Square k);
// Needs the attack information completed by the piece loops.
TermScores EvaluatePassedPawns(const Position& pos, EvalState& ev);

// The shelter term of c's king from the current entry's cache, and the passed-pawn term of
// one side, as the driver sums them.
template <Color c>
PackedScore KingShelterOf(const Position& pos, EvalState& ev);
template <Color c>
Score PassedPawnScore(const Position& pos, EvalState& ev);
