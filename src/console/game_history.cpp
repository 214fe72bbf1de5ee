#include "console/game_history.h"

#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/queries.h"
#include "core/text.h"

GameHistoryRecord GameHistory;

namespace {

struct GameHistoryWiring {
  bool resetRegistered = false;
  RepetitionKeyHooks repetitionKeys;
};
GameHistoryWiring wiring;

// Game moves are not search plies: keep make/unmake (ours and those the SAN texts need for
// their check marks) from moving the search's ply counters.
struct KeepSearchPly {
  int ply = searchPly, deepest = selDepth;
  ~KeepSearchPly() {
    searchPly = ply;
    selDepth = deepest;
  }
};

}  // namespace

void ClearGameHistory() { GameHistory.entries.clear(); }

void InitGameHistory() {
  if (wiring.resetRegistered) return;
  wiring.resetRegistered = true;
  AddPositionResetHook(ClearGameHistory);
}

void SetRepetitionKeyHooks(RepetitionKeyHooks hooks) { wiring.repetitionKeys = hooks; }

bool PlayMoveText(const std::string& text) {
  KeepSearchPly keep;
  MoveList list;
  const int count = GenerateLegal(0, list);
  if (count == 0) return false;

  const std::vector<std::string> san = MovesToSan(list, count);
  std::vector<std::string> coordinates(count);
  for (int i = 0; i < count; ++i) coordinates[i] = MoveToText(list[i].move);

  int chosen = -1;
  for (int i = 0; i < count; ++i)
    if (san[i] == text || coordinates[i] == text) chosen = i;
  if (chosen < 0) {
    const std::string lower = ToLower(text);
    for (int i = 0; i < count; ++i)
      if (ToLower(san[i]) == lower || ToLower(coordinates[i]) == lower) chosen = i;
  }
  if (chosen < 0) return false;

  const Move move = list[chosen].move;
  const uint64_t keyBefore = pos.key;
  CheckInfo ci;
  ComputeCheckInfo(ci);
  const bool givesCheck = GivesCheck(move, ci);
  // Recorded first: if the history cannot grow, nothing has been played.
  GameHistory.entries.push_back(GameHistoryEntry{move, {}});
  UndoInfo& undo = GameHistory.entries.back().undo;
  SaveState(undo);
  MakeMove(move, undo, givesCheck);
  if (wiring.repetitionKeys.played) wiring.repetitionKeys.played(keyBefore);
  return true;
}

void TakeBack() {
  if (GameHistory.entries.empty()) return;
  const GameHistoryEntry entry = GameHistory.entries.back();
  GameHistory.entries.pop_back();
  KeepSearchPly keep;
  UnmakeMove(entry.move, entry.undo);
  if (wiring.repetitionKeys.takenBack) wiring.repetitionKeys.takenBack();
}
