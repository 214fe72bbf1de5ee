/*
 * Gets, wipes and gives back the three cache tables of one evaluation state. The pawn table is
 * mapped and its pages tracked, while the other two come zeroed from calloc. A null pointer marks
 * a table not held, so Allocate can resume after a failure and Release can follow a partial one.
 */
#include "eval/evalstate.h"

#include <cstdlib>
#include <cstring>

bool EvalState::Allocate() {
  if (!pawnTable) {
    // Mapped, not allocated: the pages stay untouched (and cost nothing) until used, and the
    // table may sit on huge pages.
    void* memory = MapTableMemory(sizeof(PawnEntry) * PawnTableSize);
    if (!memory) return false;
    TrackTablePages(pawnPages, memory, sizeof(PawnEntry) * PawnTableSize);
    pawnTable = currentPawns = static_cast<PawnEntry*>(memory);
  }
  if (!materialTable) {
    materialTable = currentMaterial = static_cast<MaterialEntry*>(std::calloc(MaterialTableSize, sizeof(MaterialEntry)));
    if (!materialTable) return false;
  }
  if (!evalCache) {
    evalCache = static_cast<EvalCacheEntry*>(std::calloc(EvalCacheSize, sizeof(EvalCacheEntry)));
    if (!evalCache) return false;
  }
  return true;
}

void EvalState::Release() {
  if (pawnTable) {
    // Tracking ends while the mapping still exists.
    UntrackTablePages(pawnPages);
    UnmapTableMemory(pawnTable, sizeof(PawnEntry) * PawnTableSize);
  }
  std::free(materialTable);
  std::free(evalCache);
  pawnTable = currentPawns = nullptr;
  materialTable = currentMaterial = nullptr;
  evalCache = nullptr;
  ReleaseFeatureLog(featureLog);
}

// Needs all three tables in place, since no pointer is tested here.
void EvalState::Clear() {
  std::memset(static_cast<void*>(pawnTable), 0, sizeof(PawnEntry) * PawnTableSize);
  std::memset(static_cast<void*>(materialTable), 0, sizeof(MaterialEntry) * MaterialTableSize);
  std::memset(static_cast<void*>(evalCache), 0, sizeof(EvalCacheEntry) * EvalCacheSize);
}
