// Move entry from text (coordinates or SAN) and the history of the moves played since the
// position was set, so they can be taken back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "board/makemove.h"

struct GameHistoryEntry {
  Move move;
  UndoInfo undo;
};

// Grows as needed: a game sent in one "position ... moves" line can be thousands of plies long.
struct GameHistoryRecord {
  std::vector<GameHistoryEntry> entries;
  int count() const { return static_cast<int>(entries.size()); }
};
extern GameHistoryRecord GameHistory;

// Registers the reset that empties the history whenever a position is set. Call once at start-up.
void InitGameHistory();
void ClearGameHistory();

// Plays the legal move the text names (exact match first, then ignoring letter case; the last
// match in generation order wins) and records it. False, with nothing changed, otherwise.
bool PlayMoveText(const std::string& text);
// Takes back the last recorded move; the history must not be empty.
void TakeBack();

// Receives the repetition keys of the two positions before the search root after a move is
// played or taken back (0 stands for no position).
using RepetitionKeyHook = void (*)(uint64_t twoBefore, uint64_t oneBefore);
void SetRepetitionKeyHook(RepetitionKeyHook hook);
