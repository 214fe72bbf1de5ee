// The program engine's parts and the calls on them by the names they had as globals, for the
// tests and benchmarks until they are handed an engine (see search/main_worker.h). Nothing of
// the program itself uses them: the program's main runs its engine, and the engine hands each
// command what it works on.
#include "search/main_worker.h"

#include <vector>

#include "board/notation.h"
#include "board/position.h"
#include "console/dispatcher.h"
#include "console/engine.h"
#include "console/game_history.h"
#include "console/gameend.h"
#include "console/mainloop.h"
#include "console/pgn.h"
#include "console/settings.h"
#include "console/display.h"
#include "console/commands.h"
#include "console/terminal.h"
#include "console/uci.h"
#include "core/platform.h"
#include "core/settings.h"
#include "eval/nnue.h"
#include "search/gamekeys.h"
#include "search/hash.h"
#include "search/input.h"
#include "search/limits.h"
#include "search/params.h"
#include "search/report.h"
#include "search/root.h"
#include "search/strength.h"
#include "tools/perft.h"

SearchShared& MainShared() { return ProgramEngine().shared; }
TranspositionTable& MainTable() { return ProgramEngine().table; }
ThreadPool& MainPool() { return ProgramEngine().pool; }
// These references are bound once, during static initialization, in the order they are written.
// Initializers in other source files must not rely on them, since the order between files is not
// fixed.
std::vector<uint64_t>& GameKeys = ProgramEngine().gameKeys;
GameHistoryRecord& GameHistory = ProgramEngine().history;
bool& Chess960Option = ProgramEngine().shared.options.chess960;
bool& NetworkEnabled = ProgramEngine().MainWorker().eval.useNetwork;
Color& EngineSide = ProgramEngine().engineSide;
bool& ShowThinking = ProgramEngine().showThinking;
bool& CommandFailed = ProgramEngine().commandFailed;

// Looks the worker up through the pool at each call, unlike the references below, which keep
// naming the object they were first bound to.
Worker& MainWorker() { return MainPool().Main(); }

// Set by TakeSearchInput when the source has no line waiting and reports its end.
bool& inputClosed = MainShared().input.closed;
bool& inputEndStopsSearch = MainShared().input.endStopsSearch;

// Replaces the source alone; held lines and the closed flag stay as they are.
void SetPollInputSource(const PollInputSource& source) { MainShared().input.source = source; }
void ResetPollInputSource() { MainShared().input.source = StandardPollInput(); }

// Overloads without a worker or engine argument pick the program engine's own and pass it on; the
// argument list selects the other overload, so these calls do not recurse.
void PollInput() { PollInput(MainWorker()); }
bool TakeSearchInput() { return TakeSearchInput(MainWorker()); }
// Hands the lines back through the source installed now. If that source has no unread function, as
// with NoPollInput, the held lines are dropped.
void ReturnHeldLines() { ReturnHeldLines(MainShared().input); }
size_t HeldLineCount() { return MainShared().input.heldLines.size(); }

// The same object that the engine's searches read, so a test that changes a limit here changes it
// for the next search too.
SearchLimits& limits = MainShared().limits;
SearchRequest& request = MainShared().request;
std::atomic<bool>& stopSearch = MainShared().stop;
int& MultiPv = MainShared().options.multiPv;
bool& PonderOption = MainShared().options.ponder;

void PrepareSearch() { PrepareSearch(MainWorker()); }

bool& LimitStrength = MainShared().options.limitStrength;
int& StrengthElo = MainShared().options.strengthElo;

void PushGameKey(uint64_t keyBefore) { GameKeys.push_back(keyBefore); }

// The check is needed because pop_back on an empty vector is undefined, and the key list can be
// shorter than the game record, for example after ClearGameKeys.
void PopGameKey() {
  if (!GameKeys.empty()) GameKeys.pop_back();
}

void ClearGameKeys() { GameKeys.clear(); }

void StartSearch(bool untilStop) { StartSearch(MainWorker(), untilStop); }

// The result goes into the program engine's limits, so the call overwrites what an earlier command
// or test put there.
void AllocateTime(int64_t t, int64_t inc, int64_t mtg, int gamePly) {
  AllocateTime(limits, MOVE_OVERHEAD, t, inc, mtg, gamePly);
}

// The castling notation follows Chess960Option as it stands at the time of the call.
std::string PvToText(const Position& pos, PvLine& line) { return PvToText(pos, line, Chess960Option); }

const SearchParams& ParamsInForce() { return ParamsInForce(NetworkEnabled); }

std::string MoveToText(const Position& pos, Move m) { return MoveToText(pos, m, Chess960Option); }

std::string UciMoveText(const Position& pos, Move m) { return UciMoveText(pos, m, Chess960Option); }

// A caller that already holds a perft table keeps using it across calls. Otherwise a scope is
// opened for this one count; it lives until the return value has been computed, so the table is
// not given up while the count still uses it.
uint64_t Perft(int depth) {
  if (!PerftHash) {
    PerftHashScope scope;
    return Perft(pos, PerftHash, depth);
  }
  return Perft(pos, PerftHash, depth);
}

uint64_t PerftLeaf(int depth) {
  // Same arrangement as in Perft: a scope of its own only when no table is there yet.
  if (!PerftHash) {
    PerftHashScope scope;
    return PerftLeaf(pos, PerftHash, depth);
  }
  return PerftLeaf(pos, PerftHash, depth);
}

void PerftCommand(const std::string& args) { PerftCommand(pos, StandardOutput(), args); }
void DivideCommand(const std::string& args) { DivideCommand(pos, Chess960Option, StandardOutput(), args); }

void ListMoves() { ListMoves(ProgramEngine()); }

// Goes through NewGameFrom, so both ways of starting a game take the same path through the engine.
void NewGame() { NewGameFrom(StartFen); }

void NewGameFrom(const std::string& fen) { ProgramEngine().NewGame(fen); }

void ClearHash() { ProgramEngine().ClearHash(); }

void MainLoop() { ProgramEngine().Run(); }

int RunProgram(int argc, char** argv) { return RunProgram(ProgramEngine(), argc, argv); }

int CommandRowOf(const std::string& word) { return CommandRowOf(ProgramEngine(), word); }

void ExecuteCommand(const std::string& line) { ExecuteCommand(ProgramEngine(), line); }

bool InsufficientMaterial() { return InsufficientMaterial(pos); }

GameEnd CurrentGameEnd() { return CurrentGameEnd(pos, GameKeys); }

void PositionCommand(const std::string& word, std::string& args) { PositionCommand(ProgramEngine(), word, args); }

std::string GameToPgn() { return GameToPgn(ProgramEngine()); }

std::string LoadPgnGame(const std::string& text) { return LoadPgnGame(ProgramEngine(), text); }

void ShowBoard() { ShowBoard(ProgramEngine()); }

// Members of the main worker, bound once like the references above. They hold only as long as that
// worker object stays where it is; helper threads' workers have their own copies, which these
// names do not show.
Position& pos = MainWorker().pos;
int& searchPly = MainWorker().searchPly;
int& selDepth = MainWorker().selDepth;
EvalState& threadEval = MainWorker().eval;
PieceToHistory& History = MainWorker().History;
Move (&CounterMoves)[16][64] = MainWorker().CounterMoves;
Move (&Killers)[KillerPlies][2] = MainWorker().Killers;
SearchStackTable& SearchStack = MainWorker().SearchStack;
ThreadCounters& counters = MainWorker().counters;
Move& bestMove = MainWorker().bestMove;
int& iterationDepth = MainWorker().iterationDepth;
int& completedDepth = MainWorker().completedDepth;
int& rootMoveCount = MainWorker().rootMoveCount;
int& bestScore = MainWorker().bestScore;
PvLine& principalVariation = MainWorker().principalVariation;
MoveList& rootMoves = MainWorker().rootMoves;
int& lastInfoDepth = MainWorker().lastInfoDepth;
int& lastInfoMove = MainWorker().lastInfoMove;
int& lastInfoScore = MainWorker().lastInfoScore;

namespace {

// State of the links between board and game: whether the reset hook has been added, and the calls
// that keep the repetition keys in step with moves played and taken back.
struct GameHistoryWiring {
  bool resetRegistered = false;
  RepetitionKeyHooks repetitionKeys;
};
// Must stay above programWiring, whose initializer fills it: within one source file, initializers
// run from top to bottom.
GameHistoryWiring wiring;

}  // namespace

void ClearGameHistory() { GameHistory.entries.clear(); }

void InitGameHistory() {
  // The flag keeps the hook from being added twice. Start-up already makes the first call, so
  // later ones change nothing.
  if (wiring.resetRegistered) return;
  wiring.resetRegistered = true;
  AddPositionResetHook(ClearGameHistory);
}

namespace {

// The board's SetBoard (the tests') starts the program engine's game again, as its own
// SetBoard does; its old PlayMoveText and TakeBack keep the game's keys in step.
const bool programWiring = [] {
  InitGameHistory();
  // Old keys belong to the game that was just replaced and would count as repetitions in the new
  // one. ResetRootStackKeys takes the root key from the main worker's board as it stands when the
  // hook runs.
  AddPositionResetHook([] {
    Engine& e = ProgramEngine();
    e.MainWorker().ResetRootStackKeys();
    e.gameKeys.clear();
    e.loadedGame = Engine::LoadedGame();
  });
  // PlayMoveText and TakeBack call these in pairs, one push for each move played and one pop for
  // each taken back.
  wiring.repetitionKeys = {PushGameKey, PopGameKey};
  // The value itself carries no meaning; the initializer is there for its side effects.
  return true;
}();

}  // namespace

// Replaces both hooks together. An empty hook is skipped, and GameKeys then no longer follows the
// moves unless the new hooks see to it.
void SetRepetitionKeyHooks(RepetitionKeyHooks hooks) { wiring.repetitionKeys = hooks; }

// Delegates step by step: the board defaults to the program engine's, then the castling style is
// taken from Chess960Option at construction.
MoveTextMatcher::MoveTextMatcher() : MoveTextMatcher(pos) {}
MoveTextMatcher::MoveTextMatcher(const Position& pos) : MoveTextMatcher(pos, Chess960Option) {}


bool PlayMoveText(const std::string& text) {
  std::vector<uint64_t> keyBefore;
  // A text that is not played returns before the key hook runs, so the key list does not gain an
  // entry without a move.
  if (!PlayMoveText(pos, Chess960Option, GameHistory, keyBefore, text)) return false;
  // The hook gets the key from before the move, the last one the call recorded, not that of the
  // position now on the board.
  if (wiring.repetitionKeys.played) wiring.repetitionKeys.played(keyBefore.back());
  return true;
}


void TakeBack() {
  if (GameHistory.entries.empty()) return;
  // Copied, not referenced: pop_back destroys the stored entry, and its move and undo data are
  // still needed to restore the board.
  const GameHistoryEntry entry = GameHistory.entries.back();
  GameHistory.entries.pop_back();
  UnmakeMove(pos, entry.move, entry.undo);
  if (wiring.repetitionKeys.takenBack) wiring.repetitionKeys.takenBack();
}

int ResizeHashTable(int megabytes) {
  InitHash(megabytes);
  int got = HashMegabytes();
  // Falls back to the requested size when the table reports none, so the caller gets a positive
  // number for any positive request.
  return got > 0 ? got : megabytes;
}

void InitHash(int megabytes) { MainTable().Init(megabytes, &StandardOutput()); }
int HashMegabytes() { return MainTable().Megabytes(); }
void ReleaseHash() { MainTable().Release(); }
void PrefetchHash(_hash key) { MainTable().Prefetch(key); }
// Probes and stores pass the age of the current limits, as does HashFull. PrepareSearch moves it
// on by 4, so entries stored before a search carry an older age than those stored after its start.
bool ProbeHash(_hash key, _hashRec& found) { return MainTable().Probe(key, found, limits.hashAge); }
void StoreHash(_hash key, int value, int depth, int bound, Move move, int eval) {
  MainTable().Store(key, value, depth, bound, move, eval, limits.hashAge);
}
int HashFull() { return MainTable().HashFull(limits.hashAge); }

int SearchThreadCount() { return MainPool().ThreadCount(); }
int SetSearchThreads(int count) { return MainPool().SetThreads(count); }
// Takes a plain function pointer, so a lambda passed here cannot capture anything; whatever the
// task needs must be reachable from the worker or from globals.
void ForEachWorker(void (*task)(Worker&)) { MainPool().ForEachWorker(task); }
void StartHelpers() { MainPool().StartHelpers(); }
void StopHelpers() { MainPool().StopHelpers(); }
bool SearchHelpersRan() { return MainPool().HelpersRan(); }
const HelperResult* HelperResults() { return MainPool().Results(); }
void SetHelperLimit(int helpers) { MainPool().SetHelperLimit(helpers); }
void ResetSearchNodes() { MainPool().ResetNodes(); }
uint64_t SearchNodes() { return MainPool().Nodes(); }
