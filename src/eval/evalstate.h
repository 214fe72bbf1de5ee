// What one search thread's evaluation keeps between calls: the attack maps of the position
// being evaluated, the pawn, material and evaluation caches, and the network's log of
// accumulators. Each worker owns one; nothing in it is shared.
#pragma once
#include <cstdint>

#include "core/pages.h"
#include "core/types.h"
#include "eval/attackinfo.h"
#include "eval/featurelog.h"
#include "eval/material.h"
#include "eval/pawns.h"

struct Network;

// The value depends on the fifty-move count as well as on the position, so both make the key.
struct EvalCacheEntry {
  uint64_t key;
  int32_t value;
};
constexpr int EvalCacheSize = 1 << 14;  // 256 KiB a thread: close to the core

struct EvalState {
  AttackInfo attackInfo{};
  PackedScore evalScore{};  // the last full evaluation's sum, before scaling
  PawnEntry* pawnTable = nullptr;
  PawnEntry* currentPawns = nullptr;  // the entry of the position being evaluated
  TablePages pawnPages{};
  MaterialEntry* materialTable = nullptr;
  MaterialEntry* currentMaterial = nullptr;
  EvalCacheEntry* evalCache = nullptr;
  // Null until the network is first used here: making moves then records nothing.
  FeatureLog* featureLog = nullptr;
  // EvalNetwork: evaluate with `network` (the engine's, read-only during a search) in place of
  // the hand evaluation. The worker's engine sets both.
  bool useNetwork = false;
  Network* network = nullptr;

  // Gets the tables (untouched pages, zero when first read); false when one cannot be had,
  // keeping those it got for Release. A second call keeps the tables it has.
  bool Allocate();
  void Release();
  // Forgets every cached entry (a new game).
  void Clear();
};

inline void PrefetchPawns(const EvalState& ev, uint64_t pawnKey) {
  __builtin_prefetch(ev.pawnTable + (pawnKey & (PawnTableSize - 1)));
}
