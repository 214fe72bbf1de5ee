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
// The legal moves of the current position with their texts, to match any number of texts
// against: the move a text names (exact match first, then ignoring letter case; the last match
// in generation order wins), or 0.
class MoveTextMatcher {
 public:
  // Coordinates as UCI_Chess960 (`chess960`) writes them; the other castling spelling matches too.
  MoveTextMatcher(const Position& pos, bool chess960);
  Move Match(const std::string& text) const;

 private:
  std::vector<Move> moves_;
  std::vector<std::string> san_, coordinates_, lowerSan_, lowerCoordinates_;
  std::vector<std::pair<int, std::string>> castlingTexts_;  // move index, lower-case text
};
// Plays the legal move the text names on `pos` (exact match first, then ignoring letter case;
// the last match in generation order wins) and records it in `history`, with the key of the
// position it was played from added to `keys` (the game's keys the search reads). False, with
// nothing changed, otherwise.
bool PlayMoveText(Position& pos, bool chess960, GameHistoryRecord& history, std::vector<uint64_t>& keys,
                  const std::string& text);

