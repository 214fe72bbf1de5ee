// Trainer speed: positions per second of tuvrik-train's training pass at 1, 2, 4, ... threads
// (up to the machine's cores), hidden 256, batch 16384, over positions of random games (about
// as many pieces as real data holds). Median of three epochs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/psqt.h"
#include "board/zobrist.h"
#include "learn/packed.h"
#include "learn/trainer.h"

namespace {

constexpr int kRecords = 300000;

// Plays random legal moves from the start position and packs the position after each one. A game
// ends after 120 plies or when no legal move is left, so 300000 records take at least 2500 games.
// The generator is local and has a fixed seed, which gives the same move choices on each call.
std::vector<TrainingRecord> RandomGamePositions() {
  uint64_t rng = 0x2545F4914F6CDD1DULL;
  auto next = [&rng] {
    rng ^= rng >> 12, rng ^= rng << 25, rng ^= rng >> 27;
    return rng * 0x2545F4914F6CDD1DULL;
  };
  std::vector<TrainingRecord> out;
  Position pos{};
  while (static_cast<int>(out.size()) < kRecords) {
    SetPosition(pos, StartFen);
    for (int ply = 0; ply < 120 && static_cast<int>(out.size()) < kRecords; ++ply) {
      MoveEntry moves[MaxMoves];
      const int n = GenerateLegal(pos, 0, moves);
      if (n == 0) break;
      UndoInfo undo;
      SaveState(pos, undo);
      MakeMove(pos, moves[next() % n].move, undo, true);
      // The move has already been made, so the difference is seen from the side that is to reply.
      const int material = pos.nonPawnMaterial[pos.sideToMove] - pos.nonPawnMaterial[1 - pos.sideToMove];
      TrainingRecord r;
      PackRecord(pos, material / 4, static_cast<int>(next() % 3), r);
      out.push_back(r);
    }
  }
  return out;
}

}  // namespace

int main() {
  InitBoardTables();
  LoadZobristKeys();
  InitPieceSquareTable();
  const std::vector<TrainingRecord> records = RandomGamePositions();
  // hardware_concurrency may return 0 when the count is unknown; max then still lets the loop
  // below run once.
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::printf("trainer, hidden 256, 8 outputs, batch 16384, %d positions\n", kRecords);
  std::printf("threads  positions/s\n");
  // Doubling stops at the last power of two within the core count: 12 cores give 1, 2, 4 and 8
  // threads.
  for (int threads = 1; threads <= cores; threads *= 2) {
    TrainerOptions o;
    o.epochs = 3;
    o.threads = threads;
    o.validation = 0;
    o.scale = 300;
    // Each thread count gets its own copy, so nothing done to the vector in one training can alter
    // the input of the next.
    std::vector<TrainingRecord> copy = records;
    std::vector<double> rates;
    FloatNetwork net;
    TrainNetwork(o, copy, net, [&rates](const EpochReport& r, const FloatNetwork&) {
      // A report numbered 0 is left out of the median.
      if (r.epoch > 0) rates.push_back(r.positionsPerSecond);
    });
    std::sort(rates.begin(), rates.end());
    std::printf("%7d  %11.0f\n", threads, rates[rates.size() / 2]);
  }
  return 0;
}
