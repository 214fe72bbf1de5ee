// Prints the cost of one make/unmake pair in nanoseconds (median of several runs) over the
// legal moves of a few varied positions.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/psqt.h"
#include "board/zobrist.h"

int main() {
  InitBoardTables();
  LoadZobristKeys();
  InitPieceSquareTable();
  const char* fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
  };
  constexpr int kRepeats = 200000;
  std::vector<double> runs;
  uint64_t checksum = 0;
  Position pos{};
  for (int run = 0; run < 9; ++run) {
    long pairs = 0;
    auto start = std::chrono::steady_clock::now();
    for (const char* fen : fens) {
      SetPosition(pos, fen);
      MoveEntry list[MaxMoves];
      const int n = GenerateLegal(pos, 0, list);
      UndoInfo u;
      SaveState(pos, u);
      // One saved state and one move list serve every pair here, so UnmakeMove must restore the
      // position exactly, or leftovers would carry into the next move. SetPosition, GenerateLegal
      // and SaveState also fall inside the timed span, but run once per position against 200000
      // rounds: 4,000,000 pairs for the 20 moves of the start position.
      for (int r = 0; r < kRepeats; ++r)
        for (int i = 0; i < n; ++i) {
          MakeMove(pos, list[i].move, u, false);
          // Feeding the key into the printed checksum makes the result of the move used, so the
          // pair is not dropped as dead work.
          checksum += pos.key;
          UnmakeMove(pos, list[i].move, u);
        }
      pairs += static_cast<long>(kRepeats) * n;
    }
    double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    // Time and pairs are summed over the positions, so one with more legal moves weighs more.
    runs.push_back(ns / pairs);
  }
  std::sort(runs.begin(), runs.end());
  std::printf("make/unmake pair: min %.2f ns, median %.2f ns, max %.2f ns (checksum %llx)\n", runs.front(),
              runs[runs.size() / 2], runs.back(), static_cast<unsigned long long>(checksum & 0xFFFF));
}
