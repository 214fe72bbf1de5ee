// Move entry from text (coordinates or SAN) and the history of the moves played since the
// position was set, so they can be taken back.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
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
// The program engine's (console/engine.h).
extern GameHistoryRecord& GameHistory;

// Registers the reset that empties the history whenever a position is set. Call once at start-up.
void InitGameHistory();
void ClearGameHistory();

// The legal moves of the current position with their texts, to match any number of texts
// against: the move a text names (exact match first, then ignoring letter case; the last match
// in generation order wins), or 0.
class MoveTextMatcher {
 public:
  MoveTextMatcher();  // the program engine's position
  explicit MoveTextMatcher(const Position& pos);
  Move Match(const std::string& text) const;

 private:
  std::vector<Move> moves_;
  std::vector<std::string> san_, coordinates_, lowerSan_, lowerCoordinates_;
  std::vector<std::pair<int, std::string>> castlingTexts_;  // move index, lower-case text
};
inline Move MatchMoveText(const std::string& text) { return MoveTextMatcher().Match(text); }
// Plays the legal move the text names (exact match first, then ignoring letter case; the last
// match in generation order wins) and records it. False, with nothing changed, otherwise.
bool PlayMoveText(const std::string& text);
// The same on `pos`, recorded in `history`, with the key of the position it was played from
// added to `keys` (the game's keys the search reads).
bool PlayMoveText(Position& pos, GameHistoryRecord& history, std::vector<uint64_t>& keys, const std::string& text);
// Takes back the last recorded move; the history must not be empty.
void TakeBack();

// Tell the search which positions the game went through: played receives the key of the
// position a move was played from, takenBack is called when a move is taken back.
struct RepetitionKeyHooks {
  void (*played)(uint64_t keyBefore) = nullptr;
  void (*takenBack)() = nullptr;
};
void SetRepetitionKeyHooks(RepetitionKeyHooks hooks);
