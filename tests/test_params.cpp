// The search's parameter sets: the tuner's file names the numbers the code has, the network's
// set steers the network's search only, and setoption clamps into the ranges.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/text.h"
#include "eval/nnue.h"
#include "search/limits.h"
#include "search/params.h"
#include "search/root.h"
#include "search/threads.h"
#include "search/worker.h"
#include "test_support.h"

namespace {

const char* const kFens[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 8",
    "6k1/5pp1/p6p/1p1r4/8/P5P1/1P3P1P/2R3K1 w - - 0 30",
};

// A value of the range other than the network set's.
int OtherValue(const TunableParam& t) { return t.network == t.max ? t.min : t.max; }

// Each test's own engine, whose network set the setoption lines tune.
class SearchParamSets : public ::testing::Test {
 protected:
  void SetUp() override { InitEngineTablesOnce(); }
  void NetworkOn() { SetNetwork(true); }
  void NetworkOff() { SetNetwork(false); }
  void SetNetwork(bool on) {
    engine.Execute(std::string("setoption name EvalNetwork value ") + (on ? "true" : "false"));
    ASSERT_EQ(engine.TakeOutput(), "");
    ASSERT_EQ(engine.MainWorker().eval.useNetwork, on);
  }
  uint64_t NodesAt(const char* fen, int depth) {
    SearchInProcess(engine, fen, depth, DefaultNodeLimit);
    return engine.pool.Nodes();
  }
  void SetOption(const std::string& name, int64_t value) {
    engine.Execute("setoption name " + name + " value " + std::to_string(value));
  }
  TestEngine engine;
};

TEST_F(SearchParamSets, TunerFileNamesTheCodesNumbers) {
  std::ifstream in(std::string(TUVRIK_SOURCE_DIR) + "/tune/params.txt");
  ASSERT_TRUE(in) << "tune/params.txt";
  std::set<std::string> named;
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string name;
    int start, min, max;
    if (!(words >> name)) continue;
    ASSERT_TRUE(words >> start >> min >> max) << line;
    named.insert(name);
    const TunableParam* found = nullptr;
    for (const TunableParam& t : TunableParams())
      if (name == t.name) found = &t;
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(engine.networkParams.*found->field, start) << name;
    EXPECT_EQ(found->network, start) << name;
    EXPECT_EQ(SpecifiedParams().*found->field, found->specified) << name;
    EXPECT_EQ(found->min, min) << name;
    EXPECT_EQ(found->max, max) << name;
    // Accepted by its name in any case.
    SetOption(ToLower(name), OtherValue(*found));
    EXPECT_EQ(engine.networkParams.*found->field, OtherValue(*found)) << name;
  }
  for (const TunableParam& t : TunableParams()) EXPECT_EQ(named.count(t.name), 1u) << t.name << " not in the file";
}

TEST_F(SearchParamSets, NetworkNumbersLeaveTheSpecifiedSearchAlone) {
  // The network is the default; off, the search is the specified one.
  ASSERT_TRUE(engine.MainWorker().eval.useNetwork);
  NetworkOff();
  std::vector<uint64_t> before;
  for (const char* fen : kFens) before.push_back(NodesAt(fen, 8));
  for (const TunableParam& t : TunableParams()) SetOption(t.name, OtherValue(t));
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(NodesAt(kFens[i], 8), before[i]) << kFens[i];
}

TEST_F(SearchParamSets, NetworkNumbersSteerTheNetworkSearch) {
  NetworkOn();
  const char* fen = kFens[0];
  // The re-search after a reduced fail high and the double extension are rare at depth 8:
  // those changes are searched deeper.
  const struct {
    const char* name;
    int value, depth;
  } changes[] = {{"AspirationWindow", 8, 8},  {"RazorMargin", 150, 8},        {"ReverseFutilityMargin", 50, 8},
                 {"LmrBase", 1200, 8},         {"QuiescenceFutilityMargin", 50, 8}, {"HistoryBonusScale", 12, 8},
                 {"SingularDepth", 4, 8},      {"IirDepth", 10, 8},                 {"DeeperMargin", 20, 12},
                 {"DoubleMargin", 0, 12}};
  for (const auto& c : changes) {
    const TunableParam* t = nullptr;
    for (const TunableParam& p : TunableParams())
      if (std::string(p.name) == c.name) t = &p;
    ASSERT_NE(t, nullptr) << c.name;
    const uint64_t base = NodesAt(fen, c.depth);
    SetOption(c.name, c.value);
    EXPECT_NE(NodesAt(fen, c.depth), base) << c.name;
    SetOption(c.name, t->network);
    EXPECT_EQ(NodesAt(fen, c.depth), base) << c.name << " set back";
  }
}

TEST_F(SearchParamSets, SetoptionClampsIntoTheRange) {
  const struct {
    const char* line;
    int razorMargin;
  } cases[] = {
      {"setoption name RazorMargin value 400", 400},
      {"setoption name RazorMargin value 100000", 700},
      {"setoption name RAZORMARGIN value -5", 150},
      {"setoption name RazorMargin value 99999999999999999999", 700},
      {"setoption name RazorMargin value 400", 400},
      {"setoption name RazorMargin value wide", 400},  // not a number: unchanged
      {"setoption name RazorMargin", 400},
  };
  for (const auto& c : cases) {
    engine.Execute(c.line);
    EXPECT_EQ(engine.TakeOutput(), "") << c.line;
    EXPECT_EQ(engine.networkParams.RazorMargin, c.razorMargin) << c.line;
    EXPECT_EQ(SpecifiedParams().RazorMargin, 380) << c.line;
  }
}

// Statistics only the network search keeps: the specified search neither writes them nor,
// when they hold something, reads them.
TEST_F(SearchParamSets, OnlyTheNetworkSearchKeepsItsOwnStatistics) {
  const struct {
    const char* name;
    std::function<void(Worker&, bool)> fill;  // scattered values, or zeros
    std::function<int(const Worker&)> entriesSet;
  } tables[] = {
      {"CaptureHistory",
       [](Worker& w, bool scattered) {
         int i = 0;
         for (auto& piece : w.CaptureHistory)
           for (auto& square : piece)
             for (int32_t& e : square) e = scattered ? (i++ * 7919) % 32768 - 16384 : 0;
       },
       [](const Worker& w) {
         int set = 0;
         for (const auto& piece : w.CaptureHistory)
           for (const auto& square : piece)
             for (int32_t e : square) set += e != 0;
         return set;
       }},
  };
  for (const auto& t : tables) {
    // A search from a new game, the table filled or left empty.
    const auto nodesWith = [&](bool scattered) {
      engine.NewGame();
      engine.SetBoard(kFens[1], true);
      t.fill(engine.MainWorker(), scattered);
      SearchLimits& limits = engine.shared.limits;
      limits.depthLimit = 9;
      limits.nodeLimit = DefaultNodeLimit;
      limits.timeLimit = limits.maxTime = limits.baseTime = NoTimeLimit;
      StartSearch(engine.MainWorker());
      engine.TakeOutput();
      return engine.pool.Nodes();
    };
    NetworkOff();
    const uint64_t hand = nodesWith(false);
    EXPECT_EQ(t.entriesSet(engine.MainWorker()), 0) << t.name;
    EXPECT_EQ(nodesWith(true), hand) << t.name;
    NetworkOn();
    const uint64_t network = nodesWith(false);
    EXPECT_GT(t.entriesSet(engine.MainWorker()), 0) << t.name;
    EXPECT_NE(nodesWith(true), network) << t.name;
  }
}

class SearchParamThreads : public SearchParamSets {};

// The helpers search with the set the main thread was handed.
TEST_F(SearchParamThreads, HelpersTakeTheSetInForce) {
  NetworkOn();
  ASSERT_EQ(engine.pool.SetThreads(3), 3);
  SetOption("LmrBase", 900);
  SearchInProcess(engine, kFens[1], 6, DefaultNodeLimit);
  static std::atomic<int> wrong;
  static const SearchParams* handed;
  wrong = 0;
  handed = &engine.networkParams;
  engine.pool.ForEachWorker([](Worker& w) {
    if (w.params != handed) ++wrong;
  });
  EXPECT_EQ(wrong, 0);
}

}  // namespace
