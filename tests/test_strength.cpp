#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "search/strength.h"
#include "transcript.h"

namespace {

TEST(Strength, NodesDoubleEveryNinetyElo) {
  EXPECT_EQ(StrengthNodes(MinStrengthElo), 120);
  EXPECT_EQ(StrengthNodes(1440), 240);
  EXPECT_EQ(StrengthNodes(2250), 122880);
  for (int elo = MinStrengthElo; elo < MaxStrengthElo; elo += 50)
    EXPECT_LT(StrengthNodes(elo), StrengthNodes(elo + 50)) << elo;
  EXPECT_EQ(StrengthNodes(100), StrengthNodes(MinStrengthElo));  // out of range: clamped
}

// The last "info" line's node count.
long long FinalNodes(const std::string& out) {
  long long nodes = -1;
  static const std::regex kNodes(" nodes ([0-9]+)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), kNodes); it != std::sregex_iterator(); ++it)
    nodes = std::stoll((*it)[1]);
  return nodes;
}

TEST(StrengthTranscript, LevelsLimitTheSearchAndGoBack) {
  // Each part is sent once the search before it has answered: a "quit" read during a search
  // would end the program before its bestmove.
  EngineProcess engine;
  ASSERT_TRUE(engine.Write("level\nlevel 1400\nlevel 9000\nlevel x\n"
                           "position startpos moves e2e4\ngo depth 30\n"));
  ASSERT_TRUE(WaitForCount(engine, "bestmove ", 1, 20000)) << engine.Output();
  ASSERT_TRUE(engine.Write("level off\nsetoption name UCI_LimitStrength value true\n"
                           "setoption name UCI_Elo value 1350\nsetoption name UCI_Elo value 1349\nlevel\n"
                           "go movetime 60000\n"));
  ASSERT_TRUE(WaitForCount(engine, "bestmove ", 2, 20000)) << engine.Output();
  ASSERT_TRUE(engine.Write("setoption name UCI_LimitStrength value false\nlevel\nquit\n"));
  // Braced initialisers run in order: the output is read after the program has ended.
  const TranscriptResult r{engine.WaitForExit(10000), engine.Output(), engine.Errors()};
  EXPECT_EQ(r.exitCode, 0);
  const std::string usage = "Usage: level <Elo from 1350 to 2850> or level off\n";
  EXPECT_EQ(r.output.substr(0, 200).find("Level: full strength\nLevel: about 1400 Elo\n" + usage + usage), 0u)
      << r.output;
  // A quarter more at most than the level's nodes; the first search then the second. The
  // limit is looked at in the full-width search, so a few quiescence nodes may follow it.
  constexpr int64_t kQuiescenceSlack = 16;
  const size_t second = r.output.find("Level: full strength\nLevel: about 1350 Elo\n");
  ASSERT_NE(second, std::string::npos) << r.output;
  const std::string first = r.output.substr(0, second), rest = r.output.substr(second);
  EXPECT_GT(FinalNodes(first), 0);
  EXPECT_LE(FinalNodes(first), StrengthNodes(1400) * 5 / 4 + kQuiescenceSlack) << first;
  EXPECT_LE(FinalNodes(rest), StrengthNodes(1350) * 5 / 4 + kQuiescenceSlack) << rest;
  EXPECT_TRUE(std::regex_search(first, std::regex("\nbestmove [a-h][1-8][a-h][1-8]\n"))) << first;
  EXPECT_TRUE(std::regex_search(rest, std::regex("\nbestmove [a-h][1-8][a-h][1-8]\nLevel: full strength\n$")))
      << rest;
}

}  // namespace
