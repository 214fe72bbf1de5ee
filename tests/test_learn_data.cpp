#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/castling.h"
#include "board/position.h"
#include "learn/datagen.h"
#include "learn/packed.h"
#include "search/input.h"
#include "test_support.h"
#include "transcript.h"

namespace {

class LearnDataTest : public ::testing::Test {
 protected:
  void SetUp() override { InitEngineTablesOnce(); }
  Position pos{};  // the position the test packs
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
    ASSERT_EQ(SetPosition(pos, c.fen), "") << c.fen;
    const Position original = pos;
    const std::string fen = PositionToFen(pos);
    TrainingRecord r;
    PackRecord(original, c.score, c.result, r);
    EXPECT_EQ(r.bytes[31], 0) << c.fen;
    EXPECT_EQ(RecordScore(r), c.score) << c.fen;
    EXPECT_EQ(RecordResult(r), c.result) << c.fen;

    SetPosition(pos, StartFen);  // the unpacked position must not depend on the test's
    Position back{};
    int score = 0, result = -1;
    ASSERT_TRUE(UnpackRecord(r, back, score, result)) << c.fen;
    EXPECT_EQ(score, c.score) << c.fen;
    EXPECT_EQ(result, c.result) << c.fen;
    EXPECT_EQ(back.key, original.key) << c.fen;
    EXPECT_EQ(back.gamePly, original.gamePly) << c.fen;
    EXPECT_EQ(back.castling, original.castling) << c.fen;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(back.castlingRookSquare[i], original.castlingRookSquare[i]) << c.fen;
    pos = back;
    EXPECT_EQ(PositionToFen(pos), fen) << c.fen;

    PieceOnSquare pieces[32];
    int side = -1;
    const int n = RecordPieces(r, pieces, side);
    EXPECT_EQ(side, original.sideToMove) << c.fen;
    EXPECT_EQ(n, __builtin_popcountll(original.occupied)) << c.fen;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(pieces[i].piece, original.board[pieces[i].square]) << c.fen << " square " << int(pieces[i].square);
      if (i > 0) {
        EXPECT_LT(pieces[i - 1].square, pieces[i].square) << c.fen;
      }
    }
  }
}

TEST_F(LearnDataTest, FullBoardUsesEveryNibble) {
  ASSERT_EQ(SetPosition(pos, StartFen), "");
  TrainingRecord r;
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
  ASSERT_EQ(SetPosition(pos, StartFen), "");
  TrainingRecord good;
  PackRecord(pos, 5, 1, good);
  Position p;
  int score, result;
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
  ASSERT_EQ(SetPosition(pos, "4k3/8/8/8/8/8/8/RR2K3 w A - 0 1"), "");
  TrainingRecord twoRooks;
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

// A run on an engine of the test's own: what it prints collects there (Text).
struct DatagenRun {
  TestEngine engine;
  DatagenEngine parts{engine.out, engine.MainWorker().eval.useNetwork, engine.network, engine.networkParams};
  const std::string& Text() const { return engine.out.Text(); }
};

// Input callbacks for a run nobody interrupts: nothing waiting, nothing to read, input not ended.
size_t NoInput() { return 0; }
std::string NoRead(size_t) { return ""; }
bool NotEnded() { return false; }

TEST_F(LearnDataTest, DatagenIsReproducibleAtOneThread) {
  // A directory of its own: other test runs on the machine may write the same names.
  const TempDir tmp;
  const std::string dir = tmp.Path() + "/";
  DatagenSettings s;
  ASSERT_TRUE(ParseDatagenArgs(dir + "datagen_a.bin 200 1 200 7 " TUVRIK_DATA_DIR "/openings.epd", s));
  EXPECT_EQ(s.threads, 1);
  EXPECT_EQ(s.nodes, 200);
  EXPECT_EQ(s.seed, 7u);
  DatagenOutcome first, second;
  {
    DatagenRun out;
    first = RunDatagen(out.parts, s, {NoInput, NoRead, NotEnded});
    s.output = dir + "datagen_b.bin";
    second = RunDatagen(out.parts, s, {NoInput, NoRead, NotEnded});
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
  for (size_t i = 0; i + 32 <= a.size(); i += 32) {
    TrainingRecord r;
    std::copy(a.begin() + i, a.begin() + i + 32, r.bytes);
    Position p;
    int score, result;
    ASSERT_TRUE(UnpackRecord(r, p, score, result)) << "record " << i / 32;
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
  const TempDir tmp;
  const std::string path = tmp.Path() + "/datagen_stop.bin";
  DatagenSettings s;
  ASSERT_TRUE(ParseDatagenArgs(path + " 100000000 2 300 3 " TUVRIK_DATA_DIR "/openings.epd", s));
  static int polls;
  polls = 0;
  // "stop" arrives after a few looks at the input, so some games are in flight.
  const PollInputSource stopLater = {
      [] { return size_t{++polls > 20 ? 5u : 0u}; }, [](size_t) { return std::string("stop"); }, NotEnded};
  DatagenRun out;
  const DatagenOutcome o = RunDatagen(out.parts, s, stopLater);
  EXPECT_TRUE(o.ok);
  EXPECT_FALSE(o.quit);
  EXPECT_EQ(ReadFile(path).size(), static_cast<size_t>(o.positions) * 32);
  EXPECT_NE(out.Text().find("datagen: stopped, " + std::to_string(o.positions) + " positions"), std::string::npos)
      << out.Text();
  std::remove(path.c_str());
}

#define DATAGEN_USAGE                                                                           \
  "Usage: datagen <file> <positions> [threads] [nodes] [seed] [openings] (appends to <file>; " \
  "openings: a file of FENs, one a line, else the built-in set)\n"

struct DatagenCommandCase {
  const char* line;
  const char* expected;
};
const DatagenCommandCase kDatagenCommands[] = {
    {"datagen", DATAGEN_USAGE},
    {"datagen out.bin", DATAGEN_USAGE},
    {"datagen out.bin 0", DATAGEN_USAGE},
    {"datagen out.bin ten", DATAGEN_USAGE},
    {"datagen out.bin 10 0", DATAGEN_USAGE},
    {"datagen out.bin 10 1 -5", DATAGEN_USAGE},
    {"datagen out.bin 10 1 100 x", DATAGEN_USAGE},
    {"datagen out.bin 10 1 100 1 a.epd extra", DATAGEN_USAGE},
    {"datagen never_written.bin 10 1 100 1 /nonexistent/openings.epd",
     "datagen: cannot read the openings file /nonexistent/openings.epd\n"},
    // Opening a FIFO for reading would wait for a writer for ever.
    {"datagen never_written.bin 10 1 100 1 /dev/stdin", "datagen: cannot read the openings file /dev/stdin\n"},
};

TEST_F(LearnDataTest, DatagenCommandRefusesBadArguments) {
  for (const DatagenCommandCase& c : kDatagenCommands) {
    TestEngine e;
    e.Execute(c.line);
    EXPECT_EQ(e.TakeOutput(), c.expected) << c.line;
  }
  EXPECT_NE(access("never_written.bin", F_OK), 0) << "a failed run must write nothing";
}

// "stop" after about half a minute of looks at the input, so that a run that would go on for
// ever ends and the test fails on its message instead of hanging.
const PollInputSource kStopAfterHalfAMinute = {
    [] {
      static int polls;
      return size_t{++polls % 600 == 0 ? 5u : 0u};
    },
    [](size_t) { return std::string("stop"); }, NotEnded};

// Openings from which no game can be played: refused at once when none of the file can start
// a game, and a run whose games keep nothing stops after a bounded number of them.
TEST_F(LearnDataTest, DatagenStopsWhenItCannotMakeGames) {
  TempDir dir;
  struct Case {
    const char* what;
    const char* openings;
    const char* message;
  };
  const Case cases[] = {
      {"only kings", "4k3/8/8/8/8/8/8/4K3 w - - 0 1\n8/8/3k4/8/8/3K4/8/8 b - -\n", "can start a game"},
      {"mated and stalemated", "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1\n7k/8/6QK/8/8/8/8/8 b - - 0 1\n",
       "can start a game"},
      {"fifty-move count past the limit", "4k3/8/8/8/8/8/4P3/R3K3 w - - 150 90\n", "can start a game"},
      {"a lone bishop and a lone knight", "4k3/8/8/8/8/8/8/2B1K3 w - - 0 1\n4k3/8/8/8/8/8/8/1N2K3 w - - 0 1\n",
       "can start a game"},
      // Playable as set up, but the fifty-move count runs out in the random plies every time.
      {"fifty-move count about to run out", "4k3/8/8/8/8/8/8/R3K2R w - - 99 80\n",
       "50 games in a row kept no position"},
  };
  for (const Case& c : cases) {
    dir.WriteFile("openings.epd", c.openings);
    const std::string output = dir.Path() + "/out.bin";
    DatagenSettings s;
    ASSERT_TRUE(ParseDatagenArgs(output + " 100 2 200 1 " + dir.Path() + "/openings.epd", s));
    DatagenOutcome o;
    std::string text;
    {
      DatagenRun out;
      o = RunDatagen(out.parts, s, kStopAfterHalfAMinute);
      text = out.Text();
    }
    EXPECT_FALSE(o.ok) << c.what;
    EXPECT_NE(text.find(c.message), std::string::npos) << c.what << ": " << text;
    if (o.positions == 0) {
      EXPECT_NE(access(output.c_str(), F_OK), 0) << c.what << ": a run that made nothing leaves no file";
    }
    std::remove(output.c_str());
  }
}

// A second run adds to the file: records are plain runs, made to be joined.
TEST_F(LearnDataTest, DatagenAppendsToAnExistingFile) {
  TempDir dir;
  const std::string path = dir.Path() + "/data.bin";
  DatagenSettings s;
  ASSERT_TRUE(ParseDatagenArgs(path + " 60 1 200 7 " TUVRIK_DATA_DIR "/openings.epd", s));
  DatagenOutcome first, second;
  {
    DatagenRun out;
    first = RunDatagen(out.parts, s, {NoInput, NoRead, NotEnded});
    s.seed = 8;
    second = RunDatagen(out.parts, s, {NoInput, NoRead, NotEnded});
  }
  ASSERT_TRUE(first.ok && second.ok);
  const std::string firstRun = [&] {
    DatagenSettings alone = s;
    alone.seed = 7;
    alone.output = dir.Path() + "/alone.bin";
    DatagenRun out;
    RunDatagen(out.parts, alone, {NoInput, NoRead, NotEnded});
    return ReadFile(alone.output);
  }();
  const std::string data = ReadFile(path);
  EXPECT_EQ(data.size(), static_cast<size_t>(first.positions + second.positions) * 32);
  EXPECT_EQ(data.substr(0, firstRun.size()), firstRun) << "the first run's records must stay as they were";

  // A file that does not end with a whole record is not something datagen wrote: left alone.
  dir.WriteFile("odd.bin", std::string(33, 'x'));
  s.output = dir.Path() + "/odd.bin";
  DatagenOutcome odd;
  std::string text;
  {
    DatagenRun out;
    odd = RunDatagen(out.parts, s, {NoInput, NoRead, NotEnded});
    text = out.Text();
  }
  EXPECT_FALSE(odd.ok);
  EXPECT_NE(text.find("datagen: " + s.output + " does not end with a whole record (33 bytes)"), std::string::npos)
      << text;
  EXPECT_EQ(ReadFile(s.output), std::string(33, 'x'));
}

// A FIFO that no one reads is refused at once, not waited on for ever.
TEST_F(LearnDataTest, DatagenNeverWaitsOnAFifo) {
  TempDir dir;
  const std::string fifo = dir.Path() + "/data.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EngineOptions options;
  options.args = {"datagen " + fifo + " 10 1 200 1 " TUVRIK_DATA_DIR "/openings.epd"};
  const TranscriptResult r = RunTranscript("", options);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.output, "datagen: cannot write " + fifo + "\n");
}

// The built-in openings serve wherever the program runs: no file of the source tree is needed.
TEST_F(LearnDataTest, DatagenUsesTheBuiltInOpenings) {
  DatagenSettings s;
  ASSERT_TRUE(ParseDatagenArgs("data.bin 30", s));
  EXPECT_EQ(s.openings, "") << "the default is the built-in set, not a path";
  TempDir dir;
  EngineOptions options;
  options.workDir = dir.Path();
  options.args = {"datagen data.bin 30 1 200 3"};
  const TranscriptResult r = RunTranscript("", options, false, 60000);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find(" games written to data.bin in "), std::string::npos) << r.output;
  EXPECT_GE(ReadFile(dir.Path() + "/data.bin").size(), 30u * 32);
}

// Two runs on one file at once: the second is refused while the first writes, and the first's
// games are all there, whole, when it is stopped.
TEST_F(LearnDataTest, DatagenRefusesAFileAnotherRunIsWriting) {
  TempDir dir;
  const std::string path = dir.Path() + "/data.bin";
  EngineOptions first;
  first.args = {"datagen " + path + " 100000000 1 300 4 " TUVRIK_DATA_DIR "/openings.epd"};
  EngineProcess running(first);
  ASSERT_TRUE(running.Started());
  // The first run holds the file from its start, before any game is written.
  for (int i = 0; i < 200 && access(path.c_str(), F_OK) != 0; ++i) running.Collect(50);
  ASSERT_EQ(access(path.c_str(), F_OK), 0) << running.Output();

  EngineOptions second;
  second.args = {"datagen " + path + " 100 1 300 5 " TUVRIK_DATA_DIR "/openings.epd"};
  const TranscriptResult r = RunTranscript("", second);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.output, "datagen: " + path + " is being written by another run\n");

  running.Collect(500);
  ASSERT_TRUE(running.Write("stop\n"));
  EXPECT_EQ(running.WaitForExit(20000), 0) << running.Output();
  const std::string& out = running.Output();
  const size_t at = out.find("datagen: stopped, ");
  ASSERT_NE(at, std::string::npos) << out;
  const long long positions = std::atoll(out.c_str() + at + 18);
  EXPECT_EQ(ReadFile(path).size(), static_cast<size_t>(positions) * 32);
}

// A write that fails (a file-size limit here, as a full disk would) ends the run with a
// failure, and the file ends with the last whole game: what was there before stays, and every
// record kept is counted in the message.
TEST_F(LearnDataTest, DatagenKeepsWholeGamesWhenAWriteFails) {
  TempDir dir;
  const std::string path = dir.Path() + "/data.bin";
  const std::string before(3 * 32, 'r');  // stands for an earlier run's records
  dir.WriteFile("data.bin", before);
  rlimit limit{};
  constexpr long long kLimit = 3 * 32 + 20000;  // not a whole number of records
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < kLimit))
    GTEST_SKIP() << "cannot set a file-size limit of " << kLimit << " bytes here";
  EngineOptions options;
  options.fileSizeLimit = kLimit;
  options.args = {"datagen " + path + " 100000000 2 200 9 " TUVRIK_DATA_DIR "/openings.epd"};
  const TranscriptResult r = RunTranscript("", options, false, 60000);
  EXPECT_EQ(r.exitCode, 1) << "killed by the limit's signal, or reported as a success: " << r.output;
  const std::string data = ReadFile(path);
  EXPECT_EQ(data.substr(0, before.size()), before);
  EXPECT_EQ(data.size() % 32, 0u);
  EXPECT_LE(static_cast<long long>(data.size()), kLimit);
  const std::string kept = "datagen: writing " + path + " failed (File too large); the file ends with the last whole game: kept " +
                           std::to_string((data.size() - before.size()) / 32) + " positions from ";
  EXPECT_NE(r.output.find(kept), std::string::npos) << r.output;

  // A device that is always full: nothing can be kept, and the run says so.
  if (access("/dev/full", W_OK) == 0) {
    EngineOptions full;
    full.args = {"datagen /dev/full 1000 1 200 9 " TUVRIK_DATA_DIR "/openings.epd"};
    const TranscriptResult f = RunTranscript("", full, false, 60000);
    EXPECT_EQ(f.exitCode, 1);
    EXPECT_NE(f.output.find("datagen: writing /dev/full failed (No space left on device); the file ends with the last "
                            "whole game: kept 0 positions from 0 games\n"),
              std::string::npos)
        << f.output;
  }
}

}  // namespace

namespace {

std::string RecordBytes(const std::vector<TrainingRecord>& records) {
  std::string bytes;
  for (const TrainingRecord& r : records) bytes.append(reinterpret_cast<const char*>(r.bytes), sizeof r.bytes);
  return bytes;
}

}  // namespace

// Two game threads: the file is whole games, each exactly the game its index gives when
// played alone (as one thread plays it), none twice; every record carries its game's result.
TEST(DatagenThreads, TwoThreadsWriteWholeGamesAsEachPlaysAlone) {
  InitEngineTablesOnce();
  const TempDir tmp;
  const std::string file = tmp.Path() + "/datagen_threads.bin";
  DatagenSettings s;
  ASSERT_TRUE(ParseDatagenArgs(file + " 300 2 300 11 " TUVRIK_DATA_DIR "/openings.epd", s));
  DatagenOutcome o;
  {
    DatagenRun out;
    o = RunDatagen(out.parts, s, {NoInput, NoRead, NotEnded});
  }
  ASSERT_TRUE(o.ok);
  const std::string bytes = ReadFile(file);
  ASSERT_EQ(bytes.size(), static_cast<size_t>(o.positions) * sizeof(TrainingRecord));
  for (size_t i = 0; i < bytes.size(); i += sizeof(TrainingRecord)) {
    TrainingRecord r;
    std::copy(bytes.begin() + static_cast<long>(i), bytes.begin() + static_cast<long>(i + sizeof r.bytes), r.bytes);
    Position p;
    int score, result;
    ASSERT_TRUE(UnpackRecord(r, p, score, result)) << "record " << i / sizeof r.bytes;
    EXPECT_LE(result, 2);
  }
  std::vector<std::string> alone;
  DatagenRun other;
  for (uint64_t g = 0; g < static_cast<uint64_t>(2 * o.games + 6); ++g)
    alone.push_back(RecordBytes(DatagenGame(other.parts, s, g)));
  std::vector<bool> used(alone.size(), false);
  size_t at = 0;
  int matched = 0;
  while (at < bytes.size()) {
    size_t g = 0;
    for (; g < alone.size(); ++g)
      if (!used[g] && !alone[g].empty() && bytes.compare(at, alone[g].size(), alone[g]) == 0) break;
    ASSERT_LT(g, alone.size()) << "the bytes at record " << at / sizeof(TrainingRecord) << " are no whole game";
    used[g] = true;
    at += alone[g].size();
    ++matched;
  }
  EXPECT_EQ(matched, o.games);
  std::remove(file.c_str());
}
