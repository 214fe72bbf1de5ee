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
#include "console/game_history.h"
#include "console/mainloop.h"
#include "console/terminal.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/text.h"
#include "eval/evaluate.h"
#include "search/input.h"
#include "search/limits.h"
#include "search/main_worker.h"
#include "search/root.h"
#include "search/strength.h"

namespace {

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

}  // namespace

void ListMoves() {
  MoveList list;
  const int count = GenerateLegal(pos, 0, list);
  SendLine("Legal moves:");
  if (count == 0) {
    SendLine("No moves");
    return;
  }
  // The search's make, so the network's log serves the children; but listing is not
  // searching, so the ply counters stay where they were.
  Worker& w = MainWorker();
  const Worker::PlyGuard keep(w);
  UndoInfo undo;
  SaveState(w.pos, undo);
  CheckInfo ci;
  ComputeCheckInfo(w.pos, ci);
  for (int i = 0; i < count; ++i) {
    const Move m = list[i].move;
    w.MakeMove(m, undo, GivesCheck(w.pos, m, ci));
    list[i].score = -Evaluate(w.pos, w.eval);  // from the side that moved
    w.UnmakeMove(m, undo);
  }

  // Insertion sort: equal scores keep the generator's order.
  for (int i = 1; i < count; ++i) {
    const MoveEntry e = list[i];
    int j = i;
    for (; j > 0 && list[j - 1].score < e.score; --j) list[j] = list[j - 1];
    list[j] = e;
  }
  const std::vector<std::string> san = MovesToSan(pos, list, count);
  for (int i = 0; i < count; ++i)
    SendLine(std::to_string(i + 1) + ". " + MoveToText(pos, list[i].move) + " " + san[i] + " " +
             std::to_string(list[i].score));
}

int32_t MoveTimeMs(int64_t seconds) {
  // Seconds fit in 32 bits, so the product cannot overflow 64.
  seconds = std::clamp<int64_t>(seconds, INT32_MIN, INT32_MAX);
  return static_cast<int32_t>(std::clamp<int64_t>(seconds * 1000, INT32_MIN, NoTimeLimit));
}

void BoardCommand(const std::string&, std::string&) { ShowBoard(); }

void KiwiCommand(const std::string&, std::string&) {
  SetBoard(pos, KiwipeteFen, true);
  SendLine(std::string("Kiwipete: ") + KiwipeteFen);
  ShowBoard();
}

void SetBoardCommand(const std::string&, std::string& args) {
  if (args.empty()) return;
  if (SetBoard(pos, args, true)) ShowBoard();
}

void FenCommand(const std::string&, std::string&) {
  SendLine("FEN of current position: " + PositionToFen(pos));
}

void ListCommand(const std::string&, std::string&) { ListMoves(); }

void MoveCommand(const std::string&, std::string& args) {
  // A number beyond 32 bits is still a number: it saturates rather than falling back to 5.
  if (!args.empty())
    DEFAULT_MOVE_TIME = static_cast<int>(ParseClamped(args, 5, INT32_MIN, INT32_MAX));
  if (AtTerminal()) {
    EngineMoveAtTerminal();
    return;
  }
  limits.depthLimit = DefaultDepthLimit;
  limits.nodeLimit = DefaultNodeLimit;
  limits.timeLimit = limits.maxTime = MoveTimeMs(DEFAULT_MOVE_TIME);
  limits.baseTime = limits.timeLimit;
  {
    const OwnSearchLimits thinkTime;  // the move gets its time even when input ends
    StartSearch();
  }
  // With no legal move the search leaves bestMove as an earlier search left it.
  if (rootMoveCount > 0 && bestMove != 0) PlayMoveText(MoveToText(pos, bestMove));
  ShowBoard();
}

void NewCommand(const std::string&, std::string&) {
  NewGame();
  if (AtTerminal()) {
    ShowBoard();
    if (EngineSide == pos.sideToMove) EngineMoveAtTerminal();
  } else if (inputIsConsole) {
    ShowBoard();
  }
}

void New960Command(const std::string&, std::string& args) {
  const std::string word = NextToken(args, ' ');
  int64_t number = word.empty() ? static_cast<int64_t>(std::random_device{}() % 960) : -1;
  if (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos)
    number = ParseClamped(word, -1, 0, 960);
  if (number < 0 || number > 959) {
    SendLine("Usage: new960 [0..959]");
    return;
  }
  NewGameFrom(Chess960StartFen(static_cast<int>(number)));
  if (inputIsConsole) ShowBoard();
}

void UnmakeCommand(const std::string&, std::string&) {
  TakeBack();
  ShowBoard();
}

void HelpCommand(const std::string&, std::string& args) {
  if (ToLower(NextToken(args, ' ')) == "go") {
    for (const char* line : GoHelpLines) SendLine(line);
    return;
  }
  PrintBanner();
  for (const char* line : HelpLines) SendLine(line);
  if (AtTerminal())
    for (int i = 0; i < TerminalHelpLineCount; ++i) SendLine(TerminalHelpLines[i]);
}

void TypedMoveCommand(const std::string& word, std::string&) {
  if (AtTerminal()) {
    if (PlayMoveText(word))
      AfterMoveAtTerminal();
    else
      ExplainRefusedWord(word);
    return;
  }
  if (PlayMoveText(word) && inputIsConsole) ShowBoard();
}

void LevelCommand(const std::string&, std::string& args) {
  const std::string word = ToLower(NextToken(args, ' '));
  if (word == "off") {
    LimitStrength = false;
  } else if (!word.empty()) {
    const int64_t elo = ParseInt64(word, 0);
    if (elo < MinStrengthElo || elo > MaxStrengthElo) {
      SendLine("Usage: level <Elo from " + std::to_string(MinStrengthElo) + " to " +
               std::to_string(MaxStrengthElo) + "> or level off");
      return;
    }
    LimitStrength = true;
    StrengthElo = static_cast<int>(elo);
  }
  SendLine(LimitStrength ? "Level: about " + std::to_string(StrengthElo) + " Elo"
                         : std::string("Level: full strength"));
}
