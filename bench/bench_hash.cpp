// Transposition-table costs: nanoseconds per probe (hit and miss) and per store on a full
// 128 MB table with random keys, and the time of the new-game clear (same size, emptied in
// place) of a full 128 MB and 1024 MB table. The clear hands the pages back; the zeroed pages
// are then taken again one by one as the next search touches them, so that deferred cost is
// shown too. Medians of several runs.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/platform.h"
#include "search/hash.h"

namespace {

constexpr int kKeys = 1 << 20;
constexpr int kRuns = 9;

uint64_t rng = 0x9E3779B97F4A7C15ULL;
uint64_t NextRandom() {
  rng ^= rng >> 12;
  rng ^= rng << 25;
  rng ^= rng >> 27;
  return rng * 0x2545F4914F6CDD1DULL;
}

using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Every entry of the table written, so every page is in use.
void FillTable(TranspositionTable& table, int age) {
  const uint64_t entries = (table.Mask() + 1) * BucketEntries;
  for (uint64_t i = 0; i < entries; ++i) {
    _hashRec e{};
    e.key = NextRandom() | 1;
    e.typ = static_cast<uint8_t>(LowerBound | age);
    e.depth = static_cast<int8_t>(i & 15);
    WriteSlot(table.Slots()[i], e);
  }
}

template <typename Body>
double NsPerCall(const std::vector<uint64_t>& keys, Body body, uint64_t& sink) {
  std::vector<double> runs;
  for (int r = 0; r < kRuns; ++r) {
    auto start = Clock::now();
    uint64_t acc = 0;
    for (uint64_t k : keys) acc += body(k);
    runs.push_back(MsSince(start) * 1e6 / static_cast<double>(keys.size()));
    sink += acc;
  }
  return Median(runs);
}

void ClearTimes(TranspositionTable& table, int age, int megabytes, int runs) {
  table.Init(megabytes, &StandardOutput());
  std::vector<double> clear, retouch;
  for (int r = 0; r < runs; ++r) {
    FillTable(table, age);
    auto start = Clock::now();
    table.Init(megabytes, &StandardOutput());
    clear.push_back(MsSince(start));
    // What the next search pays back as it touches the zeroed pages again.
    start = Clock::now();
    const uint64_t entries = (table.Mask() + 1) * BucketEntries;
    for (uint64_t i = 0; i < entries; i += 256) table.Slots()[i].dataWord = 1;
    retouch.push_back(MsSince(start));
  }
  std::printf("new-game clear, %4d MB full table: %8.3f ms   (pages taken again later: %.1f ms)\n",
              megabytes, Median(clear), Median(retouch));
}

}  // namespace

int main() {
  uint64_t sink = 0;
  TranspositionTable table;
  const int age = 4;  // the search age the entries are written and read at

  auto start = Clock::now();
  table.Init(128, &StandardOutput());
  std::printf("first allocation, 128 MB:              %8.3f ms\n", MsSince(start));
  FillTable(table, age);

  std::vector<uint64_t> stored(kKeys), absent(kKeys);
  for (uint64_t& k : stored) k = NextRandom();
  for (uint64_t& k : absent) k = NextRandom();
  for (uint64_t k : stored) table.Store(k, 10, 20, ExactBound, 0x1234, 5, age);  // deep: they stay

  const auto probe = [&table](uint64_t k) {
    _hashRec e;
    return table.Probe(k, e, age) ? 1 : 0;
  };
  const double hit = NsPerCall(stored, probe, sink);
  const double miss = NsPerCall(absent, probe, sink);
  int depth = 0;
  const double store = NsPerCall(
      absent,
      [&table, &depth](uint64_t k) {
        table.Store(k, 7, depth++ & 15, LowerBound, 0x0FC4, -3, age);
        return 1;
      },
      sink);
  std::printf("probe, hit, 128 MB, random keys:       %8.2f ns\n", hit);
  std::printf("probe, miss, 128 MB, random keys:      %8.2f ns\n", miss);
  std::printf("store, 128 MB, random keys:            %8.2f ns\n", store);

  ClearTimes(table, age, 128, 9);
  ClearTimes(table, age, 1024, 5);
  std::printf("(checksum %llu)\n", static_cast<unsigned long long>(sink));
  return 0;
}
