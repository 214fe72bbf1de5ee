// The search on several threads, in-process: legal answers, summed node counts, the tables
// every thread clears, helpers that cannot be had, MultiPV lines after a stop, and the shared
// table under two writers.
// Run under ThreadSanitizer in CI (the names carry "Thread").
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "console/commands.h"
#include "core/settings.h"
#include "search/counters.h"
#include "search/hash.h"
#include "search/history.h"
#include "search/limits.h"
#include "search/root.h"
#include "search/threads.h"
#include "test_support.h"

namespace {

// Each test's own engine, with its own pool of search threads.
class ThreadedSearch : public ::testing::Test {
 protected:
  void SetUp() override { InitEngineTablesOnce(); }
  std::string Run(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) engine.Execute(line);
    return engine.TakeOutput();
  }
  TestEngine engine;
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
    ASSERT_EQ(engine.pool.SetThreads(threads), threads);
    for (const Case& c : cases) {
      engine.NewGame();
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
      const Position& pos = engine.Pos();
      const int n = GenerateLegal(pos, 0, list);
      bool legal = false;
      for (int i = 0; i < n; ++i) legal |= UciMoveText(pos, list[i].move, false) == best;
      EXPECT_TRUE(legal) << c.fen << ": " << best;
      EXPECT_NE(best, "f1f7") << "a stalemate is no win";
    }
  }
}

// The node limit counts every thread's nodes, and so do the info lines; the main thread's own
// count is only a part of it.
TEST_F(ThreadedSearch, NodeLimitCountsEveryThread) {
  ASSERT_EQ(engine.pool.SetThreads(4), 4);
  const std::string out = Run({"position startpos", "go nodes 200000"});
  const std::regex nodesRe(" nodes ([0-9]+) ");
  std::smatch m;
  const std::string final = out.substr(out.rfind("info depth"));
  ASSERT_TRUE(std::regex_search(final, m, nodesRe)) << out;
  const uint64_t printed = std::stoull(m[1]);
  EXPECT_EQ(printed, engine.pool.Nodes());
  EXPECT_GE(printed, 200000u) << out;
  // Each thread checks the sum every pollInterval (200000 & 16383 = 3392) of its own nodes.
  EXPECT_LT(printed, 200000u + 4 * 3392u) << out;
  EXPECT_LT(engine.MainWorker().counters.nodes.load(), printed);
}

// Changing the count makes and ends helpers between searches; fewer than asked for is said.
TEST_F(ThreadedSearch, CountChangesAndShortfall) {
  for (int threads : {8, 1, 8, 3}) {
    EXPECT_EQ(engine.pool.SetThreads(threads), threads);
    EXPECT_EQ(engine.pool.ThreadCount(), threads);
    const std::string out = Run({"ucinewgame", "position startpos moves e2e4", "go depth 6"});
    EXPECT_NE(BestMoveOf(out), "") << threads;
  }
  engine.pool.SetHelperLimit(2);
  EXPECT_EQ(engine.pool.SetThreads(6), 3);
  EXPECT_EQ(engine.TakeOutput(), "info string Threads 6 not available, using 3\n");
  EXPECT_EQ(engine.pool.ThreadCount(), 3);
  EXPECT_NE(BestMoveOf(Run({"go depth 5"})), "");
}

// The benchmark's searches stay on the main thread, whatever the setting: same nodes as one.
TEST_F(ThreadedSearch, MainThreadOnlyLeavesTheHelpersIdle) {
  Run({"position startpos", "go depth 8"});
  const uint64_t alone = engine.pool.Nodes();
  ASSERT_EQ(engine.pool.SetThreads(3), 3);
  {
    const MainThreadOnly oneThread(engine.pool);
    Run({"ucinewgame", "position startpos", "go depth 8"});
    EXPECT_EQ(engine.pool.Nodes(), alone);
  }
  Run({"ucinewgame", "position startpos", "go depth 8"});
  EXPECT_GT(engine.pool.Nodes(), engine.MainWorker().counters.nodes.load());
}

// A new game clears the statistics of every thread, not only the main thread's.
TEST_F(ThreadedSearch, NewGameClearsEveryThread) {
  ASSERT_EQ(engine.pool.SetThreads(3), 3);
  // Deep enough that the helpers get to search even on a loaded machine.
  Run({"position startpos", "go depth 11"});
  static std::atomic<int> dirty;
  dirty = 0;
  static constexpr auto count = [](Worker& w) {
    int n = 0;
    for (int pc = 0; pc < 16; ++pc)
      for (int s = 0; s < 64; ++s) n += w.History[pc][s] != 0;
    if (n) dirty.fetch_add(1);
  };
  engine.pool.ForEachWorker([](Worker& w) {
    if (!w.IsMainThread()) count(w);
  });
  EXPECT_GT(dirty.load(), 0) << "the helpers searched and learned something";
  engine.Execute("ucinewgame");
  dirty = 0;
  engine.pool.ForEachWorker(count);
  EXPECT_EQ(dirty.load(), 0);
}

// A MultiPV search's lines as printed: the lines of each completed iteration by depth and
// first move, the nodes at each iteration's end, and the final lines.
struct ShownLine {
  int depth;
  std::string move, score, pv;
};
struct MultiPvOutput {
  std::map<int, std::map<std::string, ShownLine>> completed;
  std::map<int, uint64_t> nodesAt;
  std::vector<ShownLine> finals;
  std::string best;
};

MultiPvOutput ParseMultiPv(const std::string& out) {
  static const std::regex lineRe(
      "info depth ([0-9]+) seldepth [0-9]+ multipv ([0-9]+) score (\\S+ -?[0-9]+)( lowerbound| upperbound)? "
      "time [0-9]+ nodes ([0-9]+) nps [0-9]+( hashfull [0-9]+)? pv ((\\S+) .*)");
  MultiPvOutput r;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, lineRe) || m[4].matched) continue;
    const ShownLine shown{std::stoi(m[1]), m[8], m[3], m[7]};
    if (m[6].matched) {
      EXPECT_EQ(m[2], std::to_string(r.finals.size() + 1)) << line;
      r.finals.push_back(shown);
    } else {
      r.completed[shown.depth][shown.move] = shown;
      r.nodesAt[shown.depth] = std::stoull(m[5]);
    }
  }
  r.best = BestMoveOf(out);
  return r;
}

const char* const kMultiPvFen = "r1bq1rk1/2p1bppp/p1np1n2/1p2p3/4P3/1BP2N1P/PP1P1PP1/RNBQR1K1 b - - 0 9";
constexpr int kMultiPvDepth = 11;

// Three lines searched to kMultiPvDepth, or stopped by a node limit; nothing else ends them.
class MultiPvStop : public ThreadedSearch {
 protected:
  void SetUp() override {
    ThreadedSearch::SetUp();
    MIN_TIME_TO_SHOW_STATS = 0;  // every iteration's lines are shown
    engine.shared.options.multiPv = 3;
  }
  void TearDown() override { MIN_TIME_TO_SHOW_STATS = 500; }
  std::string SearchFor(const char* fen, int depth, int64_t nodes) { return SearchInProcess(engine, fen, depth, nodes); }
  MultiPvOutput Whole() { return ParseMultiPv(SearchFor(kMultiPvFen, kMultiPvDepth, DefaultNodeLimit)); }

  // Stops at `limit` nodes and checks the final lines: each with a root move of its own; first
  // those the stopped iteration completed, with its depth (and, given `whole`, the score and
  // moves the whole search showed for them), then the others as the iteration before showed
  // them. Returns how many lines the stopped iteration had completed.
  int CheckStop(uint64_t limit, const MultiPvOutput* whole) {
    const std::string out = SearchFor(kMultiPvFen, kMultiPvDepth, static_cast<int64_t>(limit));
    const MultiPvOutput r = ParseMultiPv(out);
    const std::string where = std::to_string(engine.pool.ThreadCount()) + " threads, nodes " + std::to_string(limit) + "\n" + out;
    // Helpers count towards the limit: on a loaded machine they can spend it all while the
    // main thread has yet to finish an iteration, and then there are no lines to check.
    if (!whole && r.completed.empty() && r.finals.empty()) {
      EXPECT_FALSE(r.best.empty()) << where;
      return -1;
    }
    EXPECT_EQ(r.finals.size(), 3u) << where;
    EXPECT_FALSE(r.completed.empty()) << where;
    if (r.finals.size() != 3 || r.completed.empty()) return -1;
    const int last = r.completed.rbegin()->first;
    std::set<std::string> moves;
    int fresh = 0;
    for (size_t k = 0; k < r.finals.size(); ++k) {
      const ShownLine& f = r.finals[k];
      moves.insert(f.move);
      if (k > 0) {
        EXPECT_LE(f.depth, r.finals[k - 1].depth) << where;
      }
      const bool inStopped = f.depth == last + 1;
      fresh += inStopped;
      if (inStopped && !whole) continue;
      EXPECT_EQ(f.depth, inStopped ? last + 1 : last) << where;
      const auto& shown = inStopped ? whole->completed.at(f.depth) : r.completed.at(last);
      const auto at = shown.find(f.move);
      if (at == shown.end()) {
        ADD_FAILURE() << f.move << " was no line of depth " << f.depth << ": " << where;
        continue;
      }
      EXPECT_EQ(at->second.score, f.score) << where;
      EXPECT_EQ(at->second.pv, f.pv) << where;
    }
    EXPECT_EQ(moves.size(), 3u) << where;
    EXPECT_EQ(r.best, r.finals[0].move) << where;
    return fresh;
  }
};

// One thread searches exactly as the whole search did up to the stop, so the lines completed
// in the stopped iteration must be the whole search's lines of that depth. Limits every 1024
// nodes from iteration 8 on stop inside line 1, line 2 and line 3 of some iteration.
TEST_F(MultiPvStop, InsideEachLine) {
  const MultiPvOutput whole = Whole();
  ASSERT_EQ(whole.completed.size(), static_cast<size_t>(kMultiPvDepth));
  std::set<int> completedBeforeStop;
  for (uint64_t limit = whole.nodesAt.at(7) + 600; limit < whole.nodesAt.at(kMultiPvDepth); limit += 1024)
    completedBeforeStop.insert(CheckStop(limit, &whole));
  EXPECT_EQ(completedBeforeStop, (std::set<int>{0, 1, 2}));
}

// With helpers the tree depends on timing: the same properties, without the reference.
TEST_F(MultiPvStop, WithHelperThreads) {
  const MultiPvOutput whole = Whole();
  for (int threads : {2, 4}) {
    ASSERT_EQ(engine.pool.SetThreads(threads), threads);
    for (uint64_t limit = whole.nodesAt.at(7) + 600; limit < whole.nodesAt.at(kMultiPvDepth); limit += 40000)
      CheckStop(limit, nullptr);
  }
}

// Two writers hammer one bucket with entries whose data is derived from their keys; a reader
// must never take one key's entry with another write's data.
TEST(ThreadedTable, TornEntriesAreNeverHits) {
  InitEngineTablesOnce();
  TranspositionTable table;
  table.Init(16, nullptr);
  const int age = 0;
  const uint64_t bucket = 12345;
  auto keyOf = [bucket](uint64_t n) { return bucket | (n << 40); };
  auto valueOf = [](uint64_t key) { return static_cast<int>((key >> 40) & 0x3FFF); };
  std::atomic<bool> done{false};
  std::atomic<int> writing{0};
  auto writer = [&](uint64_t first) {
    for (uint64_t i = 0; !done.load(std::memory_order_relaxed); ++i) {
      const uint64_t key = keyOf(first + (i % 8) * 2);
      table.Store(key, valueOf(key), static_cast<int>(i % 20), ExactBound, static_cast<Move>(valueOf(key)),
                  -valueOf(key), age);
      if (i == 0) writing.fetch_add(1);
    }
  };
  std::thread a(writer, 1), b(writer, 2);
  // On a busy machine the threads may start late: the reader waits for both, or it could
  // finish before anything was written.
  while (writing.load() < 2) std::this_thread::yield();
  long hits = 0, bad = 0;
  for (int i = 0; i < 2000000; ++i) {
    const uint64_t key = keyOf(1 + i % 16);
    _hashRec e;
    if (!table.Probe(key, e, age)) continue;
    ++hits;
    if (e.key != key || e.value != valueOf(key) || e.move != valueOf(key) || e.eval != -valueOf(key)) ++bad;
  }
  done = true;
  a.join();
  b.join();
  EXPECT_GT(hits, 0);
  EXPECT_EQ(bad, 0);
}

}  // namespace

namespace {

// A digest of a table's bytes, to tell whether anything in it changed.
template <class T>
uint64_t Digest(const T* data, size_t count) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  uint64_t h = 1469598103934665603ULL;
  for (size_t i = 0; i < sizeof(T) * count; ++i) h = (h ^ p[i]) * 1099511628211ULL;
  return h;
}

uint64_t WorkerDigest(const Worker& w) {
  return Digest(&w.History[0][0], 16 * 64) ^ 3 * Digest(&w.Killers[0][0], KillerPlies * 2) ^
         5 * Digest(&w.CounterMoves[0][0], 16 * 64) ^ 7 * Digest(w.eval.pawnTable, PawnTableSize) ^
         11 * Digest(w.eval.materialTable, MaterialTableSize) ^ 13 * Digest(w.eval.evalCache, EvalCacheSize) ^
         17 * Digest(&w.ContinuationHistory[0][0][0][0], 16 * 64 * 16 * 64);
}

}  // namespace

// A worker made for a tool, searching on a thread the pool did not start, has tables of its
// own: the main worker's statistics and caches stay exactly as its last search left them.
TEST(WorkerThreads, ToolWorkerLeavesOthersAlone) {
  InitEngineTablesOnce();
  TestEngine engine;
  SearchInProcess(engine, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 7, DefaultNodeLimit);
  const uint64_t before = WorkerDigest(engine.MainWorker());
  uint64_t toolNodes = 0;
  bool toolLearned = false;
  std::thread tool([&] {
    SearchShared shared;
    TranspositionTable table;
    table.Init(MinHashMegabytes, nullptr);
    Worker w(1, shared, table);
    ASSERT_TRUE(w.Allocate());
    ASSERT_EQ(SetPosition(w.pos, "2r3k1/pp3ppp/2n1b3/3p4/3P4/2NB1N2/PP3PPP/2R3K1 b - - 0 20"), "");
    w.ResetRootStackKeys();
    PvLine pv;
    w.AlphaBeta(true, -InfiniteScore, InfiniteScore, 6, 1, pv, false, 0, false);
    toolNodes = w.counters.nodes.load();
    for (int pc = 0; pc < 16 && !toolLearned; ++pc)
      for (int s = 0; s < 64; ++s) toolLearned = toolLearned || w.History[pc][s] != 0;
  });
  tool.join();
  EXPECT_GT(toolNodes, 1000u);
  EXPECT_TRUE(toolLearned) << "the tool's search learned in its own tables";
  EXPECT_EQ(WorkerDigest(engine.MainWorker()), before);
}
