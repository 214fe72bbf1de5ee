// Builds every start-up table before any test runs, as the program does at start-up.
#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/zobrist.h"
#include "eval/psqt.h"
#include "test_support.h"

void InitEngineTablesOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  InitBoardTables();
  LoadZobristKeys();
  InitPieceSquareTable();
}

namespace {
class EngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { InitEngineTablesOnce(); }
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);
}  // namespace
