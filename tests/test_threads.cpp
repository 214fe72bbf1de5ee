// The search on several threads, in-process: legal answers, summed node counts, the tables
// every thread clears, helpers that cannot be had, and the shared table under two writers.
// Run under ThreadSanitizer in CI (the names carry "Thread").
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>

#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "console/commands.h"
#include "console/dispatcher.h"
#include "console/mainloop.h"
#include "search/hash.h"
#include "search/history.h"
#include "search/limits.h"
#include "search/threads.h"
#include "test_support.h"

namespace {

class ThreadedSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    InitEngineTablesOnce();
    NewGame();
  }
  void TearDown() override {
    SetHelperLimit(-1);
    ASSERT_EQ(SetSearchThreads(1), 1);
    NewGame();
  }
  static std::string Run(const std::vector<std::string>& lines) {
    CaptureOutput out;
    for (const std::string& line : lines) ExecuteCommand(line);
    return out.Text();
  }
};

std::string BestMoveOf(const std::string& out) {
  const size_t at = out.rfind("bestmove ");
  return at == std::string::npos ? "" : out.substr(at + 9, out.find('\n', at) - at - 9);
}

TEST_F(ThreadedSearch, AlwaysALegalBestMove) {
  struct Case {
    const char* fen;
    const char* go;
    const char* best;  // nullptr: any legal move
  } const cases[] = {
      {StartFen, "go depth 9", nullptr},
      {KiwipeteFen, "go depth 8", nullptr},
      {"k7/8/2K5/8/8/8/8/1R6 w - - 0 1", "go depth 12", "c6c7"},      // mate in 2
      {"7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", "go depth 10", nullptr},     // Qf7 stalemates
      {"k7/8/1K6/8/8/8/8/6R1 b - - 0 1", "go depth 10", "a8b8"},      // one legal move
      {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "go depth 10", "(none)"},    // mated
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go nodes 50000", "a1a8"},
  };
  for (int threads : {4, 2}) {
    ASSERT_EQ(SetSearchThreads(threads), threads);
    for (const Case& c : cases) {
      NewGame();
      const std::string out = Run({std::string("position fen ") + c.fen, c.go});
      const std::string best = BestMoveOf(out);
      // Whichever thread's answer is taken, the final line shows its line.
      const size_t final = out.rfind(" hashfull ");
      if (best != "(none)" && final != std::string::npos) {
        const size_t pv = out.find(" pv ", final);
        EXPECT_EQ(out.substr(pv + 4, best.size()), best) << c.fen << "\n" << out;
      }
      if (c.best) {
        EXPECT_EQ(best, c.best) << c.fen << "\n" << out;
        continue;
      }
      MoveList list;
      const int n = GenerateLegal(0, list);
      bool legal = false;
      for (int i = 0; i < n; ++i) legal |= UciMoveText(list[i].move) == best;
      EXPECT_TRUE(legal) << c.fen << ": " << best;
      EXPECT_NE(best, "f1f7") << "a stalemate is no win";
    }
  }
}

// The node limit counts every thread's nodes, and so do the info lines; the main thread's own
// count is only a part of it.
TEST_F(ThreadedSearch, NodeLimitCountsEveryThread) {
  ASSERT_EQ(SetSearchThreads(4), 4);
  const std::string out = Run({"position startpos", "go nodes 200000"});
  const std::regex nodesRe(" nodes ([0-9]+) ");
  std::smatch m;
  const std::string final = out.substr(out.rfind("info depth"));
  ASSERT_TRUE(std::regex_search(final, m, nodesRe)) << out;
  const uint64_t printed = std::stoull(m[1]);
  EXPECT_EQ(printed, SearchNodes());
  EXPECT_GE(printed, 200000u) << out;
  // Each thread checks the sum every pollInterval (200000 & 16383 = 3392) of its own nodes.
  EXPECT_LT(printed, 200000u + 4 * 3392u) << out;
  EXPECT_LT(counters.nodes.load(), printed);
}

// Changing the count makes and ends helpers between searches; fewer than asked for is said.
TEST_F(ThreadedSearch, CountChangesAndShortfall) {
  for (int threads : {8, 1, 8, 3}) {
    EXPECT_EQ(SetSearchThreads(threads), threads);
    EXPECT_EQ(SearchThreadCount(), threads);
    const std::string out = Run({"ucinewgame", "position startpos moves e2e4", "go depth 6"});
    EXPECT_NE(BestMoveOf(out), "") << threads;
  }
  SetHelperLimit(2);
  {
    CaptureOutput out;
    EXPECT_EQ(SetSearchThreads(6), 3);
    EXPECT_EQ(out.Text(), "info string Threads 6 not available, using 3\n");
  }
  EXPECT_EQ(SearchThreadCount(), 3);
  EXPECT_NE(BestMoveOf(Run({"go depth 5"})), "");
}

// The benchmark's searches stay on the main thread, whatever the setting: same nodes as one.
TEST_F(ThreadedSearch, MainThreadOnlyLeavesTheHelpersIdle) {
  Run({"position startpos", "go depth 8"});
  const uint64_t alone = SearchNodes();
  ASSERT_EQ(SetSearchThreads(3), 3);
  {
    const MainThreadOnly oneThread;
    Run({"ucinewgame", "position startpos", "go depth 8"});
    EXPECT_EQ(SearchNodes(), alone);
  }
  Run({"ucinewgame", "position startpos", "go depth 8"});
  EXPECT_GT(SearchNodes(), counters.nodes.load());
}

// A new game clears the statistics of every thread, not only the main thread's.
TEST_F(ThreadedSearch, NewGameClearsEveryThread) {
  ASSERT_EQ(SetSearchThreads(3), 3);
  // Deep enough that the helpers get to search even on a loaded machine.
  Run({"position startpos", "go depth 11"});
  static std::atomic<int> dirty;
  dirty = 0;
  auto count = [] {
    int n = 0;
    for (int pc = 0; pc < 16; ++pc)
      for (int s = 0; s < 64; ++s) n += History[pc][s] != 0;
    if (n) dirty.fetch_add(1);
  };
  RunOnHelpers(count);
  EXPECT_GT(dirty.load(), 0) << "the helpers searched and learned something";
  ExecuteCommand("ucinewgame");
  dirty = 0;
  RunOnHelpers(count);
  count();
  EXPECT_EQ(dirty.load(), 0);
}

// Two writers hammer one bucket with entries whose data is derived from their keys; a reader
// must never take one key's entry with another write's data.
TEST(ThreadedTable, TornEntriesAreNeverHits) {
  InitEngineTablesOnce();
  InitHash(16);
  const uint64_t bucket = 12345;
  auto keyOf = [bucket](uint64_t n) { return bucket | (n << 40); };
  auto valueOf = [](uint64_t key) { return static_cast<int>((key >> 40) & 0x3FFF); };
  std::atomic<bool> done{false};
  auto writer = [&](uint64_t first) {
    for (uint64_t i = 0; !done.load(std::memory_order_relaxed); ++i) {
      const uint64_t key = keyOf(first + (i % 8) * 2);
      StoreHash(key, valueOf(key), static_cast<int>(i % 20), ExactBound,
                static_cast<Move>(valueOf(key)), -valueOf(key));
    }
  };
  std::thread a(writer, 1), b(writer, 2);
  long hits = 0, bad = 0;
  for (int i = 0; i < 2000000; ++i) {
    const uint64_t key = keyOf(1 + i % 16);
    _hashRec e;
    if (!ProbeHash(key, e)) continue;
    ++hits;
    if (e.key != key || e.value != valueOf(key) || e.move != valueOf(key) || e.eval != -valueOf(key)) ++bad;
  }
  done = true;
  a.join();
  b.join();
  EXPECT_GT(hits, 0);
  EXPECT_EQ(bad, 0);
  InitHash(16);
}

}  // namespace
