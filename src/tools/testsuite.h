// The test suite (EPD positions searched for their "bm" moves) and the evaluation suite
// (EPD positions shown one by one with their static evaluation).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/types.h"

class Output;
class Worker;
struct Position;
struct ToolConsole;

// The solutions of the position being searched, and how long the search has held one.
struct SolutionList {
  std::vector<Move> moves;  // as many as the "bm" field names
  int counter = 0;          // consecutive counted depths whose best move was a solution
  int lastDepth = 0;        // the depth counted last; each depth counts once
};

// Called by the search's info output while a test-suite search runs, with the depth and best
// move of the line just reported: counts each depth once and returns true (the search is to
// stop) once a solution has held for TESTSUITE_ITERATIONS depths.
bool CheckSolution(SolutionList& solutions, int depth, Move bestMove);

// The moves of `pos` named by the words of `text` (SAN, or coordinates as the engine's
// UCI_Chess960 writes them); a word that names no legal move is reported on `out` with a
// warning.
std::vector<Move> ParseSolutions(const Position& pos, bool chess960, Output& out, const std::string& text);

// The "testsuite" / "t" command, searched by `main` (the leading worker of the engine whose
// position console.setBoard sets). `newGame` resets the game before every position (cleared
// tables, so each search starts alike).
void TestSuiteCommand(Worker& main, const ToolConsole& console, const std::function<void()>& newGame);
// The "valsuite" / "v" command; console.showBoard draws each position with its evaluation.
void ValSuiteCommand(const ToolConsole& console);
