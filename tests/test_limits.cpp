#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "core/platform.h"
#include "search/counters.h"
#include "search/input.h"
#include "search/limits.h"
#include "test_support.h"

namespace {

void SetNoLimits(SearchLimits& limits) {
  limits.timeLimit = limits.maxTime = limits.baseTime = NoTimeLimit;
  limits.nodeLimit = DefaultNodeLimit;
  limits.depthLimit = DefaultDepthLimit;
}

TEST(PrepareSearch, PollIntervalIsTheLowBitsOfTheNodeLimit) {
  TestEngine engine;
  Worker& w = engine.MainWorker();
  SearchLimits& limits = engine.shared.limits;
  struct Case {
    int64_t nodeLimit;
    int interval;
  };
  const Case cases[] = {{2147483647, 16383}, {20000, 3616}, {1000, 1000}, {16384, 0},
                        {49152, 0}, {16385, 1}};
  for (const Case& c : cases) {
    SetNoLimits(limits);
    limits.nodeLimit = c.nodeLimit;
    w.counters.nodes = 12345;
    engine.shared.stop = true;
    w.selDepth = 17;
    PrepareSearch(w);
    EXPECT_EQ(limits.pollInterval, c.interval) << c.nodeLimit;
    EXPECT_EQ(w.counters.pollCountdown, c.interval) << c.nodeLimit;
    EXPECT_EQ(w.counters.nodes, 0u);
    EXPECT_FALSE(engine.shared.stop);
    EXPECT_EQ(w.selDepth, 0);
  }
}

// A search against a clock checks at least every 1023 nodes, whatever the node limit says.
TEST(PrepareSearch, ClockSearchesCheckOftener) {
  TestEngine engine;
  SearchLimits& limits = engine.shared.limits;
  struct Case {
    int64_t nodeLimit;
    int32_t timeLimit;
    int interval;
  };
  const Case cases[] = {{2147483647, 895, 1023}, {20000, 60000, 1023}, {1000, 500, 1000},
                        {2147483647, 0, 1023}, {2147483647, -40, 1023}, {2147483647, NoTimeLimit, 16383}};
  for (const Case& c : cases) {
    SetNoLimits(limits);
    limits.nodeLimit = c.nodeLimit;
    limits.timeLimit = c.timeLimit;
    PrepareSearch(engine.MainWorker());
    EXPECT_EQ(limits.pollInterval, c.interval) << c.nodeLimit << " " << c.timeLimit;
  }
}

TEST(PrepareSearch, AgeStepsByFourAndWrapsOnThe64thSearch) {
  TestEngine engine;
  Worker& w = engine.MainWorker();
  SearchLimits& limits = engine.shared.limits;
  limits.hashAge = 100;
  limits.timeLimit = 5000;
  ResetLimitsForNewGame(limits);
  EXPECT_EQ(limits.timeLimit, 0);
  for (int search = 1; search <= 63; ++search) {
    PrepareSearch(w);
    ASSERT_EQ(limits.hashAge, 4 * search);
  }
  PrepareSearch(w);
  EXPECT_EQ(limits.hashAge, 0);
  PrepareSearch(w);
  EXPECT_EQ(limits.hashAge, 4);
}

// Lines for the input check of a test's own engine come through a real pipe and the engine's
// own line reader.
class PollInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    input_ = std::make_unique<LineInput>(fds_[0]);
    current = input_.get();
    engine.shared.input.source = {[] { return current->Waiting(); }, [](size_t n) { return current->Read(n); },
                                  [] { return current->Ended(); },
                                  [](const std::string& line) { current->Unread(line); }};
    SetNoLimits(limits);
    w.counters.nodes = 0;
    PrepareSearch(w);
  }
  void TearDown() override {
    ReturnHeldLines(engine.shared.input);
    CloseWriter();
    close(fds_[0]);
    current = nullptr;
  }
  // The input check of the engine's main worker, as its search makes it.
  void PollInput() { ::PollInput(w); }
  void Send(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CloseWriter() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }
  // The next line the input loop would get, or "" when none is waiting.
  std::string NextLine() {
    size_t n = current->Waiting();
    return n ? current->Read(n) : "";
  }

  TestEngine engine;
  Worker& w = engine.MainWorker();
  SearchLimits& limits = engine.shared.limits;
  SearchRequest& request = engine.shared.request;
  std::atomic<bool>& stopSearch = engine.shared.stop;
  SearchInput& input = engine.shared.input;
  static LineInput* current;
  int fds_[2] = {-1, -1};
  std::unique_ptr<LineInput> input_;
};
LineInput* PollInputTest::current = nullptr;

TEST_F(PollInputTest, LimitsStopTheSearch) {
  struct Case {
    const char* name;
    int32_t timeLimit;
    int64_t nodeLimit;
    uint64_t nodes;
    bool stops;
  };
  const Case cases[] = {
      {"negative time", -1, DefaultNodeLimit, 0, true},
      {"time reached", 0, DefaultNodeLimit, 0, true},
      {"time ahead", 60000, DefaultNodeLimit, 0, false},
      {"nodes reached", 60000, 20000, 20000, true},
      {"nodes beyond", 60000, 20000, 21696, true},
      {"nodes short", 60000, 20000, 19999, false},
  };
  for (const Case& c : cases) {
    limits.timeLimit = c.timeLimit;
    limits.nodeLimit = c.nodeLimit;
    PrepareSearch(w);
    w.counters.nodes = c.nodes;
    PollInput();
    EXPECT_EQ(stopSearch, c.stops) << c.name;
  }
}

TEST_F(PollInputTest, IsReadyIsAnsweredAndTheSearchGoesOn) {
  Send("isready\n");
  PollInput();
  EXPECT_EQ(engine.TakeOutput(), "readyok\n");
  EXPECT_FALSE(stopSearch);
}

TEST_F(PollInputTest, StopSetsTheFlagAndSettlesTheTime) {
  for (const char* line : {"stop\n", "STOP\r\n", "  Stop \n"}) {
    limits.timeLimit = 7000;
    limits.baseTime = 3000;
    PrepareSearch(w);
    Send(line);
    PollInput();
    EXPECT_TRUE(stopSearch) << line;
    EXPECT_EQ(limits.baseTime, 7000) << line;
    EXPECT_EQ(w.counters.pollCountdown, 0) << line;
  }
}

TEST_F(PollInputTest, OtherLinesAreKeptOneAtATime) {
  Send("position startpos\n\nucinewgame\nstop\n");
  PollInput();  // position
  PollInput();  // the empty line
  PollInput();  // ucinewgame
  EXPECT_FALSE(stopSearch);
  PollInput();
  EXPECT_TRUE(stopSearch);
  EXPECT_EQ(engine.TakeOutput(), "");
  EXPECT_EQ(input.heldLines.size(), 2u);
}

// Kept lines go back in front of the input once the search is over, in the order they came
// and ahead of what arrived after the "stop".
TEST_F(PollInputTest, KeptLinesComeBackInOrder) {
  Send("Position StartPos\nisready\nsetoption name Hash value 32\nstop\ngo depth 3\n");
  for (int i = 0; i < 6; ++i) PollInput();
  EXPECT_TRUE(stopSearch);
  EXPECT_EQ(engine.TakeOutput(), "readyok\n");
  ReturnHeldLines(input);
  EXPECT_EQ(input.heldLines.size(), 0u);
  EXPECT_EQ(NextLine(), "Position StartPos");
  EXPECT_EQ(NextLine(), "setoption name Hash value 32");
  EXPECT_EQ(NextLine(), "go depth 3");
  EXPECT_EQ(NextLine(), "");
}

// Behind a kept "go", "stop" and "ponderhit" belong to that search, unless the running one
// could never end without the "stop". A "go" ends a ponder search.
TEST_F(PollInputTest, WhatComesBehindAKeptGo) {
  struct Case {
    const char* name;
    int depthLimit;
    bool pondering;
    const char* input;
    int polls;
    bool stops;
    std::vector<std::string> after;  // the lines the input loop then gets
  };
  const Case cases[] = {
      {"limited: the stop waits", 12, false, "go depth 3\nstop\n", 3, false, {"go depth 3", "stop"}},
      {"unlimited: the stop is this search's", DefaultDepthLimit, false, "go depth 3\nstop\nfen\n", 3, true,
       {"go depth 3", "fen"}},
      {"ponder: the go stops it", DefaultDepthLimit, true, "position startpos\ngo\nponderhit\n", 3, true,
       {"position startpos", "go", "ponderhit"}},
      {"ponder: a ponderhit behind the go is the go's", 12, true, "go ponder\nponderhit\n", 3, true,
       {"go ponder", "ponderhit"}},
  };
  for (const Case& c : cases) {
    SetNoLimits(limits);
    limits.depthLimit = c.depthLimit;
    request.pondering = c.pondering;
    PrepareSearch(w);
    Send(c.input);
    for (int i = 0; i < c.polls; ++i) PollInput();
    EXPECT_EQ(stopSearch, c.stops) << c.name;
    EXPECT_TRUE(request.pondering == c.pondering && !request.ponderHit) << c.name;
    ReturnHeldLines(input);
    std::vector<std::string> got;
    for (std::string l = NextLine(); !l.empty(); l = NextLine()) got.push_back(l);
    EXPECT_EQ(got, c.after) << c.name;
  }
}

// When the input carries the commands, its end stops any search; the tools' own searches run on.
TEST_F(PollInputTest, EndOfInputStopsAnySearchWhenTheInputCarriesTheCommands) {
  CloseWriter();
  limits.depthLimit = 12;
  input.endStopsSearch = true;
  {
    const OwnSearchLimits own(input.endStopsSearch);
    PollInput();
    EXPECT_FALSE(stopSearch);
  }
  EXPECT_TRUE(input.endStopsSearch);
  PollInput();
  EXPECT_TRUE(stopSearch);
  EXPECT_TRUE(input.closed);
}

TEST_F(PollInputTest, NothingIsReadOnceTheSearchIsStopping) {
  // A front end sends these together; only "stop" belongs to the search.
  Send("stop\nposition startpos moves e2e4\ngo depth 3\n");
  PollInput();
  ASSERT_TRUE(stopSearch);
  // The unwinding search keeps calling the check; the lines must wait for the input loop.
  for (int i = 0; i < 5; ++i) PollInput();
  EXPECT_EQ(NextLine(), "position startpos moves e2e4");
  EXPECT_EQ(NextLine(), "go depth 3");
}

TEST_F(PollInputTest, AStopByTheClockLeavesWaitingLinesAlone) {
  Send("position startpos\n");
  // Set after SetUp has already called PrepareSearch: the poll reads the time limit directly, so
  // the change takes effect at once.
  limits.timeLimit = -1;
  PollInput();
  EXPECT_TRUE(stopSearch);
  EXPECT_EQ(NextLine(), "position startpos");
}

TEST_F(PollInputTest, EndOfInputStopsOnlyAnUnlimitedSearch) {
  Send("isready");  // a last line without its line end still counts
  CloseWriter();
  // Limited by depth: runs on to its limit.
  limits.depthLimit = 12;
  PollInput();
  EXPECT_EQ(engine.TakeOutput(), "readyok\n");
  PollInput();
  EXPECT_TRUE(input.closed);
  EXPECT_FALSE(stopSearch);
  for (int i = 0; i < 3; ++i) PollInput();
  EXPECT_FALSE(stopSearch);

  // Unlimited: stops as on "stop".
  SetNoLimits(limits);
  limits.baseTime = 1234;
  PrepareSearch(w);
  PollInput();
  EXPECT_TRUE(stopSearch);
  EXPECT_EQ(limits.baseTime, NoTimeLimit);
}

// In the child of a death test: an engine of its own reads `line` in its search's input check.
void CheckInputWithLine(const char* line) {
  int fds[2];
  if (pipe(fds) != 0) std::_Exit(3);
  if (write(fds[1], line, strlen(line)) < 0) std::_Exit(3);
  static LineInput* in = nullptr;
  in = new LineInput(fds[0]);
  TestEngine engine;
  engine.shared.input.source = {[] { return in->Waiting(); }, [](size_t n) { return in->Read(n); },
                                [] { return in->Ended(); }};
  SetNoLimits(engine.shared.limits);
  PrepareSearch(engine.MainWorker());
  PollInput(engine.MainWorker());
}

TEST(PollInputDeathTest, QuitEndsTheProgramAtOnce) {
  for (const char* line : {"quit\n", "q\n", "QUIT\n", " Q \r\n"}) {
    EXPECT_EXIT(
        {
          CheckInputWithLine(line);
          std::_Exit(5);  // not reached when the check ends the program
        },
        ::testing::ExitedWithCode(0), "")
        << line;
  }
}

}  // namespace
