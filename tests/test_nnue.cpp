// The network evaluation: the incremental accumulator against a full refresh over every kind of
// move, the vector and plain code against each other and the reference inference, and EvalFile
// loading through the pipe.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "board/castling.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/queries.h"
#include "eval/evaluate.h"
#include "eval/featurelog.h"
#include "eval/netfile.h"
#include "eval/nnue.h"
#include "search/worker.h"
#include "test_support.h"
#include "transcript.h"

namespace {

const std::string kNetworkFile = std::string(TUVRIK_DATA_DIR) + "/../../src/eval/tuvrik.nnue";

// Positions with castling both ways, en passant for both sides, promotions with and without
// capture, checks and Chess960 castling (rooks on unusual files, king next to its rook).
const char* const kPlayoutFens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 3",
    "r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R w KQkq - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
    "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
    "1rk1r3/8/8/8/8/8/8/1RK1R3 w BEbe - 0 1",
    "rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w AEae - 0 1",
    "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
};

// The search's make on `w`, so the network's log follows the move.
void Play(Worker& w, Move m, UndoInfo& u) {
  CheckInfo ci;
  ComputeCheckInfo(w.pos, ci);
  SaveState(w.pos, u);
  w.MakeMove(m, u, GivesCheck(w.pos, m, ci));
}

// A worker of the test's own that evaluates with a network of its own (the built-in one to
// start with).
struct NetworkOn {
  NetworkOn() {
    EXPECT_TRUE(InitNetwork(net));
    w.eval.network = &net;
    w.eval.useNetwork = true;
  }
  ~NetworkOn() { SetNetworkPlainCode(false); }
  Network net;
  OwnWorker own;
  Worker& w = own.worker;
};

// The built-in network's first layer once per king bucket, each set changed a little so that
// a wrong set or a missed mirror shows as a wrong value.
NetworkData KingBucketNetwork(const NetworkData& builtIn) {
  NetworkData net = builtIn;
  net.kingBuckets = 4;
  net.mirrored = false;  // the flag is for one set: four are mirrored anyway
  net.w1.clear();
  for (int b = 0; b < 4; ++b)
    for (size_t i = 0; i < builtIn.w1.size(); ++i)
      net.w1.push_back(static_cast<int16_t>(std::clamp(builtIn.w1[i] + (static_cast<int>(i % 5) - 2) * (b + 1), -NetMaxW1, NetMaxW1)));
  return net;
}

// Installs each test network in turn (the built-in one, one with king buckets, and the built-in
// one's weights with its single set's mirror the other way) and puts the built-in one back at
// the end.
class EachNetwork {
 public:
  explicit EachNetwork(Network& net) : net_(net) {
    EXPECT_EQ(LoadNetwork(kNetworkFile, builtIn_), "");
    kings_ = KingBucketNetwork(builtIn_);
    EXPECT_EQ(SaveNetwork(file_, kings_), "");
    otherMirror_ = builtIn_;
    otherMirror_.mirrored = !builtIn_.mirrored;
    EXPECT_EQ(SaveNetwork(otherMirrorFile_, otherMirror_), "");
  }
  ~EachNetwork() {
    LoadBuiltInNetwork(net_);
    std::remove(file_.c_str());
    std::remove(otherMirrorFile_.c_str());
  }
  template <typename F>
  void ForEach(F check) {
    ASSERT_EQ(LoadBuiltInNetwork(net_), "");
    {
      SCOPED_TRACE("built-in network");
      check(builtIn_);
    }
    ASSERT_EQ(LoadNetworkFile(net_, file_), "");
    {
      SCOPED_TRACE("king-bucket network");
      check(kings_);
    }
    ASSERT_EQ(LoadNetworkFile(net_, otherMirrorFile_), "");
    SCOPED_TRACE(otherMirror_.mirrored ? "mirrored network" : "network without the mirror");
    check(otherMirror_);
  }
  const NetworkData& BuiltIn() const { return builtIn_; }

 private:
  Network& net_;
  NetworkData builtIn_, kings_, otherMirror_;
  // One file per process: tests may run at once in separate processes.
  std::string file_ = ::testing::TempDir() + "tuvrik_kings_" + std::to_string(getpid()) + ".nnue";
  std::string otherMirrorFile_ = ::testing::TempDir() + "tuvrik_other_mirror_" + std::to_string(getpid()) + ".nnue";
};

// Every legal move of every ply along a seeded playout, each child checked against a full
// refresh after the move, after a null move from it, and after going back.
void CheckPlayouts(Worker& w) {
  Position& pos = w.pos;
  EvalState& eval = w.eval;
  std::mt19937 rng(20261225);
  int checked = 0;
  for (const char* fen : kPlayoutFens) {
    SCOPED_TRACE(fen);
    ASSERT_TRUE(SetPosition(pos, fen).empty());
    ASSERT_TRUE(NetworkAccumulatorIsExact(pos, eval));
    std::vector<Move> line;
    std::vector<UndoInfo> undos(40);
    for (int ply = 0; ply < 40; ++ply) {
      MoveEntry list[MaxMoves];
      const int n = GenerateLegal(pos, 0, list);
      if (n == 0) break;
      for (int i = 0; i < n; ++i) {
        UndoInfo u;
        const Move m = list[i].move;
        Play(w, m, u);
        ASSERT_TRUE(NetworkAccumulatorIsExact(pos, eval)) << MoveToText(pos, m, true) << " at ply " << ply;
        if (!pos.checkers) {
          UndoInfo nu;
          SaveState(pos, nu);
          w.MakeNullMove();
          ASSERT_TRUE(NetworkAccumulatorIsExact(pos, eval)) << "null move after " << MoveToText(pos, m, true);
          w.UnmakeNullMove(nu);
        }
        w.UnmakeMove(m, u);
        ++checked;
      }
      ASSERT_TRUE(NetworkAccumulatorIsExact(pos, eval)) << "back at ply " << ply;
      const Move m = list[rng() % n].move;
      Play(w, m, undos[ply]);
      line.push_back(m);
    }
    // All the way back: each position's accumulator is the one stored for it, or remade.
    for (int ply = static_cast<int>(line.size()) - 1; ply >= 0; --ply) {
      w.UnmakeMove(line[ply], undos[ply]);
      ASSERT_TRUE(NetworkAccumulatorIsExact(pos, eval)) << "unwinding at ply " << ply;
    }
  }
  EXPECT_GT(checked, 5000);
}

TEST(Network, IncrementalAccumulatorEqualsRefreshAtEveryNode) {
  NetworkOn on;
  EachNetwork nets(on.net);
  nets.ForEach([&](const NetworkData&) { CheckPlayouts(on.w); });
}

// A line longer than the log: the log wraps, and evaluations stay exact on the way down and
// back up.
TEST(Network, LogThatWrapsStaysExact) {
  NetworkOn on;
  Position& pos = on.w.pos;
  EvalState& eval = on.w.eval;
  ASSERT_TRUE(SetPosition(pos, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1").empty());
  // a1-a2, e8-e7, a2-a1, e7-e8
  const Move shuttle[4] = {MakeMoveWord(0, 8), MakeMoveWord(60, 52), MakeMoveWord(8, 0), MakeMoveWord(52, 60)};
  std::vector<UndoInfo> undos(FeatureLogSteps + 40);
  for (int i = 0; i < FeatureLogSteps + 40; ++i) {
    Play(on.w, shuttle[i % 4], undos[i]);
    if (i % 37 == 0 || i >= FeatureLogSteps - 3) {
      ASSERT_TRUE(NetworkAccumulatorIsExact(pos, eval)) << i;
    }
  }
  for (int i = FeatureLogSteps + 39; i >= 0; --i) {
    on.w.UnmakeMove(shuttle[i % 4], undos[i]);
    if (i % 37 == 0 || i >= FeatureLogSteps) {
      ASSERT_TRUE(NetworkAccumulatorIsExact(pos, eval)) << i;
    }
  }
}

// A position set from a FEN while moves are logged is noticed: no stale accumulator is used.
TEST(Network, NewPositionIsNeverEvaluatedFromAStaleAccumulator) {
  NetworkOn on;
  Position& pos = on.w.pos;
  EvalState& eval = on.w.eval;
  ASSERT_TRUE(SetPosition(pos, kPlayoutFens[1]).empty());
  const int kiwipete = NetworkEvaluate(pos, eval);
  ASSERT_TRUE(SetPosition(pos, kPlayoutFens[0]).empty());
  const int start = NetworkEvaluate(pos, eval);
  EXPECT_EQ(start, NetworkEvaluateFromScratch(on.net, pos));
  UndoInfo u;
  Play(on.w, MakeMoveWord(12, 28), u);  // e2e4
  EXPECT_TRUE(NetworkAccumulatorIsExact(pos, eval));
  ASSERT_TRUE(SetPosition(pos, kPlayoutFens[1]).empty());
  EXPECT_EQ(NetworkEvaluate(pos, eval), kiwipete);
  // As a front end may send it: a move played from an evaluated position, then a new position
  // and a move from that, with no evaluation between.
  ASSERT_TRUE(SetPosition(pos, kPlayoutFens[0]).empty());
  NetworkEvaluate(pos, eval);
  Play(on.w, MakeMoveWord(12, 28), u);  // e2e4
  ASSERT_TRUE(SetPosition(pos, kPlayoutFens[1]).empty());
  UndoInfo u2;
  Play(on.w, MakeMoveWord(0, 3), u2);  // a1d1
  EXPECT_TRUE(NetworkAccumulatorIsExact(pos, eval));
}

TEST(Network, VectorAndPlainCodeAgreeWithTheReference) {
  NetworkOn on;
  Position& pos = on.w.pos;
  EvalState& eval = on.w.eval;
  EachNetwork nets(on.net);
  // The built-in first layer with eight output buckets, each its own variation of one output
  // of the built-in network, so a wrong bucket shows as a wrong value.
  const NetworkData& builtIn = nets.BuiltIn();
  NetworkData bucketed = builtIn;
  const std::vector<int16_t> w2(builtIn.w2.begin(), builtIn.w2.begin() + 2 * builtIn.hidden);
  bucketed.outputs = 8;
  bucketed.w2.clear();
  bucketed.b2.clear();
  for (int b = 0; b < 8; ++b) {
    for (size_t i = 0; i < w2.size(); ++i)
      bucketed.w2.push_back(static_cast<int16_t>(std::clamp(w2[i] + (static_cast<int>(i) % 7 - 3) * b, -127, 127)));
    bucketed.b2.push_back(builtIn.b2[0] + 20000 * b);
  }
  const std::string bucketedFile = ::testing::TempDir() + "tuvrik_bucketed_" + std::to_string(getpid()) + ".nnue";
  ASSERT_EQ(SaveNetwork(bucketedFile, bucketed), "");
  auto check = [&](const NetworkData& net) {
    for (const char* fen : kPlayoutFens) {
      SCOPED_TRACE(fen);
      ASSERT_TRUE(SetPosition(pos, fen).empty());
      PieceOnSquare pieces[32];
      int count = 0;
      for (int s = 0; s < 64; ++s)
        if (pos.board[s]) pieces[count++] = {static_cast<uint8_t>(s), static_cast<uint8_t>(pos.board[s])};
      const int reference = EvaluateNetworkReference(net, pieces, count, pos.sideToMove);
      SetNetworkPlainCode(false);
      EXPECT_EQ(NetworkEvaluateFromScratch(on.net, pos), reference);
      EXPECT_EQ(NetworkEvaluate(pos, eval), reference);
      SetNetworkPlainCode(true);
      EXPECT_EQ(NetworkEvaluateFromScratch(on.net, pos), reference);
      EXPECT_EQ(NetworkEvaluate(pos, eval), reference);
    }
  };
  nets.ForEach(check);
  ASSERT_EQ(LoadNetworkFile(on.net, bucketedFile), "");
  check(bucketed);
  std::remove(bucketedFile.c_str());
}

// The colour mirror of a position has the same value: the inputs are seen from each side.
TEST(Network, ColourMirrorHasTheSameValue) {
  NetworkOn on;
  Position pos{};
  const char* const pairs[][2] = {
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
       "r3k2r/pppbbppp/2n2q1P/1P2p3/3pn3/BN2PNP1/P1PPQPB1/R3K2R b KQkq - 0 1"},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "8/4p1p1/8/1r3P1K/kp5R/3P4/2P5/8 b - - 0 1"},
  };
  for (const auto& p : pairs) {
    ASSERT_TRUE(SetPosition(pos, p[0]).empty());
    const int a = NetworkEvaluateFromScratch(on.net, pos);
    ASSERT_TRUE(SetPosition(pos, p[1]).empty());
    EXPECT_EQ(NetworkEvaluateFromScratch(on.net, pos), a) << p[0];
  }
}

// With the network on, the static evaluation is the network's, damped by the fifty-move count,
// except in endings the material table hands to a function of their own.
TEST(Network, EvaluateUsesTheNetworkExceptInKnownEndings) {
  NetworkOn on;
  Position& pos = on.w.pos;
  EvalState& eval = on.w.eval;
  ASSERT_TRUE(SetPosition(pos, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 3").empty());
  EXPECT_EQ(Evaluate(pos, eval), NetworkEvaluate(pos, eval));
  ASSERT_TRUE(SetPosition(pos, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 50 30").empty());
  EXPECT_EQ(Evaluate(pos, eval), NetworkEvaluate(pos, eval) * 50 / 100);
  ASSERT_TRUE(SetPosition(pos, "8/8/8/3k4/8/8/8/R3K3 w - - 0 1").empty());  // KRK
  const int special = Evaluate(pos, eval);
  eval.useNetwork = false;
  EXPECT_EQ(special, Evaluate(pos, eval));
}

std::string WriteBytes(const std::string& name, const std::string& bytes) {
  const std::string path = testing::TempDir() + std::to_string(getpid()) + "_" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// EvalFile: a good file is taken, a bad one refused with the reason while the network in use
// stays (the evaluation shown by «eval» is unchanged), and <built-in> goes back.
TEST(NetworkTranscript, EvalFileLoadsGoodFilesAndRefusesBadOnes) {
  const std::string good = ReadBytes(kNetworkFile);
  ASSERT_GT(good.size(), NetHeaderBytes);
  std::string badMagic = good;
  badMagic[0] = 'X';
  std::string badSum = good;
  badSum[good.size() - 3] ^= 1;
  const std::string goodPath = WriteBytes("net_good.nnue", good);
  const std::string truncated = WriteBytes("net_short.nnue", good.substr(0, good.size() / 2));
  const std::string magic = WriteBytes("net_magic.nnue", badMagic);
  const std::string sum = WriteBytes("net_sum.nnue", badSum);
  // Larger than any network, without taking the disk space.
  const std::string huge = WriteBytes("net_huge.nnue", "");
  ASSERT_EQ(truncate(huge.c_str(), off_t{65} << 20), 0);

  EngineOptions options;
  options.args = {"setoption name EvalNetwork value true",
                  "setoption name EvalFile value " + goodPath,
                  "setoption name EvalFile value " + truncated,
                  "setoption name EvalFile value " + magic,
                  "setoption name EvalFile value " + sum,
                  "setoption name EvalFile value /no/such/dir/net.nnue",
                  "setoption name EvalFile value /dev/zero",
                  "setoption name EvalFile value " + huge,
                  "setoption name EvalFile value <built-in>",
                  "position startpos",
                  "go depth 6"};
  const TranscriptResult r = RunTranscript("quit\n", options);
  EXPECT_EQ(r.exitCode, 0);
  const auto has = [&](const std::string& text) { return r.output.find(text) != std::string::npos; };
  EXPECT_TRUE(has("info string EvalFile " + goodPath + " loaded\n")) << r.output;
  EXPECT_TRUE(has("info string EvalFile " + truncated + " not loaded: truncated; keeping " + goodPath + "\n"))
      << r.output;
  EXPECT_TRUE(has("info string EvalFile " + magic + " not loaded: wrong magic; keeping " + goodPath + "\n"));
  EXPECT_TRUE(has("info string EvalFile " + sum + " not loaded: checksum mismatch; keeping " + goodPath + "\n"));
  EXPECT_TRUE(has("info string EvalFile /no/such/dir/net.nnue not loaded: cannot open file; keeping " +
                  goodPath + "\n"));
  EXPECT_TRUE(has("info string EvalFile /dev/zero not loaded: not a regular file; keeping " + goodPath + "\n"));
  EXPECT_TRUE(has("info string EvalFile " + huge + " not loaded: file too large; keeping " + goodPath + "\n"));
  EXPECT_TRUE(has("info string EvalFile <built-in> loaded\n"));
  EXPECT_TRUE(has("bestmove "));
  std::remove(huge.c_str());
}

// Only a regular file is read: a FIFO would block the engine in open() for ever, and its own
// standard input would swallow the commands that follow as network bytes. Each is refused and
// the next commands are answered.
TEST(NetworkTranscript, EvalFileRefusesWhatIsNotARegularFile) {
  TempDir dir;
  const std::string fifo = dir.Path() + "/net.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string lines = "setoption name EvalFile value " + fifo + "\n" +
                            "setoption name EvalFile value /dev/stdin\n" +
                            "setoption name EvalFile value " + dir.Path() + "\n" +
                            "isready\n";
  const TranscriptResult r = RunTranscript(lines + "quit\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "info string EvalFile " + fifo + " not loaded: not a regular file; keeping <built-in>\n"
                      "info string EvalFile /dev/stdin not loaded: not a regular file; keeping <built-in>\n"
                      "info string EvalFile " + dir.Path() + " not loaded: not a regular file; keeping <built-in>\n"
                      "readyok\n");
}

// The path is the value as sent, only its ends trimmed: inner runs of blanks stay.
TEST(NetworkTranscript, EvalFileKeepsBlanksInThePath) {
  TempDir dir;
  const std::string path = dir.Path() + "/my  net.nnue";
  dir.WriteFile("my  net.nnue", ReadBytes(kNetworkFile));
  const TranscriptResult r = RunTranscript("setoption name EvalFile value   " + path + "  \nquit\n");
  EXPECT_EQ(r.output, "info string EvalFile " + path + " loaded\n");
}

// Networks that pass every load check but value everything far beyond any real position, one
// way and the other: the search still answers within its limits, and "stop" and "quit" work.
TEST(NetworkTranscript, NetworksAtTheLimitsLeaveTheSearchWorking) {
  TempDir dir;
  for (const int sign : {1, -1}) {
    SCOPED_TRACE(sign > 0 ? "largest values" : "smallest values");
    NetworkData net;
    net.hidden = 32;
    net.w1.assign(768 * 32, NetMaxW1);
    net.b1.assign(32, NetMaxW1);
    net.w2.assign(64, static_cast<int16_t>(sign * NetMaxW2));
    net.b2 = {sign * NetMaxB2};
    const std::string path = dir.Path() + "/limit.nnue";
    ASSERT_EQ(SaveNetwork(path, net), "");
    EngineProcess engine;
    ASSERT_TRUE(engine.Write("setoption name EvalNetwork value true\nsetoption name EvalFile value " + path +
                             "\nposition startpos\ngo depth 1\n"));
    ASSERT_TRUE(engine.WaitForOutput("bestmove ", 10000)) << engine.Output().substr(0, 2000);
    ASSERT_TRUE(engine.Write("position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1\n"
                             "go infinite\n"));
    engine.Collect(200);
    ASSERT_TRUE(engine.Write("stop\nisready\n"));
    ASSERT_TRUE(engine.WaitForOutput("readyok", 10000)) << engine.Output().substr(0, 2000);
    ASSERT_TRUE(engine.Write("go infinite\n"));
    engine.Collect(200);
    ASSERT_TRUE(engine.Write("quit\n"));
    EXPECT_EQ(engine.WaitForExit(10000), 0);
    const std::string& out = engine.Output();
    EXPECT_EQ(CountOf(out, "bestmove "), 2) << out.substr(0, 2000);  // "quit" ends the last search without one
    EXPECT_NE(out.find("info string EvalFile " + path + " loaded"), std::string::npos);
  }
  // In the engine too, the value is cut to the widest, in both the vector and the plain code.
  NetworkOn on;
  Position& pos = on.w.pos;
  EvalState& eval = on.w.eval;
  for (const bool plain : {false, true}) {
    SetNetworkPlainCode(plain);
    ASSERT_EQ(LoadNetworkFile(on.net, dir.Path() + "/limit.nnue"), "");
    ASSERT_TRUE(SetPosition(pos, StartFen).empty());
    EXPECT_EQ(NetworkEvaluateFromScratch(on.net, pos), -NetMaxValue);
    EXPECT_EQ(NetworkEvaluate(pos, eval), -NetMaxValue);
  }
}

}  // namespace

namespace {

// Helpers evaluate with the network too, each thread from its own accumulators; a network
// loaded between searches reaches them all.
TEST(NetworkTranscript, ThreadedSearchWithTheNetwork) {
  const std::string path = testing::TempDir() + "net_threads_" + std::to_string(getpid()) + ".nnue";
  std::ofstream(path, std::ios::binary) << ReadBytes(kNetworkFile);
  EngineOptions options;
  options.args = {"setoption name Threads value 3",
                  "setoption name EvalNetwork value true",
                  "position startpos moves e2e4 e7e5 g1f3 b8c6",
                  "go depth 9",
                  "setoption name EvalFile value " + path,
                  "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                  "go depth 8"};
  // The engine ends by itself after its command-line lines. Nothing is written to it: a line
  // on its input (a "quit" sent too early) would be read by a search's look at the input and
  // end that search.
  EngineProcess engine(options);
  EXPECT_EQ(engine.WaitForExit(120000), 0);
  EXPECT_EQ(CountOf(engine.Output(), "bestmove "), 2) << engine.Output();
  EXPECT_NE(engine.Output().find("info string EvalFile " + path + " loaded"), std::string::npos);
}

}  // namespace
