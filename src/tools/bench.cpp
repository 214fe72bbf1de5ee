/*
 * Runs five fixed searches by sending text commands through `execute`, then takes each time and
 * best move straight from the main worker's state. Both are kept in arrays and printed as one
 * table after the last search, so the searches' own output cannot split it.
 */
#include "tools/bench.h"

#include <cstdint>

#include "board/notation.h"
#include "core/platform.h"
#include "core/timer.h"
#include "search/input.h"
#include "search/limits.h"
#include "search/threads.h"
#include "tools/format.h"

namespace {

struct BenchPosition {
  const char* fen;
  int depth;
  const char* expected;  // coordinates
};

// The count 5 is repeated in the result arrays, both loops and the "/5" of the last line, so
// adding a row means changing them all.
const BenchPosition kBenchPositions[5] = {
    {"1r1q2k1/pBp3p1/4p2B/4br2/3n2Q1/6P1/P4P1P/R4RK1 w - -", 30, "b7e4"},
    {"8/8/1B6/8/5k2/5p2/r4p2/6K1 w - -", 60, "g1f1"},
    {"3k1b1r/pp3p1p/5P2/3Bn3/8/2N5/PP5P/2K4R b - -", 23, "d8c7"},
    {"5rr1/pp1R3p/k1p5/8/2N4P/P1p5/1PB2qPQ/1K6 w - -", 25, "h2c7"},
    {"r7/6R1/8/2K2P2/5kb1/8/7p/7R w - -", 22, "f5f6"},
};

}  // namespace

void BenchCommand(ThreadPool& pool, const std::function<void(const std::string&)>& execute) {
  int64_t times[5];
  Move moves[5];
  int64_t total = 0;
  Worker& main = pool.Main();
  Output& out = *main.shared.out;
  const MainThreadOnly oneThread(pool);
  const OwnSearchLimits fullDepths(main.shared.input.endStopsSearch);  // the figures mean something only at full depth
  out.ConsoleLine("");
  for (int i = 0; i < 5; ++i) {
    const BenchPosition& p = kBenchPositions[i];
    // The reset a front end asks for: empty tables, so every run searches alike.
    execute("ucinewgame");
    execute(std::string("position fen ") + p.fen);
    execute("go depth " + std::to_string(p.depth));
    // Read before the next pass searches again with the same worker; this relies on `execute`
    // returning only once the search has ended.
    times[i] = main.shared.clock.ElapsedMs();  // the search's own stopwatch
    moves[i] = main.bestMove;
    total += times[i];
  }
  out.ConsoleLine("");
  out.SendLine("BENCHMARK RESULTS\r\n# time move expected result");
  int correct = 0;
  for (int i = 0; i < 5; ++i) {
    const std::string found = MoveToText(main.pos, moves[i], main.shared.options.chess960);
    // Compared as text, so `expected` must be spelled exactly as MoveToText writes the move.
    const bool right = found == kBenchPositions[i].expected;
    if (right) ++correct;
    out.SendLine(std::to_string(i + 1) + " " + FormatTime(times[i]) + " " + found + " " +
             kBenchPositions[i].expected + " " + (right ? "CORRECT" : "*WRONG*"));
  }
  out.SendLine(" " + FormatTime(total) + "   " + std::to_string(correct) + "/5");
}
