// Prints leaf nodes per second of the perft counters (median of several runs):
// hashed Perft 7 from the start position, divide 7 from the start position (PerftLeaf below
// each root move, as the divide command counts) and hashed Perft 6 from Kiwipete.
// Usage: bench_perft [runs]   (default 3)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/psqt.h"
#include "board/queries.h"
#include "board/zobrist.h"
#include "tools/perft.h"

namespace {

const char* const kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const kKiwipete =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Plays each root move and adds up the PerftLeaf counts one ply lower. The check data and the
// saved state are taken once, before the loop, since every root move starts from the same
// position.
uint64_t Divide(Position& pos, _pHash* table, int depth) {
  MoveList list;
  const int n = GenerateLegal(pos, 0, list);
  CheckInfo ci;
  ComputeCheckInfo(pos, ci);
  UndoInfo undo;
  SaveState(pos, undo);
  uint64_t total = 0;
  for (int i = 0; i < n; ++i) {
    // GivesCheck is an argument, so it is evaluated before MakeMove changes the position that ci
    // was computed for.
    MakeMove(pos, list[i].move, undo, GivesCheck(pos, list[i].move, ci));
    total += PerftLeaf(pos, table, depth - 1);
    UnmakeMove(pos, list[i].move, undo);
  }
  return total;
}

struct Case {
  const char* name;
  const char* fen;
  int depth;
  bool divide;
  uint64_t expected;
};

}  // namespace

int main(int argc, char** argv) {
  InitBoardTables();
  LoadZobristKeys();
  InitPieceSquareTable();
  // atoi yields 0 for text that is not a number; max lifts that and negative values to 1, so the
  // medians below have at least one run to pick from.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

  const Case cases[] = {
      {"perft 7 start (hashed Perft)", kStart, 7, false, 3195901860ULL},
      {"divide 7 start (PerftLeaf)", kStart, 7, true, 3195901860ULL},
      {"perft 6 Kiwipete (hashed Perft)", kKiwipete, 6, false, 8031647685ULL},
  };
  bool ok = true;
  Position pos{};
  for (const Case& c : cases) {
    std::vector<double> speeds, seconds;
    for (int r = 0; r < runs; ++r) {
      SetPosition(pos, c.fen);
      PerftTable table;  // a fresh, zeroed table per run, as each command gets
      // The clock starts after the table is built, so its construction is not counted.
      const auto start = std::chrono::steady_clock::now();
      const uint64_t n = c.divide ? Divide(pos, table.entries, c.depth) : Perft(pos, table.entries, c.depth);
      const double s =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // A wrong count makes the exit code 1, but the remaining runs and cases still go on.
      if (n != c.expected) {
        std::printf("%s: WRONG count %llu (expected %llu)\n", c.name,
                    static_cast<unsigned long long>(n),
                    static_cast<unsigned long long>(c.expected));
        ok = false;
      }
      // For example, 3195901860 leaves in 2 s come out as about 1598 M leaves/s.
      speeds.push_back(static_cast<double>(n) / s / 1e6);
      seconds.push_back(s);
    }
    // The lists are sorted separately and size / 2 takes the upper middle value. With 4 runs that
    // is the second fastest speed but the second longest time, so the two can come from different
    // runs.
    std::sort(speeds.begin(), speeds.end());
    std::sort(seconds.begin(), seconds.end());
    std::printf(
        "%-34s %llu leaves: median %7.1f M leaves/s (min %.1f, max %.1f; median %.2f s, %d runs)\n",
                c.name, static_cast<unsigned long long>(c.expected), speeds[speeds.size() / 2],
                speeds.front(), speeds.back(), seconds[seconds.size() / 2], runs);
    std::fflush(stdout);
  }
  return ok ? 0 : 1;
}
