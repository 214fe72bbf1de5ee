// Slider lookup speed: nanoseconds per rook and per bishop lookup, multiply-shift index
// against pext index (where the build has BMI2), over a fixed array of random squares and
// occupancies. "independent" lets the processor overlap lookups (as move generation and
// mobility loops do); "chained" feeds each result into the next occupancy, so it measures
// the latency of one lookup. Medians of several runs.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "board/attacks.h"

namespace {

constexpr int kSamples = 4096;  // fits in L1 with room for the hot part of the table
constexpr int kPasses = 2000;
constexpr int kRuns = 9;

uint64_t rng = 0x2545F4914F6CDD1DULL;
uint64_t NextRandom() {
  rng ^= rng >> 12;
  rng ^= rng << 25;
  rng ^= rng >> 27;
  return rng * 0x2545F4914F6CDD1DULL;
}

struct Sample {
  Square s;
  Bitboard occ;
};
std::vector<Sample> samples;

template <typename Lookup>
double NsPerLookup(Lookup lookup, bool chained, uint64_t& sink) {
  std::vector<double> runs;
  for (int r = 0; r < kRuns; ++r) {
    uint64_t acc = 0;
    auto start = std::chrono::steady_clock::now();
    for (int p = 0; p < kPasses; ++p)
      for (const Sample& x : samples) {
        // The chained form makes the next occupancy depend on this result (one bit at most,
        // so the occupancies stay realistic).
        Bitboard occ = chained ? x.occ ^ (acc & 1) : x.occ;
        acc += lookup(x.s, occ);
      }
    auto end = std::chrono::steady_clock::now();
    sink += acc;
    runs.push_back(std::chrono::duration<double, std::nano>(end - start).count() /
                   (static_cast<double>(kPasses) * kSamples));
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

}  // namespace

int main() {
  InitBoardTables();
  samples.resize(kSamples);
  for (Sample& x : samples) {
    x.s = static_cast<Square>(NextRandom() % 64);
    x.occ = NextRandom() & NextRandom();  // about 16 pieces, like a middle game
  }

  std::vector<Bitboard> magicTable(SliderTableSize);
  FillSliderTable(magicTable.data(), SliderIndexing::Magic);
  const Bitboard* mt = magicTable.data();
  auto magicRook = [mt](Square s, Bitboard occ) {
    const MagicEntry& m = RookMagics[s];
    return mt[m.offset + MagicIndex(m, occ)];
  };
  auto magicBishop = [mt](Square s, Bitboard occ) {
    const MagicEntry& m = BishopMagics[s];
    return mt[m.offset + MagicIndex(m, occ)];
  };
#if defined(__BMI2__)
  std::vector<Bitboard> pextTable(SliderTableSize);
  FillSliderTable(pextTable.data(), SliderIndexing::Pext);
  const Bitboard* pt = pextTable.data();
  auto pextRook = [pt](Square s, Bitboard occ) {
    const MagicEntry& m = RookMagics[s];
    return pt[m.offset + PextIndex(m, occ)];
  };
  auto pextBishop = [pt](Square s, Bitboard occ) {
    const MagicEntry& m = BishopMagics[s];
    return pt[m.offset + PextIndex(m, occ)];
  };
#endif
  auto liveRook = [](Square s, Bitboard occ) { return RookAttacks(s, occ); };
  auto liveBishop = [](Square s, Bitboard occ) { return BishopAttacks(s, occ); };

  uint64_t sink = 0;
  std::printf("slider lookups, ns per lookup (median of %d runs of %d lookups)\n", kRuns,
              kPasses * kSamples);
  std::printf("%-30s %12s %12s\n", "", "independent", "chained");
  auto row = [&](const char* name, auto lookup) {
    double a = NsPerLookup(lookup, false, sink);
    double b = NsPerLookup(lookup, true, sink);
    std::printf("%-30s %12.3f %12.3f\n", name, a, b);
  };
  row("rook, multiply-shift", magicRook);
  row("bishop, multiply-shift", magicBishop);
#if defined(__BMI2__)
  row("rook, pext", pextRook);
  row("bishop, pext", pextBishop);
#else
  std::printf("pext: not available in this build (no BMI2)\n");
#endif
  row(LiveIndexing == SliderIndexing::Pext ? "rook, live (pext)" : "rook, live (multiply-shift)", liveRook);
  row(LiveIndexing == SliderIndexing::Pext ? "bishop, live (pext)" : "bishop, live (multiply-shift)",
      liveBishop);
  std::printf("(checksum %016llx)\n", static_cast<unsigned long long>(sink));
  return 0;
}
