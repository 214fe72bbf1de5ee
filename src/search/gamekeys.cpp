/*
 * Keeps the game's keys as a stack.
 */
#include "search/gamekeys.h"


void PushGameKey(uint64_t keyBefore) { GameKeys.push_back(keyBefore); }

void PopGameKey() {
  // Calling pop_back on an empty vector is undefined.
  if (!GameKeys.empty()) GameKeys.pop_back();
}

void ClearGameKeys() { GameKeys.clear(); }
