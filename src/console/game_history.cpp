/*
 * Turns typed move text into a legal move and plays it as a game move. The matcher spells out the
 * legal moves of one position, so it must be built anew after a move. PlayMoveText matches, notes
 * the repetition key, records the undo state and plays; only then does the key join the game's
 * keys, which keeps history and keys in step.
 */
#include "console/game_history.h"

#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/queries.h"
#include "core/text.h"

MoveTextMatcher::MoveTextMatcher(const Position& pos, bool chess960) {
  MoveList list;
  const int count = GenerateLegal(pos, 0, list);
  // With no legal move the lists stay empty and Match answers 0.
  if (count == 0) return;
  san_ = MovesToSan(pos, list, count);
  for (int i = 0; i < count; ++i) {
    moves_.push_back(list[i].move);
    coordinates_.push_back(MoveToText(pos, list[i].move, chess960));
    lowerSan_.push_back(ToLower(san_[i]));
    lowerCoordinates_.push_back(ToLower(coordinates_[i]));
    for (const std::string& text : CastlingTexts(pos, list[i].move))
      if (text != coordinates_[i]) castlingTexts_.push_back({i, text});
  }
}

// Exact spelling goes first because case can matter: "bxc4" is a pawn capture and "Bxc4" a
// bishop's, yet both read "bxc4" in lower case.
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
bool PlayRecorded(Position& pos, bool chess960, GameHistoryRecord& history, const std::string& text,
                  uint64_t& keyBefore) {
  const Move move = MoveTextMatcher(pos, chess960).Match(text);
  if (move == 0) return false;
  // Taken before MakeMove, since the key must be that of the position being left.
  keyBefore = RepetitionKey(pos);
  CheckInfo ci;
  ComputeCheckInfo(pos, ci);
  const bool givesCheck = GivesCheck(pos, move, ci);
  // Recorded first: if the history cannot grow, nothing has been played.
  history.entries.push_back(GameHistoryEntry{move, {}});
  // This reference points into the vector and holds only until the next push_back.
  UndoInfo& undo = history.entries.back().undo;
  SaveState(pos, undo);
  MakeMove(pos, move, undo, givesCheck);
  return true;
}

}  // namespace

bool PlayMoveText(Position& pos, bool chess960, GameHistoryRecord& history, std::vector<uint64_t>& keys,
                  const std::string& text) {
  uint64_t keyBefore;
  if (!PlayRecorded(pos, chess960, history, text, keyBefore)) return false;
  keys.push_back(keyBefore);
  return true;
}
