#include "console/game_history.h"

#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/queries.h"
#include "core/text.h"
#include "search/main_worker.h"


namespace {

struct GameHistoryWiring {
  bool resetRegistered = false;
  RepetitionKeyHooks repetitionKeys;
};
GameHistoryWiring wiring;

}  // namespace

void ClearGameHistory() { GameHistory.entries.clear(); }

void InitGameHistory() {
  if (wiring.resetRegistered) return;
  wiring.resetRegistered = true;
  AddPositionResetHook(ClearGameHistory);
}

void SetRepetitionKeyHooks(RepetitionKeyHooks hooks) { wiring.repetitionKeys = hooks; }

MoveTextMatcher::MoveTextMatcher() : MoveTextMatcher(pos) {}

MoveTextMatcher::MoveTextMatcher(const Position& pos) {
  MoveList list;
  const int count = GenerateLegal(pos, 0, list);
  if (count == 0) return;
  san_ = MovesToSan(pos, list, count);
  for (int i = 0; i < count; ++i) {
    moves_.push_back(list[i].move);
    coordinates_.push_back(MoveToText(pos, list[i].move));
    lowerSan_.push_back(ToLower(san_[i]));
    lowerCoordinates_.push_back(ToLower(coordinates_[i]));
    for (const std::string& text : CastlingTexts(pos, list[i].move))
      if (text != coordinates_[i]) castlingTexts_.push_back({i, text});
  }
}

Move MoveTextMatcher::Match(const std::string& text) const {
  const int count = static_cast<int>(moves_.size());
  int chosen = -1;
  for (int i = 0; i < count; ++i)
    if (san_[i] == text || coordinates_[i] == text) chosen = i;
  const std::string lower = ToLower(text);
  // The other spelling of a castling move; it names no other move, so the order is free.
  if (chosen < 0)
    for (const auto& [i, castling] : castlingTexts_)
      if (castling == lower) chosen = i;
  if (chosen < 0) {
    for (int i = 0; i < count; ++i)
      if (lowerSan_[i] == lower || lowerCoordinates_[i] == lower) chosen = i;
  }
  return chosen < 0 ? 0 : moves_[chosen];
}

namespace {

// Plays and records the move the text names; false, with nothing changed, when none.
bool PlayRecorded(Position& pos, GameHistoryRecord& history, const std::string& text, uint64_t& keyBefore) {
  const Move move = MoveTextMatcher(pos).Match(text);
  if (move == 0) return false;
  keyBefore = RepetitionKey(pos);
  CheckInfo ci;
  ComputeCheckInfo(pos, ci);
  const bool givesCheck = GivesCheck(pos, move, ci);
  // Recorded first: if the history cannot grow, nothing has been played.
  history.entries.push_back(GameHistoryEntry{move, {}});
  UndoInfo& undo = history.entries.back().undo;
  SaveState(pos, undo);
  MakeMove(pos, move, undo, givesCheck);
  return true;
}

}  // namespace

bool PlayMoveText(const std::string& text) {
  uint64_t keyBefore;
  if (!PlayRecorded(pos, GameHistory, text, keyBefore)) return false;
  if (wiring.repetitionKeys.played) wiring.repetitionKeys.played(keyBefore);
  return true;
}

bool PlayMoveText(Position& pos, GameHistoryRecord& history, std::vector<uint64_t>& keys, const std::string& text) {
  uint64_t keyBefore;
  if (!PlayRecorded(pos, history, text, keyBefore)) return false;
  keys.push_back(keyBefore);
  return true;
}

void TakeBack() {
  if (GameHistory.entries.empty()) return;
  const GameHistoryEntry entry = GameHistory.entries.back();
  GameHistory.entries.pop_back();
  UnmakeMove(pos, entry.move, entry.undo);
  if (wiring.repetitionKeys.takenBack) wiring.repetitionKeys.takenBack();
}
