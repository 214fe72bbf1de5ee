// The test suite (EPD positions searched for their "bm" moves) and the evaluation suite
// (EPD positions shown one by one with their static evaluation).
#pragma once
#include <string>
#include <vector>

#include "core/types.h"

// The solutions of the position being searched, and how long the search has held one.
struct SolutionList {
  std::vector<Move> moves;  // as many as the "bm" field names
  int counter = 0;          // consecutive counted depths whose best move was a solution
  int lastDepth = 0;        // the depth counted last; each depth counts once
};
extern SolutionList solutions;

// Called by the search's info output while a test-suite search runs: counts the depth of the
// last report and stops the search once a solution has held for TESTSUITE_ITERATIONS depths.
void CheckSolution();

// The moves of the current position named by the words of `text` (SAN or coordinates); a
// word that names no legal move is reported with a warning.
std::vector<Move> ParseSolutions(const std::string& text);

// The "testsuite" / "t" command. `newGame` resets the game before every position (cleared
// tables, so each search starts alike); `showBoard` draws the position.
void TestSuiteCommand(void (*showBoard)(), void (*newGame)());
// The "valsuite" / "v" command; `showBoard` draws each position with its evaluation.
void ValSuiteCommand(void (*showBoard)());
