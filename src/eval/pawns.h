// Pawn table: structure scores, passed pawns, pawn spans, king shelter cache.
#pragma once
#include <cstdint>

#include "core/types.h"
#include "eval/common.h"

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
// Each search thread's own: PawnTableSize entries, zero-filled at start and never cleared.
// The main thread starts with a table in the program's own zeroed memory, which
// InitEvaluation replaces with a huge-page mapping; a helper thread maps its own as it starts.
extern thread_local constinit PawnEntry* PawnTable;
extern thread_local constinit PawnEntry* currentPawns;

// Gives the calling thread a pawn table in memory backed by huge pages where the system
// offers them (the probes land anywhere in its 8 MB, and with small pages most would also
// miss the TLB). Meant for a thread's start: what the old table held is left behind, which a
// cache can afford. True when the thread has a mapped table of its own; a second call keeps
// the table as it is, and a failed mapping leaves the program's own table in place.
bool MapPawnTable();
// A helper thread's end: gives its mapping back.
void UnmapPawnTable();

PawnEntry* ProbePawns();
// Starts loading the entry of `pawnKey` ahead of its probe.
inline void PrefetchPawns(uint64_t pawnKey) { __builtin_prefetch(PawnTable + (pawnKey & (PawnTableSize - 1))); }
// Structure score of one side; fills that side's fields of the current entry.
PackedScore EvaluatePawns(Color c);
PackedScore KingShelter(Color c);
PackedScore Shelter(Color c, Square k);
// Needs the attack information completed by the piece loops.
TermScores EvaluatePassedPawns();

// The shelter term of c's king from the current entry's cache, and the passed-pawn term of
// one side, as the driver sums them.
template <Color c>
PackedScore KingShelterOf();
template <Color c>
Score PassedPawnScore();
