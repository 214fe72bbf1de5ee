/*
 * Runs the console commands with which a person sets up a position, lists or plays moves, starts a
 * game and chooses the playing strength. The dispatcher picks a handler by the first word of a
 * line and hands it the engine, that word and the rest of the line. The handlers work on the
 * engine's main worker and shared options, so a position set by one command is the one the next
 * command sees. Starting a game and entering a move also depend on where input and output go: with
 * both piped, they show no board.
 */
#include "console/commands.h"

#include <algorithm>
#include <climits>
#include <random>

#include "board/castling.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/queries.h"
#include "console/display.h"
#include "console/engine.h"
#include "console/game_history.h"
#include "console/mainloop.h"
#include "console/terminal.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/text.h"
#include "eval/evaluate.h"
#include "search/input.h"
#include "search/limits.h"
#include "search/threads.h"
#include "search/root.h"
#include "search/strength.h"

namespace {

// The brackets mark the optional part of a word, but only the two whole forms count: "be" and
// "bench" are commands, while "ben" matches no row of the dispatcher and is tried as a move.
const char* const HelpLines[] = {
    "COMMANDS",
    "be[nch]: analyze some test positions at fixed depths",
    "b[oard]:  view current board and static evaluation",
    "d[ivide]: <depth> run a perft split by move on current position",
    "f[en]: print FEN string of current position",
    "go [UCI-style options]: start the analysis; type 'help go' for details",
    "h[elp] (or ?): show this list of commands",
    "k[iwi]: setup Kiwipete position (useful for perft tests)",
    "l[ist]: list the legal moves for current position",
    "m[ove] [secs]: play a move after thinking for <secs> seconds,",
    " default 5 secs; a new value becomes the new def.",
    "n[ew]; start a new game",
    "p[erft] <depth>: test the move generation on current position",
    "pe[rftsuite]: run a perft test using a specified EPD file",
    "q[uit]: leave Tuvrik",
    "stop: stop analysis",
    "s[etboard] <fen>: set board position to <fen>",
    "t[estsuite]: runs an EPD testsuite file",
    "u[nmake]: take back last played move",
    "uci: enter UCI mode (UCI commands are already accepted)",
    "v[valsuite]: runs an eval test on an EPD file",
    "...or enter your move ",
};

const char* const GoHelpLines[] = {
    "GO COMMAND",
    "go [infinite]: infinite analysis",
    "go depth <depth>: analyze until the given root depth is reached",
    "go movetime <msecs>: analyze for the specified time",
    "go nodes <nodes>: analyze the specified number of nodes (approximate)",
};

// Lines typed by a person come only to an engine that reads standard input.
bool TypedAtConsole(const Engine& e) { return e.readsStandardInput && inputIsConsole; }

}  // namespace


// Makes, evaluates and unmakes each legal move on the main worker's own position, which is
// therefore back as it was when the list is printed. No reply is searched, so the order shows
// static scores and not the engine's choice of move.
void ListMoves(Engine& e) {
  Output& out = e.out;
  Worker& w = e.MainWorker();
  MoveList list;
  const int count = GenerateLegal(w.pos, 0, list);
  out.SendLine("Legal moves:");
  if (count == 0) {
    out.SendLine("No moves");
    return;
  }
  // The search's make, so the network's log serves the children; but listing is not
  // searching, so the ply counters stay where they were.
  const Worker::PlyGuard keep(w);
  UndoInfo undo;
  // The saved state and the check info both describe the position before any move. One computation
  // serves the whole loop because every move is unmade before the next is made.
  SaveState(w.pos, undo);
  CheckInfo ci;
  ComputeCheckInfo(w.pos, ci);
  for (int i = 0; i < count; ++i) {
    const Move m = list[i].move;
    // GivesCheck is evaluated as an argument, before MakeMove starts, so it still sees the
    // position that ci was computed for.
    w.MakeMove(m, undo, GivesCheck(w.pos, m, ci));
    // Evaluate scores for the side to move, which is now the opponent: 30 for them is listed as
    // -30.
    list[i].score = -Evaluate(w.pos, w.eval);  // from the side that moved
    w.UnmakeMove(m, undo);
  }

  // Insertion sort: equal scores keep the generator's order.
  for (int i = 1; i < count; ++i) {
    const MoveEntry entry = list[i];
    int j = i;
    for (; j > 0 && list[j - 1].score < entry.score; --j) list[j] = list[j - 1];
    list[j] = entry;
  }
  // The SAN texts are made after the sort because san[i] is printed beside list[i]; sorting
  // afterwards would put names next to the wrong moves.
  const std::vector<std::string> san = MovesToSan(w.pos, list, count);
  for (int i = 0; i < count; ++i)
    out.SendLine(std::to_string(i + 1) + ". " + MoveToText(w.pos, list[i].move, e.shared.options.chess960) + " " + san[i] + " " +
                 std::to_string(list[i].score));
}

int32_t MoveTimeMs(int64_t seconds) {
  // Seconds fit in 32 bits, so the product cannot overflow 64.
  seconds = std::clamp<int64_t>(seconds, INT32_MIN, INT32_MAX);
  // For example, 5 seconds give 5000, while 3000000 seconds give 3000000000, which no 32-bit
  // integer holds, and end at NoTimeLimit. Negative times stay negative; the lower bound only
  // keeps the cast from wrapping.
  return static_cast<int32_t>(std::clamp<int64_t>(seconds * 1000, INT32_MIN, NoTimeLimit));
}

void BoardCommand(Engine& e, const std::string&, std::string&) { ShowBoard(e); }

void KiwiCommand(Engine& e, const std::string&, std::string&) {
  // SetBoard also empties the game history, so "unmake" is not taken as a command again until a
  // move has been played.
  e.SetBoard(KiwipeteFen, true);
  e.out.SendLine(std::string("Kiwipete: ") + KiwipeteFen);
  ShowBoard(e);
}

void SetBoardCommand(Engine& e, const std::string&, std::string& args) {
  if (args.empty()) return;
  // SetBoard reports a refused FEN itself and returns false, so the board is drawn only after
  // success. The game history is cleared in both cases.
  if (e.SetBoard(args, true)) ShowBoard(e);
}

void FenCommand(Engine& e, const std::string&, std::string&) {
  e.out.SendLine("FEN of current position: " + PositionToFen(e.Pos()));
}

void ListCommand(Engine& e, const std::string&, std::string&) { ListMoves(e); }

// A time given here is stored in DEFAULT_MOVE_TIME and serves later "move" commands too: after
// "move 10", a plain "move" also thinks for 10 seconds.
void MoveCommand(Engine& e, const std::string&, std::string& args) {
  // A number beyond 32 bits is still a number: it saturates rather than falling back to 5.
  if (!args.empty())
    DEFAULT_MOVE_TIME = static_cast<int>(ParseClamped(args, 5, INT32_MIN, INT32_MAX));
  if (e.out.IsTerminal()) {  // a person reads it
    EngineMoveAtTerminal(e);
    return;
  }
  SearchLimits& limits = e.shared.limits;
  // The limits are shared by the whole engine and outlive a command, so depth and nodes go back to
  // their defaults here; otherwise an earlier limit could end this search before its time.
  limits.depthLimit = DefaultDepthLimit;
  limits.nodeLimit = DefaultNodeLimit;
  limits.timeLimit = limits.maxTime = MoveTimeMs(DEFAULT_MOVE_TIME);
  limits.baseTime = limits.timeLimit;
  Worker& w = e.MainWorker();
  {
    // The guard lives only in this block, so it is gone before the move is played and the board
    // shown.
    const OwnSearchLimits thinkTime(e.shared.input.endStopsSearch);  // the move gets its time even when input ends
    StartSearch(w);
  }
  // With no legal move the search leaves bestMove as an earlier search left it.
  if (w.rootMoveCount > 0 && w.bestMove != 0) e.PlayMoveText(MoveToText(w.pos, w.bestMove, e.shared.options.chess960));
  ShowBoard(e);
}

// There are three cases: at a terminal the board appears and the engine opens if it has the side
// to move; with typed input but redirected output only the board appears; through a pipe the
// command stays silent.
void NewCommand(Engine& e, const std::string&, std::string&) {
  e.NewGame();
  if (e.out.IsTerminal()) {  // a person reads it
    ShowBoard(e);
    if (e.engineSide == e.Pos().sideToMove) EngineMoveAtTerminal(e);
  } else if (TypedAtConsole(e)) {
    ShowBoard(e);
  }
}

void New960Command(Engine& e, const std::string&, std::string& args) {
  const std::string word = NextToken(args, ' ');
  int64_t number = word.empty() ? static_cast<int64_t>(std::random_device{}() % 960) : -1;
  // Only plain digits are parsed, so "-5" or "abc" keeps the -1 and is refused. The upper clamp is
  // 960, one past the last start position, so that "5000" becomes 960 and is refused too instead
  // of passing as 959.
  if (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos)
    number = ParseClamped(word, -1, 0, 960);
  if (number < 0 || number > 959) {
    e.out.SendLine("Usage: new960 [0..959]");
    return;
  }
  e.NewGame(Chess960StartFen(static_cast<int>(number)));
  if (TypedAtConsole(e)) ShowBoard(e);
}

void UnmakeCommand(Engine& e, const std::string&, std::string&) {
  e.TakeBack();
  ShowBoard(e);
}

void HelpCommand(Engine& e, const std::string&, std::string& args) {
  if (ToLower(NextToken(args, ' ')) == "go") {
    for (const char* line : GoHelpLines) e.out.SendLine(line);
    return;
  }
  PrintBanner(e.out);
  for (const char* line : HelpLines) e.out.SendLine(line);
  if (e.out.IsTerminal())
    for (int i = 0; i < TerminalHelpLineCount; ++i) e.out.SendLine(TerminalHelpLines[i]);
}

// The word comes as typed, not in the lower case used to look up commands. At a terminal a refused
// word is explained; elsewhere this handler adds nothing to it.
void TypedMoveCommand(Engine& e, const std::string& word, std::string&) {
  if (e.out.IsTerminal()) {  // a person reads it
    if (e.PlayMoveText(word))
      AfterMoveAtTerminal(e);
    else
      ExplainRefusedWord(e, word);
    return;
  }
  if (e.PlayMoveText(word) && TypedAtConsole(e)) ShowBoard(e);
}

// A bare "level" skips both branches and only reports the setting. "level off" clears the limit
// but leaves the stored Elo as it is.
void LevelCommand(Engine& e, const std::string&, std::string& args) {
  SearchOptions& options = e.shared.options;
  const std::string word = ToLower(NextToken(args, ' '));
  if (word == "off") {
    options.limitStrength = false;
  } else if (!word.empty()) {
    const int64_t elo = ParseInt64(word, 0);
    // The range is checked before any option is written, so a refused number leaves the level
    // unchanged.
    if (elo < MinStrengthElo || elo > MaxStrengthElo) {
      e.out.SendLine("Usage: level <Elo from " + std::to_string(MinStrengthElo) + " to " +
                     std::to_string(MaxStrengthElo) + "> or level off");
      return;
    }
    options.limitStrength = true;
    options.strengthElo = static_cast<int>(elo);
  }
  e.out.SendLine(options.limitStrength ? "Level: about " + std::to_string(options.strengthElo) + " Elo"
                                       : std::string("Level: full strength"));
}
