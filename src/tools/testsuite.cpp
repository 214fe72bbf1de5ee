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
#include "search/main_worker.h"
#include "search/report.h"
#include "search/root.h"
#include "tools/format.h"
#include "tools/prompts.h"

SolutionList solutions;

namespace {

// Lines are cut to this length in the position header and the failed list.
constexpr size_t ShownLength = 74;

// Seconds per position; 0 when the user aborts (an empty answer or the end of input).
int AskSeconds() {
  for (;;) {
    ConsoleText("\r\nSeconds per position (1-3600), <ENTER> to abort: ");
    std::string answer;
    if (!ReadAnswer(answer) || answer.empty()) return 0;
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

}  // namespace

void CheckSolution() {
  if (lastInfoDepth == solutions.lastDepth) return;
  solutions.lastDepth = lastInfoDepth;
  const bool found = std::find(solutions.moves.begin(), solutions.moves.end(),
                               static_cast<Move>(lastInfoMove)) != solutions.moves.end();
  solutions.counter = found ? solutions.counter + 1 : 0;
  if (solutions.counter >= TESTSUITE_ITERATIONS) stopSearch = true;
}

std::vector<Move> ParseSolutions(const std::string& text) {
  MoveList list;
  const int n = GenerateLegal(pos, 0, list);
  const std::vector<std::string> san = MovesToSan(pos, list, n);
  std::vector<Move> found;
  std::string rest = text;
  for (std::string word = NextToken(rest, ' '); !word.empty(); word = NextToken(rest, ' ')) {
    int i = 0;
    while (i < n && san[i] != word && MoveToText(pos, list[i].move) != word) ++i;
    if (i < n)
      found.push_back(list[i].move);
    else
      SendLine("Warning: " + word + " is not a valid solution");
  }
  return found;
}

void TestSuiteCommand(void (*showBoard)(), void (*newGame)()) {
  const std::string name = AskFileName("Test Suite EPD filename", "epd");
  if (name.empty()) return;
  std::ifstream file(name, std::ios::binary);
  if (!file) {
    ConsoleLine("Error: file \"" + name + "\" could not be opened.");
    return;
  }
  const int seconds = AskSeconds();
  if (seconds == 0) return;

  SetSolutionCheck(MainShared(), [](void*) { CheckSolution(); }, nullptr);
  const OwnSearchLimits ownLimits;  // each position gets its seconds, even as input ends
  SuiteTotals totals;
  std::string line;
  while (ReadFileLine(file, line)) {
    ++totals.positions;
    const size_t bm = line.find("bm");
    const std::string operations = bm == std::string::npos ? line : line.substr(bm);
    const std::string fen = bm == std::string::npos ? "" : Trim(line.substr(0, bm));
    solutions.moves.clear();
    SendLine(("TestSuite position #" + std::to_string(totals.positions) + ": " + operations)
                 .substr(0, ShownLength) +
             "\r\n" + fen);
    // A blank line (a trailing one, the lone CR of a Windows file) or one without "bm" names
    // no solution: searching it would only search the start position.
    if (bm == std::string::npos) {
      SendLine("No valid solutions, position skipped");
      continue;
    }
    if (newGame) newGame();
    SetBoard(pos, fen, true);
    if (showBoard) showBoard();

    std::string solutionText = operations.substr(2);
    solutions.moves = ParseSolutions(NextToken(solutionText, ';'));
    if (solutions.moves.empty()) {
      SendLine("No valid solutions, position skipped");
      continue;
    }

    solutions.counter = 0;
    solutions.lastDepth = 0;
    limits.nodeLimit = 2147483647;
    limits.depthLimit = 128;
    limits.timeLimit = limits.maxTime = limits.baseTime = seconds * 1000;
    limits.testSuiteMode = true;
    StartSearch();
    const int64_t elapsed = MainShared().clock.ElapsedMs();
    ConsoleLine("");

    // Solved when the last depth counted still held a solution.
    if (solutions.counter > 0) {
      totals.nodes += SearchNodes();
      totals.ms += elapsed;
      ++totals.solved;
      if (elapsed <= 10499)
        ++totals.bySeconds[static_cast<int>(std::nearbyint(elapsed / 1000.0))];
      else
        ++totals.longer;
    } else {
      SendLine("NOT SOLVED!");
      totals.failed.push_back(line.substr(0, ShownLength));
    }
    SendLine("Solved: " + std::to_string(totals.solved) + "/" + std::to_string(totals.positions) +
             " Nodes: " + FormatCount(static_cast<int64_t>(totals.nodes), 0) + " Time: " +
             FormatTime(totals.ms) + " NPS: " + FormatSpeed(totals.ms, totals.nodes));
  }
  // No other search may run the check.
  limits.testSuiteMode = false;

  SendLine("Tests solved by time");
  for (int i = 0; i <= 10; ++i)
    SendLine(std::to_string(i) + " Secs " + std::to_string(totals.bySeconds[i]));
  SendLine(">10 Secs " + std::to_string(totals.longer));
  if (!totals.failed.empty()) {
    SendLine("Failed tests");
    for (const std::string& f : totals.failed) SendLine(f);
  }
}

void ValSuiteCommand(void (*showBoard)()) {
  const std::string name = AskFileName("Evaluation Suite EPD filename", "epd");
  if (name.empty()) return;
  std::ifstream file(name, std::ios::binary);
  if (!file) {
    ConsoleLine("Error: file \"" + name + "\" could not be opened.");
    return;
  }
  std::string line;
  while (ReadFileLine(file, line)) {
    // Setting "" changes nothing, so an empty line would show the last position again.
    if (Trim(line).empty()) continue;
    SetBoard(pos, line, true);
    if (showBoard) showBoard();
    std::string answer;
    // The end of input finishes the tool: nobody is left to press Enter.
    if (!AskLine("Press <Enter> (Q to finish)", answer)) break;
    if (ToLower(answer) == "q") break;
  }
}
