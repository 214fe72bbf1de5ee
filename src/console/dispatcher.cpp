#include "console/dispatcher.h"

#include <cstdio>
#include <cstdlib>

#include "console/commands.h"
#include "console/game_history.h"
#include "console/mainloop.h"
#include "console/pgn.h"
#include "console/terminal.h"
#include "console/uci.h"
#include "learn/datagen.h"
#include "core/pages.h"
#include "core/platform.h"
#include "core/text.h"
#include "console/display.h"
#include "console/engine.h"
#include "tools/bench.h"
#include "tools/perft.h"
#include "tools/perftsuite.h"
#include "tools/prompts.h"
#include "tools/testsuite.h"

namespace {

// The longest "ucinewgame" spends on the tables. Clearing a full table and preparing one never
// both take long, so the command stays well under 100 ms with any table.
constexpr int NewGamePrepareMs = 40;

void ReadyCommand(Engine& e, const std::string&, std::string&) { e.out.SendLine("readyok"); }
// Between games no clock runs: the time to make the big tables resident, as far as a short
// wait allows (the idle loop does the rest).
void NewGameCommand(Engine& e, const std::string&, std::string&) {
  e.NewGame();
  PrepareTables(NewGamePrepareMs);
}
// Only the input loop ends the program on these; here they are just known words.
void QuitCommand(Engine&, const std::string&, std::string&) {}
void PerftRow(Engine& e, const std::string&, std::string& args) { PerftCommand(e.Pos(), e.out, args); }
void DivideRow(Engine& e, const std::string&, std::string& args) { DivideCommand(e.Pos(), e.shared.options.chess960, e.out, args); }
bool HistoryNotEmpty(const Engine& e) { return e.history.count() > 0; }
// For a person at a terminal only; the program engine's standard output alone can be one.
bool AtItsTerminal(const Engine& e) { return e.out.IsTerminal(); }

// The tools get what they need of the engine and its console handed in, so they stay below it.
ToolConsole ToolConsoleOf(Engine& e) {
  return {e.out, e.readAnswer, [&e](const std::string& fen) { e.SetBoard(fen, true); }, [&e] { ShowBoard(e); }};
}
void PerftSuiteRow(Engine& e, const std::string&, std::string&) { PerftSuiteCommand(e.Pos(), ToolConsoleOf(e)); }
void BenchRow(Engine& e, const std::string&, std::string&) {
  BenchCommand(e.pool, [&e](const std::string& line) { ExecuteCommand(e, line); });
}
void ValSuiteRow(Engine& e, const std::string&, std::string&) { ValSuiteCommand(ToolConsoleOf(e)); }
void TestSuiteRow(Engine& e, const std::string&, std::string&) {
  TestSuiteCommand(e.MainWorker(), ToolConsoleOf(e), [&e] { e.NewGame(); });
}
// The games evaluate as the engine's main worker does; the engine's input can stop the run.
void DatagenRow(Engine& e, const std::string&, std::string& args) {
  const DatagenEngine parts{e.out, e.MainWorker().eval.useNetwork, e.network, e.networkParams};
  const DatagenOutcome outcome = DatagenCommand(parts, e.shared.input.source, args);
  if (!outcome.ok) e.commandFailed = true;
  // As during a search: "quit" ends the program once the file is closed.
  if (outcome.quit) {
    e.out.ConsoleFlush();
    std::fflush(stdout);
    std::exit(e.commandFailed ? 1 : 0);
  }
}

struct CommandRow {
  const char* words[4];  // up to three words, nullptr-terminated
  // When set and false, the word is not taken by this row and falls through to the next ones.
  bool (*available)(const Engine& engine);
  // The command, on the engine it is given.
  EngineCommandHandler run;
};

// The order matters: the first row whose word matches exactly wins, and the short forms are
// whole words ("pe" and "p", "be" and "b").
const CommandRow kCommands[] = {
    {{"isready"}, nullptr, ReadyCommand},
    {{"setoption"}, nullptr, SetOptionCommand},
    {{"ucinewgame"}, nullptr, NewGameCommand},
    {{"position"}, nullptr, PositionCommand},
    {{"go"}, nullptr, GoCommand},
    {{"quit", "q"}, nullptr, QuitCommand},
    {{"perftsuite", "pe"}, nullptr, PerftSuiteRow},
    {{"perft", "p"}, nullptr, PerftRow},
    {{"divide", "d"}, nullptr, DivideRow},
    {{"bench", "be"}, nullptr, BenchRow},
    {{"board", "b"}, nullptr, BoardCommand},
    {{"kiwi", "k"}, nullptr, KiwiCommand},
    {{"setboard", "s"}, nullptr, SetBoardCommand},
    {{"uci"}, nullptr, UciCommand},
    {{"list", "l"}, nullptr, ListCommand},
    {{"valsuite", "v"}, nullptr, ValSuiteRow},
    {{"testsuite", "t"}, nullptr, TestSuiteRow},
    {{"new", "n"}, nullptr, NewCommand},
    // Taken only while the game history holds a move; otherwise it is a (failing) move text.
    {{"unmake", "u"}, HistoryNotEmpty, UnmakeCommand},
    {{"fen", "f"}, nullptr, FenCommand},
    {{"move", "m"}, nullptr, MoveCommand},
    {{"help", "h", "?"}, nullptr, HelpCommand},
    {{"new960"}, nullptr, New960Command},
    {{"datagen"}, nullptr, DatagenRow},
    {{"savepgn"}, nullptr, SavePgnCommand},
    {{"loadpgn"}, nullptr, LoadPgnCommand},
    {{"level"}, nullptr, LevelCommand},
    // For a person at a terminal only; through a pipe these words stay move texts.
    {{"back"}, AtItsTerminal, BackCommand},
    {{"play"}, AtItsTerminal, PlayCommand},
    {{"thinking"}, AtItsTerminal, ThinkingCommand},
};
constexpr int kRowCount = sizeof(kCommands) / sizeof(kCommands[0]);

// Any other first word is a move to play; the rest of the line is ignored.
const EngineCommandHandler kMoveEntry = TypedMoveCommand;

// Index into kCommands, or kRowCount for the fall-through.
int FindRow(const Engine& e, const std::string& lowerWord) {
  for (int i = 0; i < kRowCount; ++i) {
    const CommandRow& row = kCommands[i];
    if (row.available && !row.available(e)) continue;
    for (const char* const* w = row.words; *w; ++w)
      if (lowerWord == *w) return i;
  }
  return kRowCount;
}

}  // namespace

int CommandRowOf(const Engine& e, const std::string& word) { return FindRow(e, ToLower(word)) + 1; }


void ExecuteCommand(Engine& e, const std::string& line) {
  std::string args = line;
  std::string word = NextToken(args, ' ');
  if (word.empty()) return;
  int row = FindRow(e, ToLower(word));
  const EngineCommandHandler run = row < kRowCount ? kCommands[row].run : kMoveEntry;
  // An option's value is taken as sent: a path may hold runs of blanks.
  if (run == SetOptionCommand) args = Trim(line.substr(line.find(word) + word.size()));
  const uint64_t writes = e.out.Writes();
  run(e, word, args);
  // A person at a terminal gets an answer to every line.
  if (e.out.IsTerminal() && e.out.Writes() == writes) AcknowledgeSilentCommand(e.out, ToLower(word));
}
