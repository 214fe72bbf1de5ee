// Builds every start-up table before any test runs, as the program does at start-up, and
// gives the program's engine a small table (the tests that check it is left alone use it).
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "board/position.h"
#include "console/mainloop.h"
#include "search/hash.h"
#include "search/history.h"
#include "search/limits.h"
#include "search/root.h"
#include "test_support.h"

void InitEngineTablesOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  InitUnits();
  Engine& program = ProgramEngine();
  program.ResizeTable(16);
  program.MainWorker().ClearHistory();
}

int ScoreOf(const std::string& line) {
  std::smatch m;
  if (std::regex_search(line, m, std::regex(" score cp (-?\\d+)"))) return std::stoi(m[1]);
  if (std::regex_search(line, m, std::regex(" score mate (-?\\d+)"))) {
    const int n = std::stoi(m[1]);
    return n > 0 ? 100000 - n : -100000 - n;
  }
  return 0;
}

std::string SearchInProcess(TestEngine& engine, const char* fen, int depth, int64_t nodes) {
  engine.NewGame();
  engine.SetBoard(fen, true);
  SearchLimits& limits = engine.shared.limits;
  limits.depthLimit = depth;
  limits.nodeLimit = nodes;
  limits.timeLimit = limits.maxTime = limits.baseTime = NoTimeLimit;
  engine.TakeOutput();
  StartSearch(engine.MainWorker());
  return engine.TakeOutput();
}

namespace {
class EngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { InitEngineTablesOnce(); }
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);
}  // namespace
