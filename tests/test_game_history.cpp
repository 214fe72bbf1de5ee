#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/queries.h"
#include "console/game_history.h"
#include "test_support.h"

namespace {

// Everything the position record holds that a take-back must give back.
struct Snapshot {
  std::string fen;
  uint64_t key, pawnKey, materialKey;
  Bitboard checkers;
  int psqMg, psqEg, npmWhite, npmBlack, pliesFromNull, gamePly, captured;
  // The defaulted comparison covers every member, so a field added above joins all the take-back
  // checks.
  bool operator==(const Snapshot&) const = default;
};

// Each test's own engine: the moves its game records, and the keys of the positions they were
// played from, which its search is told.
class GameHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override { InitEngineTablesOnce(); }
  Snapshot Take() const {
    return {PositionToFen(pos), pos.key,        pos.pawnKey,       pos.materialKey,
            pos.checkers,    pos.psqMg,      pos.psqEg,         pos.nonPawnMaterial[White],
            pos.nonPawnMaterial[Black],      pos.pliesFromNull, pos.gamePly,
            pos.captured};
  }
  Move LastMove() const { return engine.history.entries.back().move; }
  bool PlayMoveText(const std::string& text) { return engine.PlayMoveText(text); }
  void TakeBack() { engine.TakeBack(); }

  TestEngine engine;
  const Position& pos = engine.Pos();
  const std::vector<uint64_t>& reportedKeys = engine.gameKeys;
};

TEST_F(GameHistoryTest, AcceptedAndRefusedTexts) {
  struct Case {
    const char* fen;
    const char* text;
    const char* played;  // coordinate text of the move played, nullptr when refused
  };
  const char* castling = "r3k2r/pppq1ppp/2n2n2/2bpp3/2BPP3/2N2N2/PPPQ1PPP/R3K2R w KQkq - 0 1";
  const char* promotion = "k7/4P3/8/8/8/8/8/4K3 w - - 0 1";
  const char* check = "8/8/8/6k1/8/8/8/4K1N1 w - - 0 1";
  const char* mate = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";
  const char* stalemate = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
  const Case cases[] = {
      {StartFen, "e2e4", "e2e4"},
      {StartFen, "E2E4", "e2e4"},
      {StartFen, "e4", "e2e4"},
      {StartFen, "Nf3", "g1f3"},
      {StartFen, "nf3", "g1f3"},
      {StartFen, "e2e5", nullptr},
      {StartFen, "Pe4", nullptr},
      {StartFen, "e5", nullptr},
      {StartFen, "", nullptr},
      {StartFen, "e2e4 e7e5", nullptr},
      {StartFen, "e2-e4", nullptr},
      {castling, "e1g1", "e1g1"},
      {castling, "O-O", "e1g1"},
      {castling, "o-o", "e1g1"},
      {castling, "O-O-O", "e1c1"},
      {castling, "0-0", nullptr},
      {promotion, "e7e8Q", "e7e8Q"},
      {promotion, "e7e8q", "e7e8Q"},
      {promotion, "e8=Q+", "e7e8Q"},
      {promotion, "e7e8N", "e7e8N"},
      {promotion, "e7e8", nullptr},
      {check, "Nf3+", "g1f3"},
      {check, "g1f3", "g1f3"},
      {check, "Nf3", nullptr},
      {mate, "e2e4", nullptr},
      {mate, "Kf2", nullptr},
      {stalemate, "h8g8", nullptr},
      {stalemate, "Kg8", nullptr},
  };
  for (const Case& c : cases) {
    engine.SetBoard(c.fen, false);
    const Snapshot before = Take();
    const bool ok = PlayMoveText(c.text);
    const std::string name = std::string(c.fen) + " / \"" + c.text + "\"";
    if (!c.played) {
      EXPECT_FALSE(ok) << name;
      EXPECT_EQ(engine.history.count(), 0) << name;
      EXPECT_TRUE(Take() == before) << name;
      continue;
    }
    ASSERT_TRUE(ok) << name;
    ASSERT_EQ(engine.history.count(), 1) << name;
    EXPECT_EQ(MoveToText(pos, LastMove(), false), c.played) << name;
    EXPECT_EQ(pos.gamePly, before.gamePly + 1) << name;
  }
}

TEST_F(GameHistoryTest, CaseInsensitiveMatchTakesTheLaterMove) {
  // A pawn and a bishop can both take on c3; "BXC3" matches both once case is ignored.
  const char* fen = "4k3/8/8/8/8/2n5/1P1B4/4K3 w - - 0 1";
  engine.SetBoard(fen, false);
  MoveList list;
  const int n = GenerateLegal(pos, 0, list);
  int later = -1;
  for (int i = 0; i < n; ++i) {
    const std::string text = MoveToText(pos, list[i].move, false);
    if (text == "b2c3" || text == "d2c3") later = i;
  }
  ASSERT_GE(later, 0);
  ASSERT_TRUE(PlayMoveText("BXC3"));
  EXPECT_EQ(LastMove(), list[later].move);
  // The exact pass still tells them apart.
  for (const char* text : {"bxc3", "Bxc3"}) {
    engine.SetBoard(fen, false);
    ASSERT_TRUE(PlayMoveText(text)) << text;
    EXPECT_EQ(MoveToText(pos, LastMove(), false), text[0] == 'b' ? "b2c3" : "d2c3") << text;
  }
}

TEST_F(GameHistoryTest, TakeBackRestoresTheStartAndReportsRootKeys) {
  const Snapshot start = Take();
  ASSERT_TRUE(PlayMoveText("e2e4"));
  EXPECT_EQ(reportedKeys, std::vector<uint64_t>{start.key});
  const Snapshot afterE4 = Take();
  // Reported for the repetition test: no Black pawn can take on e3, so the square is left out.
  const uint64_t afterE4Repetition = RepetitionKey(pos);
  EXPECT_NE(afterE4Repetition, afterE4.key);
  ASSERT_TRUE(PlayMoveText("e7e5"));
  EXPECT_EQ(reportedKeys, (std::vector<uint64_t>{start.key, afterE4Repetition}));
  EXPECT_EQ(engine.history.count(), 2);
  EXPECT_FALSE(PlayMoveText("e2e4"));  // refused: nothing reported
  EXPECT_EQ(reportedKeys.size(), 2u);

  TakeBack();
  EXPECT_TRUE(Take() == afterE4);
  EXPECT_EQ(reportedKeys, std::vector<uint64_t>{start.key});
  TakeBack();
  EXPECT_TRUE(Take() == start);
  EXPECT_TRUE(reportedKeys.empty());
  EXPECT_EQ(engine.history.count(), 0);
}

TEST_F(GameHistoryTest, SettingAPositionEmptiesTheHistory) {
  ASSERT_TRUE(PlayMoveText("d4"));
  ASSERT_TRUE(PlayMoveText("d5"));
  ASSERT_EQ(engine.history.count(), 2);
  engine.SetBoard("4k3/8/8/8/8/8/8/4K3 w - - 0 1", false);
  EXPECT_EQ(engine.history.count(), 0);
  ASSERT_TRUE(PlayMoveText("Kd2"));
  ASSERT_TRUE(engine.SetBoard(StartFen, false));
  EXPECT_EQ(engine.history.count(), 0);
  EXPECT_TRUE(reportedKeys.empty());
}

TEST_F(GameHistoryTest, GameMovesLeaveTheSearchPlyAlone) {
  Worker& w = engine.MainWorker();
  w.searchPly = 0;
  w.selDepth = 0;
  ASSERT_TRUE(PlayMoveText("e4"));
  ASSERT_TRUE(PlayMoveText("e5"));
  TakeBack();
  EXPECT_EQ(w.searchPly, 0);
  EXPECT_EQ(w.selDepth, 0);
}

// Knights out and back for both sides, with the a, b, d, e, g and h pawns stepping forward
// now and then so the positions do not just repeat.
TEST_F(GameHistoryTest, ThreeThousandPliesInAndAllTheWayBack) {
  const char* shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  const char* pawns[12] = {"a2a4", "a7a5", "b2b3", "b7b6", "d2d3", "d7d6",
                           "e2e4", "e7e5", "g2g3", "g7g6", "h2h4", "h7h5"};
  std::vector<std::string> texts;
  int nextPawn = 0;
  for (int cycle = 0; texts.size() < 3000; ++cycle) {
    if (cycle % 60 == 0 && nextPawn < 12) {
      texts.push_back(pawns[nextPawn++]);
      texts.push_back(pawns[nextPawn++]);
    }
    for (const char* t : shuffle) texts.push_back(t);
  }
  texts.resize(3000);

  std::vector<Snapshot> seen;
  seen.reserve(3001);
  seen.push_back(Take());
  for (size_t i = 0; i < texts.size(); ++i) {
    ASSERT_TRUE(PlayMoveText(texts[i])) << "ply " << i + 1 << " " << texts[i];
    seen.push_back(Take());
  }
  ASSERT_EQ(engine.history.count(), 3000);
  EXPECT_EQ(pos.gamePly, seen[0].gamePly + 3000);
  for (int i = 2999; i >= 0; --i) {
    TakeBack();
    ASSERT_TRUE(Take() == seen[i]) << "after taking back to ply " << i;
  }
  EXPECT_EQ(engine.history.count(), 0);
}

}  // namespace

namespace {

// A FEN's move number starts at 1 and grows after each Black move; one read keeps its number,
// one read without a number (or with 0, which no reader takes) counts from 1.
TEST_F(GameHistoryTest, WrittenMoveNumbersFollowTheGame) {
  struct Case {
    const char* fen;
    std::vector<const char*> moves;
    const char* written;  // the last two fields of the FEN written after the moves
  } const cases[] = {
      {StartFen, {}, "0 1"},
      {StartFen, {"e4"}, "0 1"},
      {StartFen, {"e4", "e5"}, "0 2"},
      {StartFen, {"e4", "e5", "Nf3"}, "1 2"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 12 40", {"Kd2"}, "13 40"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 12 40", {"Kd2", "Kd7"}, "14 41"},
      {"4k3/8/8/8/8/8/8/4K3 b - - 12 40", {"Kd7"}, "13 41"},
      {"4k3/8/8/8/8/8/8/4K3 w -", {}, "0 1"},
      {"4k3/8/8/8/8/8/8/4K3 w -", {"Kd2", "Kd7"}, "2 2"},
      {"4k3/8/8/8/8/8/8/4K3 b -", {}, "0 1"},
      {"4k3/8/8/8/8/8/8/4K3 b -", {"Kd7"}, "1 2"},
      {"4k3/8/8/8/8/8/8/4K3 b - - 3 0", {"Kd7", "Kd2"}, "5 2"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 3 0", {}, "3 1"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(engine.SetBoard(c.fen, false)) << c.fen;
    for (const char* m : c.moves) ASSERT_TRUE(PlayMoveText(m)) << c.fen << " " << m;
    const std::string fen = PositionToFen(pos);
    EXPECT_EQ(fen.substr(fen.size() - std::string(c.written).size() - 1), " " + std::string(c.written))
        << c.fen << " after " << c.moves.size() << " moves";
    // Taking back counts down again, and the FEN written reads back to the same text.
    for (size_t i = 0; i < c.moves.size(); ++i) TakeBack();
    const std::string before = PositionToFen(pos);
    ASSERT_TRUE(engine.SetBoard(fen, false));
    EXPECT_EQ(PositionToFen(pos), fen);
    ASSERT_TRUE(engine.SetBoard(before, false));
    EXPECT_EQ(PositionToFen(pos), before);
  }
}

}  // namespace
