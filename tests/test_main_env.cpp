// Builds every start-up table before any test runs, as the program does at start-up, with a
// small transposition table so the searches of the tests have one.
#include <gtest/gtest.h>

#include "board/position.h"
#include "console/mainloop.h"
#include "search/hash.h"
#include "search/history.h"
#include "search/limits.h"
#include "search/main_worker.h"
#include "search/root.h"
#include "test_support.h"

void InitEngineTablesOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  InitUnits();
  InitHash(16);
  ClearHistory();
}

std::string SearchInProcess(const char* fen, int depth, int64_t nodes) {
  NewGame();
  SetBoard(pos, fen, true);
  limits.depthLimit = depth;
  limits.nodeLimit = nodes;
  limits.timeLimit = limits.maxTime = limits.baseTime = NoTimeLimit;
  CaptureOutput out;
  StartSearch();
  return out.Text();
}

namespace {
class EngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { InitEngineTablesOnce(); }
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);
}  // namespace
