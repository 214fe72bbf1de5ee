#include "tools/testsuite.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/timer.h"
#include "search/counters.h"
#include "search/input.h"
#include "search/limits.h"
#include "search/threads.h"
#include "search/worker.h"
#include "search/report.h"
#include "search/root.h"
#include "tools/format.h"
#include "tools/prompts.h"

namespace {

// Lines are cut to this length in the position header and the failed list.
constexpr size_t ShownLength = 74;

// Seconds per position; 0 when the user aborts (an empty answer or the end of input).
int AskSeconds(const ToolConsole& console) {
  for (;;) {
    console.out.ConsoleText("\r\nSeconds per position (1-3600), <ENTER> to abort: ");
    std::string answer;
    if (!ReadAnswer(console, answer) || answer.empty()) return 0;
    if (IsNumber(answer)) {
      const int64_t s = ParseInt64(answer, 0);
      if (s >= 1 && s <= 3600) return static_cast<int>(s);
    }
  }
}

struct SuiteTotals {
  int positions = 0;
  int solved = 0;
  uint64_t nodes = 0;  // of the solved positions
  int64_t ms = 0;      // of the solved positions
  int bySeconds[11] = {};  // solving time rounded to 0..10 seconds
  int longer = 0;          // solved after more than 10.5 seconds
  std::vector<std::string> failed;
};

// What the search's solution check works on during one run of the command.
struct SolutionWatch {
  Worker& main;
  SolutionList solutions;
};

void WatchSolution(void* context) {
  SolutionWatch& watch = *static_cast<SolutionWatch*>(context);
  Worker& w = watch.main;
  if (CheckSolution(watch.solutions, w.lastInfoDepth, static_cast<Move>(w.lastInfoMove))) w.stopSearch = true;
}

}  // namespace

bool CheckSolution(SolutionList& solutions, int depth, Move bestMove) {
  if (depth == solutions.lastDepth) return false;
  solutions.lastDepth = depth;
  const bool found = std::find(solutions.moves.begin(), solutions.moves.end(), bestMove) != solutions.moves.end();
  solutions.counter = found ? solutions.counter + 1 : 0;
  return solutions.counter >= TESTSUITE_ITERATIONS;
}

std::vector<Move> ParseSolutions(const Position& pos, bool chess960, Output& out, const std::string& text) {
  MoveList list;
  const int n = GenerateLegal(pos, 0, list);
  const std::vector<std::string> san = MovesToSan(pos, list, n);
  std::vector<Move> found;
  std::string rest = text;
  for (std::string word = NextToken(rest, ' '); !word.empty(); word = NextToken(rest, ' ')) {
    int i = 0;
    while (i < n && san[i] != word && MoveToText(pos, list[i].move, chess960) != word) ++i;
    if (i < n)
      found.push_back(list[i].move);
    else
      out.SendLine("Warning: " + word + " is not a valid solution");
  }
  return found;
}

void TestSuiteCommand(Worker& main, const ToolConsole& console, const std::function<void()>& newGame) {
  Output& out = console.out;
  const std::string name = AskFileName(console, "Test Suite EPD filename", "epd");
  if (name.empty()) return;
  std::ifstream file(name, std::ios::binary);
  if (!file) {
    out.ConsoleLine("Error: file \"" + name + "\" could not be opened.");
    return;
  }
  const int seconds = AskSeconds(console);
  if (seconds == 0) return;

  SearchShared& shared = main.shared;
  SearchLimits& limits = main.limits;
  SolutionWatch watch{main, {}};
  SolutionList& solutions = watch.solutions;
  SetSolutionCheck(shared, WatchSolution, &watch);
  const OwnSearchLimits ownLimits(shared.input.endStopsSearch);  // each position gets its seconds, even as input ends
  SuiteTotals totals;
  std::string line;
  while (ReadFileLine(file, line)) {
    ++totals.positions;
    const size_t bm = line.find("bm");
    const std::string operations = bm == std::string::npos ? line : line.substr(bm);
    const std::string fen = bm == std::string::npos ? "" : Trim(line.substr(0, bm));
    solutions.moves.clear();
    out.SendLine(("TestSuite position #" + std::to_string(totals.positions) + ": " + operations)
                 .substr(0, ShownLength) +
             "\r\n" + fen);
    // A blank line (a trailing one, the lone CR of a Windows file) or one without "bm" names
    // no solution: searching it would only search the start position.
    if (bm == std::string::npos) {
      out.SendLine("No valid solutions, position skipped");
      continue;
    }
    if (newGame) newGame();
    console.setBoard(fen);
    if (console.showBoard) console.showBoard();

    std::string solutionText = operations.substr(2);
    solutions.moves = ParseSolutions(main.pos, shared.options.chess960, out, NextToken(solutionText, ';'));
    if (solutions.moves.empty()) {
      out.SendLine("No valid solutions, position skipped");
      continue;
    }

    solutions.counter = 0;
    solutions.lastDepth = 0;
    limits.nodeLimit = 2147483647;
    limits.depthLimit = 128;
    limits.timeLimit = limits.maxTime = limits.baseTime = seconds * 1000;
    limits.testSuiteMode = true;
    StartSearch(main);
    const int64_t elapsed = shared.clock.ElapsedMs();
    out.ConsoleLine("");

    // Solved when the last depth counted still held a solution.
    if (solutions.counter > 0) {
      totals.nodes += main.pool->Nodes();
      totals.ms += elapsed;
      ++totals.solved;
      if (elapsed <= 10499)
        ++totals.bySeconds[static_cast<int>(std::nearbyint(elapsed / 1000.0))];
      else
        ++totals.longer;
    } else {
      out.SendLine("NOT SOLVED!");
      totals.failed.push_back(line.substr(0, ShownLength));
    }
    out.SendLine("Solved: " + std::to_string(totals.solved) + "/" + std::to_string(totals.positions) +
             " Nodes: " + FormatCount(static_cast<int64_t>(totals.nodes), 0) + " Time: " +
             FormatTime(totals.ms) + " NPS: " + FormatSpeed(totals.ms, totals.nodes));
  }
  // No other search may run the check.
  limits.testSuiteMode = false;
  SetSolutionCheck(shared, nullptr, nullptr);

  out.SendLine("Tests solved by time");
  for (int i = 0; i <= 10; ++i)
    out.SendLine(std::to_string(i) + " Secs " + std::to_string(totals.bySeconds[i]));
  out.SendLine(">10 Secs " + std::to_string(totals.longer));
  if (!totals.failed.empty()) {
    out.SendLine("Failed tests");
    for (const std::string& f : totals.failed) out.SendLine(f);
  }
}

void ValSuiteCommand(const ToolConsole& console) {
  const std::string name = AskFileName(console, "Evaluation Suite EPD filename", "epd");
  if (name.empty()) return;
  std::ifstream file(name, std::ios::binary);
  if (!file) {
    console.out.ConsoleLine("Error: file \"" + name + "\" could not be opened.");
    return;
  }
  std::string line;
  while (ReadFileLine(file, line)) {
    // Setting "" changes nothing, so an empty line would show the last position again.
    if (Trim(line).empty()) continue;
    console.setBoard(line);
    if (console.showBoard) console.showBoard();
    std::string answer;
    // The end of input finishes the tool: nobody is left to press Enter.
    if (!AskLine(console, "Press <Enter> (Q to finish)", answer)) break;
    if (ToLower(answer) == "q") break;
  }
}
