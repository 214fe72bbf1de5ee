// The keys of the game's positions before the one on the board, so the repetition test can
// look past the search root into the game that led to it.
#pragma once
#include <cstdint>
#include <vector>

// Oldest first; the last key is the position one ply before the current one. Emptied when a
// position is set; grows and shrinks with the game's moves. Read-only while a search runs.
// The program engine's (console/engine.h).
extern std::vector<uint64_t>& GameKeys;

// A game move was played from the position with this key.
void PushGameKey(uint64_t keyBefore);
// The last game move was taken back.
void PopGameKey();
void ClearGameKeys();
