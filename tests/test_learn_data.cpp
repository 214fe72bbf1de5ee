/*
 * Checks that 32-byte training records carry a position, a score and a result there and back, and
 * that game generation writes files made of such records. The record tests pack the engine's
 * global position, unpack it into a separate one and compare the two, then damage single bytes and
 * expect a refusal. The generation tests parse an argument string into settings, run them with
 * scripted input callbacks and hold the file, the printed text and the returned counts against
 * each other. Setting a position overwrites the shared global, so the fixture saves it before a
 * test and puts it back afterwards.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/castling.h"
#include "board/position.h"
#include "console/dispatcher.h"
#include "learn/datagen.h"
#include "learn/packed.h"
#include "test_support.h"

namespace {

class LearnDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitEngineTablesOnce();
    saved_ = pos;
  }
  void TearDown() override { pos = saved_; }
  Position saved_{};
};

// The result is 0 for a loss, 1 for a draw and 2 for a win. The scores in the table reach -32768
// and 32767, both ends of a signed 16-bit field, so a lost sign or high byte shows up.
struct PackCase {
  const char* fen;
  int score, result;
};
const PackCase kPackCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 15, 1},
    // Kiwipete: all four rights, 32 nibbles not quite used.
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", -321, 0},
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 40, 2},
    {"rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 2", -12, 1},
    // Promotions pending for both sides, one with a capture, Black to move.
    {"1n2k3/P5P1/8/8/8/8/1p4p1/4K2R b K - 3 41", 700, 2},
    // Chess960: rooks on b- and g-files, king on the c-file (Shredder letters).
    {"nrkbbqrn/pppppppp/8/8/8/8/PPPPPPPP/NRKBBQRN w GBgb - 0 1", 0, 1},
    // Chess960: one right left per side, on an inner rook file.
    {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 b Gb - 12 30", -32768, 0},
    // The fifty-move clock and a long game's move number.
    {"8/8/4k3/8/8/3K4/8/7R w - - 99 1234", 32767, 2},
};

TEST_F(LearnDataTest, PackedRecordsRoundTrip) {
  for (const PackCase& c : kPackCases) {
    ASSERT_EQ(SetPosition(c.fen), "") << c.fen;
    // A copy is needed because SetPosition(StartFen) below overwrites pos, while the comparisons
    // need the position that was packed.
    const Position original = pos;
    const std::string fen = PositionToFen();
    TrainingRecord r;
    PackRecord(original, c.score, c.result, r);
    EXPECT_EQ(r.bytes[31], 0) << c.fen;
    EXPECT_EQ(RecordScore(r), c.score) << c.fen;
    EXPECT_EQ(RecordResult(r), c.result) << c.fen;

    SetPosition(StartFen);  // the unpacked position must not depend on this thread's
    Position back{};
    int score = 0, result = -1;
    ASSERT_TRUE(UnpackRecord(r, back, score, result)) << c.fen;
    EXPECT_EQ(score, c.score) << c.fen;
    EXPECT_EQ(result, c.result) << c.fen;
    EXPECT_EQ(back.key, original.key) << c.fen;
    EXPECT_EQ(back.gamePly, original.gamePly) << c.fen;
    EXPECT_EQ(back.castling, original.castling) << c.fen;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(back.castlingRookSquare[i], original.castlingRookSquare[i]) << c.fen;
    // PositionToFen reads the global, so the unpacked position has to go there before its text is
    // compared with the text taken earlier.
    pos = back;
    EXPECT_EQ(PositionToFen(), fen) << c.fen;

    PieceOnSquare pieces[32];
    int side = -1;
    // The pieces must come in strictly rising square order, which also rules out a square listed
    // twice.
    const int n = RecordPieces(r, pieces, side);
    EXPECT_EQ(side, original.sideToMove) << c.fen;
    EXPECT_EQ(n, __builtin_popcountll(original.occupied)) << c.fen;
    for (int i = 0; i < n; ++i) {
      // The cast makes the message show the square as a number instead of a character.
      EXPECT_EQ(pieces[i].piece, original.board[pieces[i].square]) << c.fen << " square " << int(pieces[i].square);
      if (i > 0) {
        EXPECT_LT(pieces[i - 1].square, pieces[i].square) << c.fen;
      }
    }
  }
}

TEST_F(LearnDataTest, FullBoardUsesEveryNibble) {
  ASSERT_EQ(SetPosition(StartFen), "");
  TrainingRecord r;
  // Two codes share a byte, so 32 pieces fill bytes 8 to 23. The lower square takes the low half:
  // a1 = 7 and b1 = 2 give 0x27, and h8, the last piece, sits in the high half of byte 23.
  PackRecord(pos, 0, 1, r);
  // a1 is a castling rook (code 7), b1 a knight (2); h8 the last, a castling rook (15).
  EXPECT_EQ(r.bytes[8], 0x27);
  EXPECT_EQ(r.bytes[23] >> 4, 15);
  EXPECT_EQ(r.bytes[24], 64);  // White, no en passant
  EXPECT_EQ(r.bytes[26], 1);
}

// A valid record with one byte changed, and whether it must be refused.
struct Corruption {
  int byte;
  uint8_t value;
  const char* why;
};
// The values are meant for the start position's record, where byte 8 holds a1 and b1 and byte 23
// holds g8 and h8. 0xFE turns g8 into 14, a king, and leaves h8 at 15. With byte 0 cleared, 24
// squares remain and their codes take bytes 8 to 19, so bytes 20 to 23 hold codes that belong to
// no square.
const Corruption kCorruptions[] = {
    {8, 0x20, "empty code on an occupied square"},
    {8, 0x28, "code 8 is no piece"},
    {23, 0xFE, "a third king, or a king code where the rook was"},
    {24, 65, "en passant square out of range"},
    {24, 20, "en passant square with no pawn beside it"},
    {30, 3, "result beyond a win"},
    {31, 1, "reserved byte set"},
    {0, 0x00, "occupancy without the first rank's pieces but their codes left"},
    {23, 0xF7, "a white castling rook on the eighth rank"},
};

TEST_F(LearnDataTest, MalformedRecordsAreRefused) {
  ASSERT_EQ(SetPosition(StartFen), "");
  TrainingRecord good;
  PackRecord(pos, 5, 1, good);
  Position p;
  int score, result;
  // The untouched record has to pass first, or the refusals below would say nothing about the
  // changed byte.
  ASSERT_TRUE(UnpackRecord(good, p, score, result));
  for (const Corruption& c : kCorruptions) {
    TrainingRecord bad = good;
    bad.bytes[c.byte] = c.value;
    EXPECT_FALSE(UnpackRecord(bad, p, score, result)) << c.why;
  }
  // More than 32 pieces cannot be described.
  TrainingRecord full = good;
  for (int i = 0; i < 8; ++i) full.bytes[i] = 0xFF;
  EXPECT_FALSE(UnpackRecord(full, p, score, result));
  // Two marked rooks on one wing: the second is no right.
  ASSERT_EQ(SetPosition("4k3/8/8/8/8/8/8/RR2K3 w A - 0 1"), "");
  TrainingRecord twoRooks;
  // The castling right belongs to the a1 rook, stored as 7, while the b1 rook is a plain 4, which
  // gives 0x47. Writing 0x77 marks both.
  PackRecord(pos, 0, 1, twoRooks);
  EXPECT_EQ(twoRooks.bytes[8], 0x47);
  twoRooks.bytes[8] = 0x77;
  EXPECT_FALSE(UnpackRecord(twoRooks, p, score, result));
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Input callbacks for a run nobody interrupts: nothing waiting, nothing to read, input not ended.
size_t NoInput() { return 0; }
std::string NoRead(size_t) { return ""; }
bool NotEnded() { return false; }

TEST_F(LearnDataTest, DatagenIsReproducibleAtOneThread) {
  const std::string dir = testing::TempDir();
  DatagenSettings s;
  // Asks for 200 positions on 1 thread at 200 nodes with seed 7. The two runs differ in the output
  // path alone, so their files can be compared byte for byte.
  ASSERT_TRUE(ParseDatagenArgs(dir + "datagen_a.bin 200 1 200 7 " TUVRIK_DATA_DIR "/openings.epd", s));
  EXPECT_EQ(s.threads, 1);
  EXPECT_EQ(s.nodes, 200);
  EXPECT_EQ(s.seed, 7u);
  DatagenOutcome first, second;
  {
    CaptureOutput out;
    first = RunDatagen(s, {NoInput, NoRead, NotEnded});
    s.output = dir + "datagen_b.bin";
    second = RunDatagen(s, {NoInput, NoRead, NotEnded});
    EXPECT_NE(out.Text().find("datagen: " + std::to_string(first.positions) + " positions from " +
                              std::to_string(first.games) + " games written to " + dir + "datagen_a.bin"),
              std::string::npos)
        << out.Text();
  }
  ASSERT_TRUE(first.ok);
  EXPECT_GE(first.positions, 200);
  const std::string a = ReadFile(dir + "datagen_a.bin"), b = ReadFile(dir + "datagen_b.bin");
  EXPECT_EQ(a.size(), static_cast<size_t>(first.positions) * 32);
  EXPECT_TRUE(a == b) << "same seed, different files";

  int wins = 0, losses = 0;
  // Adding 32 to i, rather than subtracting it from the size, keeps the unsigned arithmetic from
  // wrapping on an empty file.
  for (size_t i = 0; i + 32 <= a.size(); i += 32) {
    TrainingRecord r;
    std::copy(a.begin() + i, a.begin() + i + 32, r.bytes);
    Position p;
    int score, result;
    ASSERT_TRUE(UnpackRecord(r, p, score, result)) << "record " << i / 32;
    // A recorded position must not have the side to move in check.
    EXPECT_EQ(p.checkers, 0u) << "record " << i / 32;
    EXPECT_LE(result, 2);
    EXPECT_LT(score < 0 ? -score : score, 2000);
    wins += result == 2;
    losses += result == 0;
  }
  // Every decided game gives both sides' views.
  EXPECT_GT(wins + losses, 0);
  std::remove((dir + "datagen_a.bin").c_str());
  std::remove((dir + "datagen_b.bin").c_str());
}

TEST_F(LearnDataTest, DatagenStopsOnStopAndKeepsWholeGames) {
  const std::string path = testing::TempDir() + "datagen_stop.bin";
  DatagenSettings s;
  // The target of a hundred million positions is out of reach here, so the run ends through the
  // stop request.
  ASSERT_TRUE(ParseDatagenArgs(path + " 100000000 2 300 3 " TUVRIK_DATA_DIR "/openings.epd", s));
  static int polls;
  // The counter is static so that the captureless lambda can use it, and it is reset so that a
  // repeated run of the test starts from zero. Twenty polls report nothing waiting, the
  // twenty-first reports 5.
  polls = 0;
  // "stop" arrives after a few looks at the input, so some games are in flight.
  const PollInputSource stopLater = {
      [] { return size_t{++polls > 20 ? 5u : 0u}; }, [](size_t) { return std::string("stop"); }, NotEnded};
  CaptureOutput out;
  const DatagenOutcome o = RunDatagen(s, stopLater);
  EXPECT_TRUE(o.ok);
  EXPECT_FALSE(o.quit);
  // The size must match the reported count at 32 bytes a position, so a stop may not leave part of
  // a record behind.
  EXPECT_EQ(ReadFile(path).size(), static_cast<size_t>(o.positions) * 32);
  EXPECT_NE(out.Text().find("datagen: stopped, " + std::to_string(o.positions) + " positions"), std::string::npos)
      << out.Text();
  std::remove(path.c_str());
}

struct DatagenCommandCase {
  const char* line;
  const char* expected;
};
// The first eight lines are refused for their arguments: too few, a zero or non-numeric position
// count, zero threads, negative nodes, a non-numeric seed, one word too many. The ninth parses and
// fails on the openings file.
const DatagenCommandCase kDatagenCommands[] = {
    {"datagen", "Usage: datagen <file> <positions> [threads] [nodes] [seed] [openings]\n"},
    {"datagen out.bin", "Usage: datagen <file> <positions> [threads] [nodes] [seed] [openings]\n"},
    {"datagen out.bin 0", "Usage: datagen <file> <positions> [threads] [nodes] [seed] [openings]\n"},
    {"datagen out.bin ten", "Usage: datagen <file> <positions> [threads] [nodes] [seed] [openings]\n"},
    {"datagen out.bin 10 0", "Usage: datagen <file> <positions> [threads] [nodes] [seed] [openings]\n"},
    {"datagen out.bin 10 1 -5", "Usage: datagen <file> <positions> [threads] [nodes] [seed] [openings]\n"},
    {"datagen out.bin 10 1 100 x", "Usage: datagen <file> <positions> [threads] [nodes] [seed] [openings]\n"},
    {"datagen out.bin 10 1 100 1 a.epd extra", "Usage: datagen <file> <positions> [threads] [nodes] [seed] [openings]\n"},
    {"datagen never_written.bin 10 1 100 1 /nonexistent/openings.epd",
     "datagen: cannot read the openings file /nonexistent/openings.epd\n"},
};

TEST_F(LearnDataTest, DatagenCommandRefusesBadArguments) {
  for (const DatagenCommandCase& c : kDatagenCommands) {
    CaptureOutput out;
    ExecuteCommand(c.line);
    EXPECT_EQ(out.Text(), c.expected) << c.line;
  }
  // access returns 0 when the file exists, so a nonzero value means it was not left behind.
  EXPECT_NE(access("never_written.bin", F_OK), 0) << "a failed run must write nothing";
  EXPECT_NE(std::string(DefaultOpeningsFile()).find("openings.epd"), std::string::npos);
}

}  // namespace
