#include "tools/perftsuite.h"

#include <cstdint>
#include <fstream>
#include <string>

#include "board/position.h"
#include "core/platform.h"
#include "core/text.h"
#include "core/timer.h"
#include "tools/format.h"
#include "tools/perft.h"
#include "tools/prompts.h"

namespace {

constexpr int MaxSuiteDepth = 128;

// Expected count per depth of the current line; a depth the line does not give stays 0.
struct ExpectedCounts {
  int64_t counts[MaxSuiteDepth + 1] = {};
};

// Reads the depth fields of `fields` into `expected`. The first bad field is reported and
// ends the reading; the rows are still counted.
void ReadExpectedCounts(Output& out, ExpectedCounts& expected, std::string fields, int maxDepth,
                        const std::string& line) {
  expected = ExpectedCounts();
  int64_t* expectedCounts = expected.counts;
  for (int j = 1; j <= maxDepth; ++j) {
    std::string field = NextToken(fields, ';');
    if (field.empty() || (field[0] != 'D' && field[0] != 'd')) {
      out.SendLine("Bad entry error: " + line + " - Aborting");
      return;
    }
    const std::string depthWord = NextToken(field, ' ');
    const std::string depthText = depthWord.substr(1);
    if (ParseInt64(depthText, -1) != j) {
      out.SendLine("Illegal depth <" + depthText + ">, " + std::to_string(j) + " expected in: " + line +
               " - Aborting");
      return;
    }
    const int64_t count = ParseInt64(NextToken(field, ' '), 0);
    if (count == 0) {
      out.SendLine("Illegal number of positions in: " + line + " - Aborting");
      return;
    }
    expectedCounts[j] = count;
  }
}

// Counts depth d of `pos` and writes its row; true when the count is right.
bool CountRow(Position& pos, _pHash* table, Output& out, const ExpectedCounts& expectedCounts, int d) {
  Stopwatch clock;
  clock.Start();
  // PerftLeaf of the root: the legal move count at depth 1, else the sum over the moves.
  const uint64_t count = PerftLeaf(pos, table, d);
  const int64_t t = clock.ElapsedMs();
  const int64_t expected = expectedCounts.counts[d];
  const std::string sep = RowSeparator;
  out.SendText(sep + " " + FormatCount(d, 5) + " " + sep + " " + FormatCount(static_cast<int64_t>(count), 14) +
           " " + sep + " " + PadText(FormatTime(t), -10) + " " + sep + " " +
           PadText(FormatSpeed(t, count), -8) + " " + sep + " " + FormatCount(expected, 14) + " " + sep + " ");
  const bool right = expected >= 0 && count == static_cast<uint64_t>(expected);
  if (right) {
    out.SendLine("PERFect! " + sep);
  } else {
    out.SetConsoleColor(ColorHighlight);
    out.SendText("*WRONG!*");
    out.SetConsoleColor(ColorNormal);
    out.SendLine(" " + sep);
  }
  return right;
}

// The deepest depth to count; 0 when the user aborts (an empty answer or the end of input).
int AskMaxDepth(const ToolConsole& console) {
  for (;;) {
    console.out.ConsoleText("Max Depth (1-128), <ENTER> to abort: ");
    std::string answer;
    if (!ReadAnswer(console, answer) || answer.empty()) return 0;
    if (IsNumber(answer)) {
      const int64_t d = ParseInt64(answer, 0);
      if (d >= 1 && d <= MaxSuiteDepth) return static_cast<int>(d);
    }
  }
}

}  // namespace

void PerftSuiteCommand(Position& pos, const ToolConsole& console) {
  Output& out = console.out;
  const std::string name = AskFileName(console, "Perft EPD filename", "epd");
  if (name.empty()) return;
  std::ifstream file(name, std::ios::binary);
  if (!file) {
    out.ConsoleLine("Error: file \"" + name + "\" could not be opened.");
    return;
  }
  const int maxDepth = AskMaxDepth(console);
  if (maxDepth == 0) return;

  // One table for the whole run: positions of a suite often share subtrees.
  PerftTable table;
  ExpectedCounts expected;
  int positions = 0, exact = 0;
  std::string answer;
  std::string line;
  while (ReadFileLine(file, line)) {
    // An empty line holds no position; setting "" would leave the previous one to be
    // counted again against no expected counts.
    if (Trim(line).empty()) continue;
    std::string fields = line;
    const std::string fen = NextToken(fields, ';');
    console.setBoard(fen);
    if (console.showBoard) console.showBoard();
    ReadExpectedCounts(out, expected, fields, maxDepth, line);

    bool allRight = true;
    for (int d = 1; d <= maxDepth; ++d) allRight = CountRow(pos, table.entries, out, expected, d) && allRight;
    ++positions;
    if (allRight) ++exact;
    out.SendLine(std::to_string(positions) + " positions analyzed, " + std::to_string(exact) +
             " counted exactly.");
    // The last answer holds for the rest of the run; the end of input finishes it.
    if (!allRight && !AskLine(console, "Press <Enter> (Q to finish)", answer)) answer = "q";
    if (answer == "q" || answer == "Q") break;
  }
}
