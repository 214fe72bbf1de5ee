#include "console/engine.h"

#include "board/makemove.h"
#include "board/notation.h"
#include "board/position.h"
#include "console/dispatcher.h"
#include "core/pages.h"
#include "core/settings.h"
#include "core/text.h"

Engine::Engine(Output& out, int& hashSize, int& moveOverhead, Network& network, SearchParams& networkParams)
    : out(out),
      network(network),
      networkParams(networkParams),
      hashSize(hashSize),
      moveOverhead(moveOverhead),
      pool(shared, table) {
  shared.out = &out;
  shared.networkParams = &networkParams;
  pool.Main().gameKeys = &gameKeys;
  pool.Main().eval.network = &network;
  pool.Main().Allocate();
  // The network is the default evaluation; without a readable one the hand evaluation stays.
  pool.Main().eval.useNetwork = InitNetwork(network);
}

void Engine::Execute(const std::string& line) { ExecuteCommand(*this, line); }

void Engine::Run() {
  NewGame();
  // The lines come from here: once they end, whoever sent them waits for no result.
  shared.input.endStopsSearch = true;
  for (;;) {
    size_t n = InputWaiting();
    if (n == 0) {
      if (InputEnded()) return;  // every line received has been run
      // Idle time first makes the big tables resident, a slice between two looks at the input.
      if (PrepareTableSlice()) continue;
      // Then sleeps in poll, so an idle engine costs nothing and still answers at once.
      WaitForInput(1000);
      continue;
    }
    std::string line = ReadInput(n);
    if (IsQuitLine(line)) return;
    Execute(line);
  }
}

int Engine::ResizeTable(int megabytes) {
  table.Init(megabytes, &out);
  return table.Megabytes();
}

bool Engine::SetBoard(const std::string& fen, bool report) {
  if (Trim(fen).empty()) return false;
  Worker& w = MainWorker();
  const std::string message = SetPositionOrStart(w.pos, fen);
  if (!message.empty() && report) out.SendLine(SetBoardErrorText(message, fen));
  w.ResetRootStackKeys();
  gameKeys.clear();
  history.entries.clear();
  loadedGame = LoadedGame();
  return message.empty();
}

bool Engine::PlayMoveText(const std::string& text) {
  return ::PlayMoveText(Pos(), shared.options.chess960, history, gameKeys, text);
}

void Engine::TakeBack() {
  if (history.entries.empty()) return;
  const GameHistoryEntry entry = history.entries.back();
  history.entries.pop_back();
  UnmakeMove(Pos(), entry.move, entry.undo);
  if (!gameKeys.empty()) gameKeys.pop_back();
}

void Engine::NewGame(const std::string& fen) {
  SetBoard(fen, true);
  hashSize = ResizeTable(hashSize);
  ResetLimitsForNewGame(shared.limits);
  pool.ForEachWorker([](Worker& w) { w.ClearHistory(); });
}

void Engine::ClearHash() {
  hashSize = ResizeTable(hashSize);  // the same size: emptied in place
  ResetLimitsForNewGame(shared.limits);
  pool.ForEachWorker([](Worker& w) {
    w.ClearHistory();
    w.eval.Clear();
  });
}

Engine& ProgramEngine() {
  // Never destroyed: the program may end (on "quit", even during a search) while its threads
  // still wait on the pool.
  static Engine& engine = [] () -> Engine& {
    Engine& e = *new Engine(StandardOutput(), HASH_SIZE, MOVE_OVERHEAD, ProgramNetwork(), ProgramNetworkParams());
    e.readsStandardInput = true;
    return e;
  }();
  return engine;
}
