#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "search/hash.h"
#include "search/limits.h"
#include "search/score.h"
#include "test_support.h"

namespace {

// Keys that share bucket `b` of a 16 MB table and differ above the bucket bits.
_hash KeyIn(uint64_t bucket, uint64_t n) { return bucket | ((n + 1) << 40); }

// Each test's own table, written and read at the search age `age`.
class HashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHashAllocationLimit(0);
    table.Init(16, nullptr);
  }
  void TearDown() override { SetHashAllocationLimit(0); }
  void Store(_hash key, int value, int depth, int bound, Move move, int eval) {
    table.Store(key, value, depth, bound, move, eval, age);
  }
  bool Probe(_hash key, _hashRec& found) { return table.Probe(key, found, age); }
  int Full() const { return table.HashFull(age); }
  _hashRec Slot(uint64_t bucket, int i) const { return ReadSlot(table.Slots()[bucket * 4 + i]); }
  bool Hit(_hash key) {
    _hashRec e;
    return Probe(key, e);
  }

  TranspositionTable table;
  int age = 4;
};

TEST_F(HashTest, SixteenMegabytesLayout) {
  EXPECT_EQ(table.Megabytes(), 16);
  EXPECT_EQ(table.Mask(), 262143u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(table.Slots()) % 64, 0u);
  EXPECT_EQ(ReadSlot(table.Slots()[1048575]).key, 0u);  // last entry is there and empty
  EXPECT_EQ(Full(), 0);
}

TEST_F(HashTest, EmptyTableIsNotFullInAnyAge) {
  for (int age : {0, 4, 252}) {
    age = age;
    EXPECT_EQ(Full(), 0) << "age " << age;
  }
}

TEST_F(HashTest, HashFullCountsEntriesOfTheCurrentSearch) {
  // Entries 0..999 are the first 250 buckets.
  for (uint64_t b = 0; b < 10; ++b) Store(KeyIn(b, 0), 5, 3, LowerBound, 0, 0);
  Store(KeyIn(300, 0), 5, 3, LowerBound, 0, 0);  // beyond the sample
  EXPECT_EQ(Full(), 10);
  age = 8;
  EXPECT_EQ(Full(), 0);
  // A probe hit takes the entry into the current search without touching its bound.
  ASSERT_TRUE(Hit(KeyIn(3, 0)));
  EXPECT_EQ(Full(), 1);
  EXPECT_EQ(Slot(3, 0).typ, 8 | LowerBound);
  // Age 0 comes round every 64th search: old entries of age 0 count, empty ones never.
  age = 0;
  Store(KeyIn(4, 1), 5, 3, UpperBound, 0, 0);
  EXPECT_EQ(Full(), 1);
}

TEST_F(HashTest, ProbeFindsTheFullKeyOnly) {
  const _hash key = KeyIn(77, 2);
  EXPECT_FALSE(Hit(key));
  Store(key, 123, 9, ExactBound, MakeMoveWord(E2, E4), -45);
  _hashRec e;
  ASSERT_TRUE(Probe(key, e));
  EXPECT_EQ(Slot(77, 0).key, key);
  EXPECT_EQ(e.key, key);
  EXPECT_EQ(e.value, 123);
  EXPECT_EQ(e.depth, 9);
  EXPECT_EQ(e.typ & BoundMask, ExactBound);
  EXPECT_EQ(e.eval, -45);
  EXPECT_EQ(e.move, MakeMoveWord(E2, E4));
  EXPECT_FALSE(Hit(KeyIn(77, 3)));  // same bucket, other key
}

TEST_F(HashTest, CaptureMoveReadsBackUnsigned) {
  const Move exd5 = MakeMoveWord(E4, D5, 0, true);
  ASSERT_EQ(exd5, 0x88DC);
  Store(KeyIn(5, 0), 0, 1, LowerBound, exd5, 0);
  _hashRec e;
  ASSERT_TRUE(Probe(KeyIn(5, 0), e));
  const Move back = e.move;
  EXPECT_EQ(back, exd5);
}

// The same position already stored at depth 10 as a lower bound with move A and value 50.
TEST_F(HashTest, SamePositionOverwriteRules) {
  const Move a = MakeMoveWord(G1, F3), b = MakeMoveWord(B1, C3);
  struct Case {
    int depth, bound;
    Move move;
    bool overwrites;  // value, depth, typ and eval
    Move moveAfter;
  };
  const Case cases[] = {
      {6, UpperBound, b, false, b},   // much shallower: only the move is taken
      {6, UpperBound, 0, false, a},   // ... and a store without a move keeps the old one
      {7, UpperBound, b, true, b},    // within 4 plies: overwrites
      {2, ExactBound, b, true, b},    // exact always overwrites
      {12, LowerBound, 0, true, a},   // deeper, no move: keeps the move
  };
  const _hash key = KeyIn(9, 0);
  for (const Case& c : cases) {
    table.Init(16, nullptr);
    age = 4;
    Store(key, 50, 10, LowerBound, a, 11);
    age = 8;
    Store(key, -70, c.depth, c.bound, c.move, 22);
    const _hashRec e = Slot(9, 0);
    const std::string name = "depth " + std::to_string(c.depth) + " bound " + std::to_string(c.bound);
    EXPECT_EQ(e.key, key) << name;
    EXPECT_EQ(e.move, c.moveAfter) << name;
    EXPECT_EQ(e.value, c.overwrites ? -70 : 50) << name;
    EXPECT_EQ(e.depth, c.overwrites ? c.depth : 10) << name;
    EXPECT_EQ(e.typ, c.overwrites ? (8 | c.bound) : (4 | LowerBound)) << name;
    EXPECT_EQ(e.eval, c.overwrites ? 22 : 11) << name;
    EXPECT_EQ(Slot(9, 1).key, 0u) << name;  // never a second entry for the same key
  }
}

TEST_F(HashTest, NewPositionAlwaysTakesTheNewMove) {
  // Into an empty slot and over another position's entry, move 0 is written as well.
  Store(KeyIn(1, 0), 0, 3, LowerBound, 0, 0);
  EXPECT_EQ(Slot(1, 0).move, 0);
  for (int i = 0; i < 4; ++i) Store(KeyIn(2, i), 0, 3, LowerBound, MakeMoveWord(A2, A3), 0);
  Store(KeyIn(2, 9), 0, 1, LowerBound, 0, 0);
  EXPECT_EQ(Slot(2, 0).key, KeyIn(2, 9));
  EXPECT_EQ(Slot(2, 0).move, 0);
}

TEST_F(HashTest, ReplacementPicksTheLowestScore) {
  struct Case {
    const char* name;
    int depth[4];
    int age[4];
    int currentAge;
    int replaced;
  };
  const Case cases[] = {
      {"shallowest", {9, 5, 7, 8}, {4, 4, 4, 4}, 4, 1},
      {"tie goes to the lower slot", {9, 3, 7, 3}, {4, 4, 4, 4}, 4, 1},
      {"all equal: slot 0", {6, 6, 6, 6}, {4, 4, 4, 4}, 4, 0},
      // Two generations away costs 16 plies of depth: 20 - 16 = 4 < 5.
      {"old beats shallow", {5, 6, 20, 7}, {4, 4, 12, 4}, 4, 2},
      // Generation 63 seen from generation 0 is 63 generations away, with no wrap-around.
      {"no wrap-around", {5, 100, 6, 7}, {0, 252, 0, 0}, 0, 1},
  };
  for (const Case& c : cases) {
    table.Init(16, nullptr);
    for (int i = 0; i < 4; ++i) {
      age = c.age[i];
      Store(KeyIn(40, i), 0, c.depth[i], LowerBound, 0, 0);
    }
    age = c.currentAge;
    Store(KeyIn(40, 9), 1, 1, ExactBound, 0, 0);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(Slot(40, i).key, i == c.replaced ? KeyIn(40, 9) : KeyIn(40, i))
          << c.name << " slot " << i;
  }
}

TEST_F(HashTest, NarrowFieldsAreClampedNotWrapped) {
  Store(KeyIn(6, 0), 40000, 130, LowerBound, 0, -40000);
  EXPECT_EQ(Slot(6, 0).depth, 127);
  EXPECT_EQ(Slot(6, 0).value, 32767);
  EXPECT_EQ(Slot(6, 0).eval, -32768);
  Store(KeyIn(7, 0), NoScore, -200, UpperBound, 0, NoScore);
  EXPECT_EQ(Slot(7, 0).depth, -128);
  EXPECT_EQ(Slot(7, 0).value, NoScore);
  EXPECT_EQ(Slot(7, 0).eval, NoScore);
}

TEST(HashValues, MateScoresAreRelativeToTheStoringNode) {
  struct Case {
    int value, ply, stored;
  };
  const Case cases[] = {
      {32690, 6, 32696}, {-32690, 6, -32696}, {MateThreshold, 3, MateThreshold + 3},
      {-MateThreshold, 3, -MateThreshold - 3}, {MateThreshold - 1, 9, MateThreshold - 1},
      {0, 50, 0}, {-1500, 7, -1500},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ValueToHash(c.value, c.ply), c.stored) << c.value << " at ply " << c.ply;
    EXPECT_EQ(ValueFromHash(c.stored, c.ply), c.value) << c.value << " at ply " << c.ply;
  }
  // Found at another ply, the mate keeps its distance from the finding node.
  EXPECT_EQ(ValueFromHash(ValueToHash(32690, 6), 2), 32694);
  EXPECT_EQ(ValueFromHash(ValueToHash(-32690, 6), 2), -32694);
}

TEST_F(HashTest, SameSizeIsClearedInPlace) {
  table.Init(64, nullptr);
  HashSlot* before = table.Slots();
  for (uint64_t b = 0; b < 1000; ++b) Store(KeyIn(b * 997, 0), 1, 1, ExactBound, 1, 1);
  table.Slots()[64 * 65536 - 1].keyWord = 42;  // the last entry too
  Output report;
  table.Init(64, &report);
  EXPECT_EQ(report.Text(), "");
  EXPECT_EQ(table.Slots(), before);
  for (uint64_t b = 0; b < 1000; ++b) EXPECT_FALSE(Hit(KeyIn(b * 997, 0)));
  EXPECT_EQ(table.Slots()[64 * 65536 - 1].keyWord, 0u);
  EXPECT_EQ(table.Megabytes(), 64);
}

TEST_F(HashTest, ResizeGivesAnEmptyTableOfTheNewSize) {
  Store(KeyIn(3, 0), 1, 1, ExactBound, 1, 1);
  table.Init(32, nullptr);
  EXPECT_EQ(table.Megabytes(), 32);
  EXPECT_EQ(table.Mask(), 32u * 16384 - 1);
  EXPECT_FALSE(Hit(KeyIn(3, 0)));
  EXPECT_EQ(Full(), 0);
  table.Release();
  EXPECT_EQ(table.Megabytes(), 0);
  EXPECT_EQ(Full(), 0);
  table.Init(16, nullptr);
  EXPECT_EQ(table.Mask(), 262143u);
}

TEST_F(HashTest, AllocationFailureFallsBackToTheLargestSizeAvailable) {
  SetHashAllocationLimit(64);
  {
    Output report;
    table.Init(1024, &report);
    EXPECT_EQ(report.Text(), "info string Hash of 1024 MB not available, using 64 MB\n");
  }
  EXPECT_EQ(table.Megabytes(), 64);
  EXPECT_EQ(table.Mask(), 64u * 16384 - 1);
  Store(KeyIn(table.Mask(), 0), 7, 2, ExactBound, 0, 0);  // the last bucket is usable
  EXPECT_TRUE(Hit(KeyIn(table.Mask(), 0)));

  // Asking again for the size in use is a plain clear, without a message.
  {
    Output report;
    table.Init(64, &report);
    EXPECT_EQ(report.Text(), "");
  }
  EXPECT_FALSE(Hit(KeyIn(table.Mask(), 0)));

  // Nothing can be mapped at all: the engine still gets a working table.
  SetHashAllocationLimit(-1);
  {
    Output report;
    table.Init(128, &report);
    EXPECT_EQ(report.Text(), "info string Hash of 128 MB not available, using 1 MB\n");
  }
  EXPECT_EQ(table.Megabytes(), 1);
  EXPECT_EQ(table.Mask(), 16383u);
  EXPECT_EQ(Full(), 0);
  Store(KeyIn(table.Mask(), 0), 7, 2, ExactBound, 0, 0);
  EXPECT_TRUE(Hit(KeyIn(table.Mask(), 0)));
  SetHashAllocationLimit(0);
  table.Init(16, nullptr);
  EXPECT_EQ(table.Megabytes(), 16);
}

}  // namespace
