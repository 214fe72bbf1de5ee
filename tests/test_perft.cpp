#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/queries.h"
#include "test_support.h"
#include "tools/format.h"
#include "tools/perft.h"
#include "transcript.h"

namespace {

const char* const kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const kKiwipete =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// The position the counters and commands here work on: the test's own.
Position pos;

void Set(const std::string& fen) {
  InitEngineTablesOnce();
  ASSERT_EQ(SetPosition(pos, fen), "") << fen;
}

struct PerftCase {
  const char* fen;
  // counts[d - 1] belongs to depth d, so the list must start at depth 1 and have no gaps.
  std::vector<uint64_t> counts;  // depth 1, 2, ...
};

TEST(Perft, CountsBothWays) {
  const PerftCase cases[] = {
      {kStart, {20, 400, 8902, 197281, 4865609}},
      {kKiwipete, {48, 2039, 97862, 4085603}},
      // Odd positions whose trees the reference generator checks node by node: a pawn behind
      // the checking bishop, a discovering pawn blocked by a pawn, three checkers at once.
      {"6k1/8/8/8/3b4/3P4/8/6K1 w - - 0 1", {4, 72, 358, 5145}},
      {"8/8/8/5k2/3p4/3P4/8/1B4K1 w - - 0 1", {7, 48, 389, 2703}},
      {"4k2b/2R5/8/8/8/1n6/8/K6r w - - 0 1", {1, 28, 401, 10156}},
  };
  for (const PerftCase& c : cases) {
    Set(c.fen);
    const uint64_t key = pos.key;
    const std::string fen = PositionToFen(pos);
    {
      PerftTable table;
      for (size_t d = 1; d <= c.counts.size(); ++d) {
        EXPECT_EQ(Perft(pos, table.entries, static_cast<int>(d)), c.counts[d - 1]) << c.fen << " depth " << d;
      }
    }
    PerftTable table;  // PerftLeaf gets a table of its own, as each command does
    for (size_t d = 1; d <= c.counts.size(); ++d)
      EXPECT_EQ(PerftLeaf(pos, table.entries, static_cast<int>(d)), c.counts[d - 1]) << c.fen << " depth " << d;
    EXPECT_EQ(pos.key, key);
    EXPECT_EQ(PositionToFen(pos), fen);
  }
  // A fresh table each time for a short count, as a command makes for itself.
  Set(kStart);
  EXPECT_EQ(Perft(pos, PerftTable().entries, 3), 8902u);
  EXPECT_EQ(PerftLeaf(pos, PerftTable().entries, 3), 8902u);
}

// The counters look children up before making them, so the predicted key must be exact.
void CheckKeysAfter(int depth, long& moves) {
  MoveList list;
  const int n = GenerateLegal(pos, 0, list);
  CheckInfo ci;
  ComputeCheckInfo(pos, ci);
  UndoInfo undo;
  SaveState(pos, undo);
  for (int i = 0; i < n; ++i) {
    const Move m = list[i].move;
    const _hash predicted = KeyAfter(pos, m);
    MakeMove(pos, m, undo, GivesCheck(pos, m, ci));
    ++moves;
    EXPECT_EQ(predicted, pos.key) << PositionToFen(pos);
    if (depth > 1 && !::testing::Test::HasFailure()) CheckKeysAfter(depth - 1, moves);
    UnmakeMove(pos, m, undo);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(Perft, KeyAfterMatchesMakeMove) {
  const char* fens[] = {
      kKiwipete,                                   // castling both ways, rights lost by captures
      "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",   // promotions, with and without capture
      "1k6/8/8/5pP1/4K1P1/8/8/8 w - f6 0 1",       // en passant
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
  };
  long moves = 0;
  for (const char* fen : fens) {
    Set(fen);
    CheckKeysAfter(3, moves);
    ASSERT_FALSE(HasFailure()) << fen;
  }
  // The count runs over all five positions and proves that the walk really happened; an empty move
  // list would otherwise pass without one comparison.
  EXPECT_GT(moves, 100000);
}

TEST(PerftHashEntry, KeepsCountsAboveThirtyTwoBits) {
  EXPECT_EQ(sizeof(_pHash), 16u);
  PerftHashScope scope;
  const _hash key = 0x123456789ABCDEF0ULL;
  // 4,294,979,641, which would come back as 12,345 if the entry kept only the low 32 bits.
  const uint64_t big = (uint64_t(1) << 32) + 12345;  // perft 9 subtrees are this large
  PerftHashStore(key, 9, big);
  uint64_t count = 0;
  ASSERT_TRUE(PerftHashProbe(key, 9, count));
  EXPECT_EQ(count, big);
  EXPECT_FALSE(PerftHashProbe(key, 8, count));
  EXPECT_FALSE(PerftHashProbe(key ^ (uint64_t(1) << 40), 9, count));  // same slot, other key

  // The largest count that fits is kept exactly; one more is not stored at all, so the old
  // entry stays and nothing wrong can be read back.
  PerftHashStore(key, 12, PerftCountLimit);
  ASSERT_TRUE(PerftHashProbe(key, 12, count));
  EXPECT_EQ(count, PerftCountLimit);
  PerftHashStore(key, 13, PerftCountLimit + 1);
  EXPECT_FALSE(PerftHashProbe(key, 13, count));
  EXPECT_TRUE(PerftHashProbe(key, 12, count));
  // 128 is the greatest depth the commands accept, so the entry's depth field has to hold it
  // without wrapping.
  PerftHashStore(key, 128, 1);
  EXPECT_TRUE(PerftHashProbe(key, 128, count));
}

TEST(PerftHashEntry, CreatedZeroedAndReleased) {
  CreatePerftHash();
  ASSERT_NE(PerftHash, nullptr);
  PerftHashStore(77, 3, 99);
  CreatePerftHash();  // a new command starts from an all-zero table
  // Needs no start value: a miss is expected and nothing reads it afterwards.
  uint64_t count;
  EXPECT_FALSE(PerftHashProbe(77, 3, count));
  EXPECT_EQ(PerftHash[12345].key, 0u);
  ReleasePerftHash();
  EXPECT_EQ(PerftHash, nullptr);
}

// --- command output ---------------------------------------------------------------------

// What a command prints on the test's position.
std::string Output(void (*command)(Position&, ::Output&, const std::string&), const std::string& args) {
  ::Output out;
  command(pos, out, args);
  return out.TakeText();
}

void Divide(Position& p, ::Output& out, const std::string& args) { DivideCommand(p, false, out, args); }

// The time and speed columns of a count line (characters 21 to 38) vary from run to run.
std::string MaskTimes(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line)) {
    // A count line is 5 + 16 + 10 + 8 = 39 characters: depth, nodes, time, speed. The column
    // heading is 39 long as well, so length alone is not enough and it is ruled out by its first
    // word.
    if (line.size() == 39 && line[4] != '-' && line.compare(0, 5, "Depth") != 0) {
      const std::string time = line.substr(21, 10), speed = line.substr(31, 8);
      // Masking would hide an empty or shifted column, so the columns are checked first: the time
      // must not be blank, and both must end in a non-blank because they are right-aligned.
      EXPECT_NE(time.find_first_not_of(' '), std::string::npos) << line;
      EXPECT_TRUE(time.back() != ' ' && speed.back() != ' ') << line;
      line = line.substr(0, 21) + " [time] [speed]";
    }
    // getline takes off the newline, which is put back here; a carriage return before it stays in
    // the line, so the \r\n endings of divide's move lines survive for the comparison.
    out += line + "\n";
  }
  return out;
}

const std::string kDashes(82, '-');

TEST(PerftCommand, UsageForDepthsOutOfRange) {
  Set(kStart);
  for (const char* args : {"0", "129", "", "x", "-3", "5x"})
    EXPECT_EQ(Output(PerftCommand, args), "Usage: perft <1..128>\n") << '"' << args << '"';
  EXPECT_EQ(Output(Divide, "0"), "Usage: divide <1..128>\n");
  EXPECT_EQ(Output(Divide, "200"), "Usage: divide <1..128>\n");
  EXPECT_EQ(PerftHash, nullptr);
}

TEST(PerftCommand, PrintsTableOfDepths) {
  Set(kStart);
  const std::string out = Output(PerftCommand, "3 extra words");
  EXPECT_EQ(MaskTimes(out), kDashes + "\n" +
                                "PERFT rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n" +
                                kDashes + "\n" +
                                "Depth           Nodes      Time     NPS\n" +
                                kDashes + "\n" +
                                "    1              20 [time] [speed]\n"
                                "    2             400 [time] [speed]\n"
                                "    3           8,902 [time] [speed]\n" +
                                kDashes + "\n");
  EXPECT_EQ(PerftHash, nullptr);
  EXPECT_EQ(PositionToFen(pos), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");

  const std::string five = Output(PerftCommand, "5");
  EXPECT_NE(five.find("\n    4         197,281 "), std::string::npos) << five;
  EXPECT_NE(five.find("\n    5       4,865,609 "), std::string::npos) << five;
}

TEST(PerftCommand, DivideListsRootMoves) {
  Set(kStart);
  const std::string out = Output(Divide, "2");
  std::string expected = kDashes + "\n" +
                         "DIVIDE rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n" +
                         kDashes + "\n" + "#      Move     Nodes\n" + kDashes + "\n";
  const char* moves[] = {"b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "b2b3", "c2c3",
                         "d2d3", "e2e3", "f2f3", "g2g3", "h2h3", "a2a4", "b2b4",
                         "c2c4", "d2d4", "e2e4", "f2f4", "g2g4", "h2h4"};
  for (int i = 0; i < 20; ++i)
    expected += std::string(moves[i]) + " " + std::to_string(i + 1) + " 20\r\n";
  expected += "    2             400 [time] [speed]\n" + kDashes + "\n";
  EXPECT_EQ(MaskTimes(out), expected);

  // Depth 1: no per-move lines, the summary holds the number of legal moves.
  Set(kKiwipete);
  const std::string one = MaskTimes(Output(Divide, "1"));
  EXPECT_NE(one.find("Nodes\n" + kDashes + "\n    1              48 [time] [speed]\n" + kDashes +
                     "\n"),
            std::string::npos)
      << one;
  EXPECT_EQ(one.find("\r\n"), std::string::npos);

  Set("8/8/8/2k5/2pPp3/8/8/4K3 b - d3 0 1");
  const std::string ep = Output(Divide, "3");
  EXPECT_NE(ep.find("c4d3 8 "), std::string::npos) << ep;
  EXPECT_NE(ep.find("e4d3 9 "), std::string::npos) << ep;
}

TEST(PerftCommand, ZeroTimeShowsPlaceholders) {
  // A line timed at 0 ms ends in the two fixed texts.
  const std::string line = FormatCount(1, 5) + FormatCount(20, 16) + PadText(FormatTime(0), -10) +
                           PadText(FormatSpeed(0, 20), -8);
  // The first two fields fill 21 characters, so the text from there on is the time padded on the
  // left to 10 and the speed padded to 8.
  EXPECT_EQ(line.substr(21), "     0.000     o-o");
}

// The same through the program: the command words, their short forms and the exact text.
TEST(PerftTranscript, PerftAndDivideOnTheStartPosition) {
  const TranscriptResult r = RunTranscript("perft 3\ndivide 2\np 1\nD 1\nperft\nquit\n");
  EXPECT_EQ(r.exitCode, 0);
  const std::string fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  const std::string head = "Depth           Nodes      Time     NPS\n";
  std::string expected = kDashes + "\nPERFT " + fen + "\n" + kDashes + "\n" + head + kDashes +
                         "\n" +
                         "    1              20 [time] [speed]\n"
                         "    2             400 [time] [speed]\n"
                         "    3           8,902 [time] [speed]\n" +
                         kDashes + "\n";
  expected += kDashes + "\nDIVIDE " + fen + "\n" + kDashes + "\n#      Move     Nodes\n" + kDashes +
              "\n";
  const char* moves[] = {"b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "b2b3", "c2c3",
                         "d2d3", "e2e3", "f2f3", "g2g3", "h2h3", "a2a4", "b2b4",
                         "c2c4", "d2d4", "e2e4", "f2f4", "g2g4", "h2h4"};
  for (int i = 0; i < 20; ++i)
    expected += std::string(moves[i]) + " " + std::to_string(i + 1) + " 20\r\n";
  expected += "    2             400 [time] [speed]\n" + kDashes + "\n";
  expected += kDashes + "\nPERFT " + fen + "\n" + kDashes + "\n" + head + kDashes + "\n" +
              "    1              20 [time] [speed]\n" + kDashes + "\n";
  expected += kDashes + "\nDIVIDE " + fen + "\n" + kDashes + "\n#      Move     Nodes\n" + kDashes +
              "\n" + "    1              20 [time] [speed]\n" + kDashes + "\n";
  expected += "Usage: perft <1..128>\n";
  EXPECT_EQ(MaskTimes(r.output), expected);
}

// --- the perft suite ----------------------------------------------------------------------

struct SuiteLine {
  std::string fen;
  std::vector<uint64_t> counts;
};

std::vector<SuiteLine> ReadSuite() {
  std::vector<SuiteLine> lines;
  std::ifstream in(std::string(TUVRIK_DATA_DIR) + "/perftsuite.epd");
  std::string text;
  while (std::getline(in, text)) {
    // A line without a semicolon has no counts and is skipped, blank lines among them.
    if (text.find(';') == std::string::npos) continue;
    SuiteLine line;
    line.fen = text.substr(0, text.find(';'));
    size_t at = text.find(";D");
    while (at != std::string::npos) {
      std::istringstream field(text.substr(at + 2));
      size_t depth;
      uint64_t count;
      field >> depth >> count;
      // Depths must run 1, 2, 3 without a gap, or counts[d - 1] would no longer mean depth d. A
      // line with D1 followed by D3 keeps its first count and drops the rest.
      if (depth != line.counts.size() + 1) break;
      line.counts.push_back(count);
      at = text.find(";D", at + 2);
    }
    lines.push_back(line);
  }
  return lines;
}

// Counts each depth as the suite command does: the legal moves at depth 1, otherwise the sum
// of PerftLeaf over the root moves; one table for the whole run, shared with hashed Perft
// (the two counters' entries never answer each other's lookups).
void CheckSuite(size_t maxDepth, uint64_t maxCount, bool hashedToo) {
  const std::vector<SuiteLine> suite = ReadSuite();
  ASSERT_EQ(suite.size(), 127u);
  InitEngineTablesOnce();
  PerftTable table;
  for (const SuiteLine& line : suite) {
    ASSERT_EQ(SetPosition(pos, line.fen), "") << line.fen;
    ASSERT_GE(line.counts.size(), 5u) << line.fen;
    for (size_t d = 1; d <= std::min(maxDepth, line.counts.size()); ++d) {
      if (d > 4 && line.counts[d - 1] > maxCount) break;
      uint64_t count = 0;
      if (d == 1) {
        count = static_cast<uint64_t>(CountLegalMoves(pos));
      } else {
        MoveList list;
        const int n = GenerateLegal(pos, 0, list);
        CheckInfo ci;
        ComputeCheckInfo(pos, ci);
        UndoInfo undo;
        SaveState(pos, undo);
        for (int i = 0; i < n; ++i) {
          MakeMove(pos, list[i].move, undo, GivesCheck(pos, list[i].move, ci));
          count += PerftLeaf(pos, table.entries, static_cast<int>(d) - 1);
          UnmakeMove(pos, list[i].move, undo);
        }
      }
      EXPECT_EQ(count, line.counts[d - 1]) << line.fen << " depth " << d;
      if (hashedToo && d == std::min(maxDepth, line.counts.size())) {
        EXPECT_EQ(Perft(pos, table.entries, static_cast<int>(d)), line.counts[d - 1]) << line.fen << " hashed";
      }
    }
  }
}

TEST(PerftSuite, EveryPositionToDepthFive) { CheckSuite(5, 25000000, true); }

// The largest 64-bit value as limit switches the node cut off, so depth alone bounds the run: six
// plies, or five where the line has just five counts.
TEST(PerftSuiteSlow, EveryPositionToFullDepth) { CheckSuite(6, UINT64_MAX, false); }

// The first total lies between 2^31 and 2^32 and would turn negative in a signed 32-bit count; the
// second is above 2^32 and would print as 3,736,680,389 if cut to 32 bits.
TEST(PerftCommandSlow, DeepCountsPrintExactly) {
  Set(kStart);
  const std::string start = Output(PerftCommand, "7");
  EXPECT_NE(start.find("\n    7   3,195,901,860 "), std::string::npos) << start;
  Set(kKiwipete);
  const std::string kiwi = Output(PerftCommand, "6");
  EXPECT_NE(kiwi.find("\n    6   8,031,647,685 "), std::string::npos) << kiwi;
}

}  // namespace
