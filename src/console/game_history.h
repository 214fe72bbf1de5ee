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
// The program engine's history (console/engine.h), and the old calls on it, for the tests
// (search/main_worker.cpp). The reset that empties it whenever a position is set there is
// registered before the tests start; InitGameHistory registers it again only when it is not.
extern GameHistoryRecord& GameHistory;
void InitGameHistory();
void ClearGameHistory();

// The legal moves of the current position with their texts, to match any number of texts
// against: the move a text names (exact match first, then ignoring letter case; the last match
// in generation order wins), or 0.
class MoveTextMatcher {
 public:
  // Coordinates as UCI_Chess960 (`chess960`) writes them; the other castling spelling matches too.
  MoveTextMatcher(const Position& pos, bool chess960);
  // The program engine's position and notation, for the tests.
  MoveTextMatcher();
  explicit MoveTextMatcher(const Position& pos);
  Move Match(const std::string& text) const;

 private:
  std::vector<Move> moves_;
  std::vector<std::string> san_, coordinates_, lowerSan_, lowerCoordinates_;
  std::vector<std::pair<int, std::string>> castlingTexts_;  // move index, lower-case text
};
inline Move MatchMoveText(const std::string& text) { return MoveTextMatcher().Match(text); }
// Plays the legal move the text names on `pos` (exact match first, then ignoring letter case;
// the last match in generation order wins) and records it in `history`, with the key of the
// position it was played from added to `keys` (the game's keys the search reads). False, with
// nothing changed, otherwise.
bool PlayMoveText(Position& pos, bool chess960, GameHistoryRecord& history, std::vector<uint64_t>& keys,
                  const std::string& text);
// On the program engine, for the tests: the move played (telling the repetition hooks below),
// and the last one taken back (the history must not be empty).
bool PlayMoveText(const std::string& text);
void TakeBack();

// Where the program engine's PlayMoveText and TakeBack above tell which positions the game
// went through (its game keys unless a test listens): played receives the key of the
// position a move was played from, takenBack is called when a move is taken back.
struct RepetitionKeyHooks {
  void (*played)(uint64_t keyBefore) = nullptr;
  void (*takenBack)() = nullptr;
};
void SetRepetitionKeyHooks(RepetitionKeyHooks hooks);
