// Prints the cost of one Evaluate call in nanoseconds (medians of several runs): per position
// of a fixed list (opening, middle game, end game; the position evaluated over and over), and
// over a walk of the positions two plies into the list's trees evaluated in turn, so that the
// caches and branch predictors see the variety of a search.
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
#include "eval/evaluate.h"
#include "eval/kpk.h"
#include "eval/evalstate.h"

namespace {

// Times Evaluate, which works on the global pos, in two ways and prints medians. The tables are
// built first; then each FEN of the list is set up once and evaluated many times, and last the
// positions gathered by Walk are copied into pos one after another and evaluated once each per
// run. A second pass measures the copying alone so that it can be subtracted. The results go into
// a printed checksum, so the compiler cannot drop the calls.
const char* const kFens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r1bq1rk1/2pnbppp/1p1p1n2/p3p3/2PPP3/2NB1N1P/PP3PP1/R1BQ1RK1 w - a6 0 9",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2r2rk1/1bqnbppp/p2ppn2/1p6/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 14",
    "r1b2rk1/pp1nqppp/2p1pn2/3p4/2PP4/2NBPN2/PPQ2PPP/R4RK1 b - - 0 10",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/1p2k1p1/p1p2p2/P1P2P2/1P2K1P1/8/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "8/5pk1/6p1/3B4/8/6P1/5PK1/2b5 w - - 0 1",
    "4r1k1/5ppp/8/3P4/8/5N2/5PPP/6K1 w - - 0 1",
    "8/8/4k3/8/2KP4/8/8/8 w - - 0 1",
    "8/8/8/3k4/8/8/8/R3K3 w - - 0 1",
};

// Sorts its own copy, so the caller's list keeps its order. The list must not be empty; with 9
// runs the result is element 4, the middle one.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Positions one and two plies into the trees of the list.
std::vector<Position> Walk() {
  std::vector<Position> out;
  Position pos{};
  for (const char* fen : kFens) {
    SetPosition(pos, fen);
    MoveEntry moves[MaxMoves];
    const int n = GenerateLegal(pos, 0, moves);
    for (int i = 0; i < n; ++i) {
      UndoInfo u1;
      SaveState(pos, u1);
      MakeMove(pos, moves[i].move, u1, true);
      out.push_back(pos);
      MoveEntry replies[MaxMoves];
      const int m = GenerateLegal(pos, 0, replies);
      for (int j = 0; j < m; ++j) {
        UndoInfo u2;
        SaveState(pos, u2);
        MakeMove(pos, replies[j].move, u2, true);
        if (!pos.checkers) out.push_back(pos);
        UnmakeMove(pos, replies[j].move, u2);
      }
      UnmakeMove(pos, moves[i].move, u1);
    }
  }
  return out;
}

}  // namespace

int main() {
  InitBoardTables();
  LoadZobristKeys();
  InitPieceSquareTable();
  // The board and the evaluation's tables one search thread would have.
  Position pos{};
  EvalState eval;
  eval.Allocate();

  auto kpkStart = std::chrono::steady_clock::now();
  InitKpk();
  const double kpkMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kpkStart).count();

  long long checksum = 0;
  // Let the clock speed settle before anything is timed.
  SetPosition(pos, kFens[1]);
  for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
       std::chrono::steady_clock::now() < until;)
    for (int i = 0; i < 1000; ++i) checksum += Evaluate(pos, eval);

  constexpr int kCalls = 20000, kRuns = 9;
  std::vector<double> perPosition;
  std::printf("%-72s %8s %8s\n", "position", "value", "ns/call");
  for (const char* fen : kFens) {
    SetPosition(pos, fen);
    const int value = Evaluate(pos, eval);
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
      auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < kCalls; ++i) checksum += Evaluate(pos, eval);
      runs.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                     kCalls);
    }
    const double ns = Median(runs);
    perPosition.push_back(ns);
    std::printf("%-72s %8d %8.1f\n", fen, value, ns);
  }
  std::printf("median over the list: %.1f ns per Evaluate\n", Median(perPosition));

  const std::vector<Position> walk = Walk();
  std::vector<double> evalRuns, copyRuns;
  for (int run = 0; run < kRuns; ++run) {
    auto start = std::chrono::steady_clock::now();
    for (const Position& p : walk) {
      pos = p;
      checksum += Evaluate(pos, eval);
    }
    evalRuns.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
    start = std::chrono::steady_clock::now();
    for (const Position& p : walk) {
      pos = p;
      checksum += pos.psqMg;
    }
    copyRuns.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
  }
  std::printf("walk of %zu positions: median %.1f ns per Evaluate (position copy of %.1f ns taken off)\n",
              walk.size(), (Median(evalRuns) - Median(copyRuns)) / walk.size(), Median(copyRuns) / walk.size());
  std::printf("KPK table built in %.2f ms (checksum %lld)\n", kpkMs, checksum & 0xFFFF);
  eval.Release();
}
