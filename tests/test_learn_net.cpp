#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "board/position.h"
#include "eval/netfile.h"
#include "eval/nnue.h"
#include "learn/trainer.h"
#include "search/score.h"
#include "test_support.h"
#include "transcript.h"

namespace {

// A scratch folder for the test's files, removed afterwards.
class ScratchDir {
 public:
  // mkdtemp replaces the X characters in place and creates the folder, so it needs a writable
  // buffer and not a constant string. The unique name keeps parallel test runs apart.
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tuvrik-net-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  // Removes the folder with its contents, also when a failed ASSERT leaves the test early.
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  std::string File(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // An int, not a byte, so that a stored 0xFF can be told from EOF.
  int c;
  while (f && (c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  if (f) std::fclose(f);
  return bytes;
}

// Opening with "wb" empties an existing file first, so a shorter spoiled version leaves no old
// bytes at the end.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A linear congruential generator that wraps modulo 2^64. The low bits of such a generator repeat
// quickly, so the upper 31 are returned, which also fit an int. The state is advanced through the
// reference.
uint64_t Next(uint64_t& s) {
  s = s * 6364136223846793005ULL + 1442695040888963407ULL;
  return s >> 33;
}

// Sizes follow the layout: one set of input weights per king bucket, one bias per hidden unit, and
// 2 * hidden output weights plus one bias per output, since the two sides' halves are weighted
// separately. The draws run in a fixed order, so a seed and a shape name one network.
NetworkData RandomNetwork(int hidden, uint64_t seed, int outputs = 1, int kingBuckets = 1) {
  NetworkData n;
  n.hidden = hidden;
  n.outputs = outputs;
  n.kingBuckets = kingBuckets;
  n.w1.resize(static_cast<size_t>(kingBuckets) * NetInputs * hidden);
  n.b1.resize(hidden);
  n.w2.resize(2 * hidden * outputs);
  // The remainder is cast to int before the subtraction, which would wrap in unsigned arithmetic.
  // The weights fall in -60 to 100.
  for (auto& w : n.w1) w = static_cast<int16_t>(static_cast<int>(Next(seed) % 161) - 60);
  for (auto& b : n.b1) b = static_cast<int16_t>(static_cast<int>(Next(seed) % 201) - 100);
  for (auto& w : n.w2) w = static_cast<int16_t>(static_cast<int>(Next(seed) % 255) - 127);
  for (int b = 0; b < outputs; ++b) n.b2.push_back(-12345 + 3000 * b);
  return n;
}

bool SameNetwork(const NetworkData& a, const NetworkData& b) {
  return a.hidden == b.hidden && a.outputs == b.outputs && a.kingBuckets == b.kingBuckets && a.mirrored == b.mirrored && a.w1 == b.w1 && a.b1 == b.b1 && a.w2 == b.w2 && a.b2 == b.b2;
}

// Stores the value lowest byte first: 769, or 0x301, becomes 01 03 00 00.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The checksum covers the bytes after the header and sits at offset 36. Recomputing it after a
// payload edit lets the parser get past the checksum to the checks that follow.
void FixChecksum(std::vector<uint8_t>& b) {
  const uint64_t sum = NetworkChecksum(b.data() + NetHeaderBytes, b.size() - NetHeaderBytes);
  for (int i = 0; i < 8; ++i) b[36 + i] = static_cast<uint8_t>(sum >> (8 * i));
}

// The pieces and side to move of a FEN's first two fields.
int FenPieces(const std::string& fen, PieceOnSquare out[32], int& sideToMove) {
  // A letter's index is its piece code: white pawn to king are 1 to 6, black 9 to 14, which is the
  // white code plus 8. The blanks fill the codes in between.
  const char* letters = " PNBRQK  pnbrqk";
  int n = 0, rank = 7, file = 0;
  size_t i = 0;
  for (; fen[i] != ' '; ++i) {
    const char c = fen[i];
    if (c == '/') --rank, file = 0;
    else if (c >= '1' && c <= '8') file += c - '0';
    else out[n++] = {static_cast<uint8_t>(rank * 8 + file++),
                     static_cast<uint8_t>(std::strchr(letters, c) - letters)};
  }
  sideToMove = fen[i + 1] == 'b';
  return n;
}

// Records in the training file's layout, built here by hand.
TrainingRecord MakeRecord(const PieceOnSquare* pieces, int count, int stm, int score, int result) {
  // Has to start zeroed, because the piece codes are merged in with OR, half a byte at a time.
  TrainingRecord r{};
  uint64_t occupied = 0;
  // Indexing the codes by square lets the pieces arrive in any order and still be written in
  // rising square order, which the occupancy bits imply.
  int code[64] = {};
  for (int k = 0; k < count; ++k) {
    occupied |= 1ULL << pieces[k].square;
    code[pieces[k].square] = pieces[k].piece;
  }
  int n = 0;
  for (int s = 0; s < 64; ++s)
    if (occupied >> s & 1) r.bytes[8 + n / 2] |= static_cast<uint8_t>(code[s] << (4 * (n & 1))), ++n;
  for (int i = 0; i < 8; ++i) r.bytes[i] = static_cast<uint8_t>(occupied >> (8 * i));
  // The side to move is the top bit and 64 means no en passant square, so the byte is 64 for White
  // and 192 for Black.
  r.bytes[24] = static_cast<uint8_t>(stm << 7 | 64);
  r.bytes[26] = 1;
  // The score is stored in two's complement, low byte first: -300 is 0xFED4, so D4 and then FE.
  r.bytes[28] = static_cast<uint8_t>(score & 0xFF);
  r.bytes[29] = static_cast<uint8_t>((score >> 8) & 0xFF);
  r.bytes[30] = static_cast<uint8_t>(result);
  return r;
}

// Random positions scored by material from the side to move's view, with results drawn so
// that sigmoid(score / 200) is the chance of a win: something a network can learn quickly.
std::vector<TrainingRecord> MaterialRecords(int count, uint64_t seed) {
  const int value[7] = {0, 100, 300, 300, 500, 900, 0};
  std::vector<TrainingRecord> records;
  while (static_cast<int>(records.size()) < count) {
    PieceOnSquare p[32];
    bool used[64] = {};
    int n = 0, material = 0;
    // Draws squares from lo up to but not including hi until a free one turns up. At most 13
    // pieces are placed in a range of 48 or more squares, so the loop finds one.
    auto place = [&](int piece, int lo, int hi) {
      int s;
      do s = lo + static_cast<int>(Next(seed) % (hi - lo)); while (used[s]);
      used[s] = true;
      p[n++] = {static_cast<uint8_t>(s), static_cast<uint8_t>(piece)};
    };
    // Both kings go first, so every record has one of each. Nothing else about legality is
    // checked, and the kings may stand side by side.
    place(6, 0, 64);
    place(14, 0, 64);
    const int extra = static_cast<int>(Next(seed) % 12);
    for (int k = 0; k < extra; ++k) {
      const int type = 1 + static_cast<int>(Next(seed) % 5), colour = static_cast<int>(Next(seed) % 2);
      // Pawns are kept to squares 8 to 55, off the first and last ranks.
      type == 1 ? place(colour * 8 + type, 8, 56) : place(colour * 8 + type, 0, 64);
      material += colour == 0 ? value[type] : -value[type];
    }
    const int stm = static_cast<int>(Next(seed) % 2);
    const int score = stm == 0 ? material : -material;
    // With a score of 200 the sigmoid is 0.731. Scaled by 0.9 it gives a win for u below 0.658,
    // then a draw up to 0.758, and a loss for the rest.
    const double win = 1 / (1 + std::exp(-score / 200.0));
    const double u = (Next(seed) % 10000) / 10000.0;
    const int result = u < win * 0.9 ? 2 : u < win * 0.9 + 0.1 ? 1 : 0;
    records.push_back(MakeRecord(p, n, stm, score, result));
  }
  return records;
}

}  // namespace

TEST(NetworkFile, SavesAndLoadsTheSameNetwork) {
  ScratchDir dir;
  const NetworkData net = RandomNetwork(16, 7);
  const std::string path = dir.File("a.nnue");
  ASSERT_EQ(SaveNetwork(path, net), "");
  const std::vector<uint8_t> bytes = ReadBytes(path);
  ASSERT_EQ(bytes.size(), NetHeaderBytes + 2 * (768 * 16 + 16 + 32) + 4);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "TVRKNNUE");
  EXPECT_EQ(bytes[16], 16);  // hidden
  NetworkData loaded;
  ASSERT_EQ(LoadNetwork(path, loaded), "");
  EXPECT_TRUE(SameNetwork(loaded, net));
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  NetworkData odd = net;
  odd.w2.pop_back();
  EXPECT_EQ(SaveNetwork(dir.File("b.nnue"), odd), "wrong sizes");
  odd = net;
  odd.outputs = 2;
  EXPECT_EQ(SaveNetwork(dir.File("b.nnue"), odd), "wrong sizes");

  const NetworkData bucketed = RandomNetwork(16, 8, 8);
  ASSERT_EQ(SaveNetwork(path, bucketed), "");
  EXPECT_EQ(ReadBytes(path).size(), NetHeaderBytes + 2 * (768 * 16 + 16 + 8 * 32) + 8 * 4);
  ASSERT_EQ(LoadNetwork(path, loaded), "");
  EXPECT_TRUE(SameNetwork(loaded, bucketed));

  const NetworkData kings = RandomNetwork(16, 9, 2, 4);
  ASSERT_EQ(SaveNetwork(path, kings), "");
  const std::vector<uint8_t> kingBytes = ReadBytes(path);
  EXPECT_EQ(kingBytes.size(), NetHeaderBytes + 2 * (4 * 768 * 16 + 16 + 2 * 32) + 2 * 4);
  EXPECT_EQ(kingBytes[12] | kingBytes[13] << 8, 4 * 768);  // the input count names the layout
  ASSERT_EQ(LoadNetwork(path, loaded), "");
  EXPECT_TRUE(SameNetwork(loaded, kings));
  // A mirrored single set says so by its version; king buckets are mirrored anyway.
  NetworkData mirrored = RandomNetwork(16, 10, 2);
  mirrored.mirrored = true;
  ASSERT_EQ(SaveNetwork(path, mirrored), "");
  EXPECT_EQ(ReadBytes(path)[8], NetVersionMirrored);
  ASSERT_EQ(LoadNetwork(path, loaded), "");
  EXPECT_TRUE(SameNetwork(loaded, mirrored));
  odd = kings;
  odd.mirrored = true;
  EXPECT_EQ(SaveNetwork(dir.File("b.nnue"), odd), "wrong sizes");
  odd = kings;
  odd.kingBuckets = 3;
  EXPECT_EQ(SaveNetwork(dir.File("b.nnue"), odd), "wrong sizes");
  odd.kingBuckets = 1;
  EXPECT_EQ(SaveNetwork(dir.File("b.nnue"), odd), "wrong sizes");
  // A hidden size the engine cannot use is never written.
  EXPECT_EQ(SaveNetwork(dir.File("b.nnue"), RandomNetwork(24, 9)), "wrong sizes");
  EXPECT_FALSE(std::filesystem::exists(dir.File("b.nnue")));
  EXPECT_EQ(SaveNetwork(dir.File("no/such/folder.nnue"), net), "cannot write file");
}

// spoil edits a copy of a good file in place, and error is the exact message both ParseNetwork and
// LoadNetwork must give.
struct BadFile {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> spoil;
  const char* error;
};

TEST(NetworkFile, RefusesBadFilesAndKeepsTheOutput) {
  ScratchDir dir;
  const std::string path = dir.File("good.nnue");
  ASSERT_EQ(SaveNetwork(path, RandomNetwork(16, 3)), "");
  const std::vector<uint8_t> good = ReadBytes(path);
  const BadFile cases[] = {
      {"magic", [](auto& b) { b[3] = 'X'; }, "wrong magic"},
      {"version", [](auto& b) { Put32(b, 8, 3); }, "unsupported version 3"},
      {"version 0", [](auto& b) { Put32(b, 8, 0); }, "unsupported version 0"},
      {"mirrored set", [](auto& b) { Put32(b, 8, NetVersionMirrored); }, ""},
      {"mirrored king buckets", [](auto& b) { Put32(b, 8, NetVersionMirrored), Put32(b, 12, 4 * 768); }, "wrong sizes"},
      {"inputs", [](auto& b) { Put32(b, 12, 769); }, "wrong sizes"},
      {"three king buckets", [](auto& b) { Put32(b, 12, 3 * 768); }, "wrong sizes"},
      {"king buckets larger than the payload", [](auto& b) { Put32(b, 12, 4 * 768); }, "truncated"},
      {"hidden 0", [](auto& b) { Put32(b, 16, 0); }, "wrong sizes"},
      {"outputs 0", [](auto& b) { Put32(b, 20, 0); }, "wrong sizes"},
      {"outputs 17", [](auto& b) { Put32(b, 20, 17); }, "wrong sizes"},
      {"outputs larger than the payload", [](auto& b) { Put32(b, 20, 2); }, "truncated"},
      {"hidden larger than the payload", [](auto& b) { Put32(b, 16, 32); }, "truncated"},
      {"hidden 24", [](auto& b) { Put32(b, 16, 24); }, "hidden size 24 is not a multiple of 16"},
      {"hidden 8", [](auto& b) { Put32(b, 16, 8); }, "hidden size 8 is not a multiple of 16"},
      {"quantisation", [](auto& b) { Put32(b, 24, 127); }, "unsupported quantisation"},
      {"short header", [](auto& b) { b.resize(30); }, "truncated"},
      {"empty", [](auto& b) { b.clear(); }, "truncated"},
      {"payload cut", [](auto& b) { b.pop_back(); }, "truncated"},
      {"trailing byte", [](auto& b) { b.push_back(0); }, "trailing bytes"},
      {"payload changed", [](auto& b) { b[NetHeaderBytes + 100] ^= 1; }, "checksum mismatch"},
      {"checksum changed", [](auto& b) { b[40] ^= 0x80; }, "checksum mismatch"},
      {"weight too wide", [](auto& b) { b[NetHeaderBytes] = 0xFF, b[NetHeaderBytes + 1] = 0x7F, FixChecksum(b); },
       "weights out of range"},
      // The last four bytes are the output bias.
      {"output bias at the limit", [](auto& b) { Put32(b, b.size() - 4, NetMaxB2), FixChecksum(b); }, ""},
      {"output bias too wide", [](auto& b) { Put32(b, b.size() - 4, NetMaxB2 + 1), FixChecksum(b); },
       "output bias out of range"},
      {"output bias too wide below", [](auto& b) { Put32(b, b.size() - 4, static_cast<uint32_t>(-NetMaxB2 - 1)), FixChecksum(b); },
       "output bias out of range"},
  };
  const NetworkData before = RandomNetwork(2, 99);
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = good;
    c.spoil(bytes);
    NetworkData out = before;
    EXPECT_EQ(ParseNetwork(bytes.data(), bytes.size(), out), c.error) << c.name;
    EXPECT_EQ(SameNetwork(out, before), *c.error != 0) << c.name;
    out = before;
    WriteBytes(path, bytes);
    EXPECT_EQ(LoadNetwork(path, out), c.error) << c.name;
    EXPECT_EQ(SameNetwork(out, before), *c.error != 0) << c.name;
  }
  NetworkData out = before;
  EXPECT_EQ(LoadNetwork(dir.File("missing.nnue"), out), "cannot open file");
  EXPECT_TRUE(SameNetwork(out, before));
}

TEST(NetworkReference, HandMadeNetworkGivesTheHandValue) {
  // Two hidden units; white king e1, pawn e2, black king e8. White's view sees its king as
  // feature 324, its pawn as 12 and the black king as 764; black's view sees its own king as
  // 324, the white king as 764 and the pawn as 436.
  NetworkData net;
  net.hidden = 2;
  net.w1.assign(768 * 2, 0);
  // A weight's index is feature * hidden + unit. Feature 436 is the pawn as an enemy piece: 384
  // for the other colour plus e2 with its rank flipped, 52. Feature 764 keeps weight 0, so the
  // enemy king adds nothing.
  net.w1[12 * 2 + 0] = 200;
  net.w1[324 * 2 + 0] = 50;
  net.w1[436 * 2 + 1] = 300;
  net.b1 = {0, 20};
  // The first two weights apply to the side to move's half and the last two to the opponent's,
  // which is why changing the side to move changes the value.
  net.w2 = {64, -32, 10, 5};
  net.b2 = {1000};
  PieceOnSquare pieces[32];
  int stm = 0;
  const int n = FenPieces("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", pieces, stm);
  ASSERT_EQ(n, 3);
  // White to move: accumulators (250, 20) and (50, 255 clamped from 320).
  // (250*250*64 - 20*20*32 + 50*50*10 + 255*255*5) / 255 = 17009; (17009 + 1000) * 400 / 16320.
  EXPECT_EQ(EvaluateNetworkReference(net, pieces, n, 0), 441);
  // Black to move: the halves swap; -1293800 / 255 = -5073 and -4073 * 400 / 16320 = -99.83,
  // both cut toward zero.
  EXPECT_EQ(EvaluateNetworkReference(net, pieces, n, 1), -99);
}

TEST(NetworkReference, ColourMirrorGivesTheSameValue) {
  const NetworkData net = RandomNetwork(16, 5);
  const char* fens[] = {
      "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
  };
  for (const char* fen : fens) {
    PieceOnSquare pieces[32], mirrored[32];
    int stm = 0;
    const int n = FenPieces(fen, pieces, stm);
    // XOR with 56 flips the rank and XOR with 8 the piece's colour. Together with the other side
    // to move, this is the same position seen from the opposite chair.
    for (int k = 0; k < n; ++k)
      mirrored[k] = {static_cast<uint8_t>(pieces[k].square ^ 56), static_cast<uint8_t>(pieces[k].piece ^ 8)};
    const int value = EvaluateNetworkReference(net, pieces, n, stm);
    EXPECT_EQ(EvaluateNetworkReference(net, mirrored, n, 1 - stm), value) << fen;
    EXPECT_NE(EvaluateNetworkReference(net, pieces, n, 1 - stm), value) << fen;  // stm matters
  }
}

// The king views of the 4-bucket layout, from each side, and the feature a view gives.
TEST(NetworkReference, KingSquarePicksTheView) {
  struct Row {
    int perspective, king, view;
  };
  // A view is twice the bucket, plus 1 when the king stands on files e to h: e1 is in bucket 1 and
  // mirrored, so 3. Black's king has its rank flipped first, so g8 (62) becomes g1 (6) and gives
  // view 1.
  const Row rows[] = {
      {0, 6, 1},   // g1: bucket 0, mirrored
      {0, 1, 0},   // b1
      {0, 4, 3},   // e1: bucket 1, mirrored
      {0, 3, 2},   // d1
      {0, 12, 5},  // e2
      {0, 11, 4},  // d2
      {0, 63, 7},  // h8
      {0, 16, 6},  // a3
      {1, 62, 1},  // g8 seen by black: its g1
      {1, 59, 2},  // d8
      {1, 52, 5},  // e7
      {1, 0, 6},   // a1: black's a8
  };
  for (const Row& r : rows) {
    EXPECT_EQ(NetworkKingView(r.perspective, r.king, 4), r.view) << r.perspective << " " << r.king;
    // With a single bucket the view is 0 for any king square, so no mirroring takes place.
    EXPECT_EQ(NetworkKingView(r.perspective, r.king, 1), 0);
  }
  // White pawn on b2 seen by white with its king on g1 (bucket 0, mirrored): the pawn's g2.
  EXPECT_EQ(NetworkFeature(0, 1, 9, NetworkKingView(0, 6, 4)), 14);
  // Black knight on c6 seen by white, king on e2 (bucket 2, mirrored): f6 in bucket 2's set.
  EXPECT_EQ(NetworkFeature(0, 10, 42, 5), 2 * 768 + 384 + 64 + 45);
  EXPECT_EQ(NetworkFeature(0, 10, 42), 384 + 64 + 42);
}

// With king buckets, or one mirrored set, the board is mirrored to the king's side: a position
// and its mirror across the d/e line have the same value, and the colour mirror does too.
TEST(NetworkReference, KingBucketNetworkIsSymmetric) {
  NetworkData oneSet = RandomNetwork(16, 32, 8);
  oneSet.mirrored = true;
  for (const NetworkData& net : {RandomNetwork(16, 31, 8, 4), oneSet}) {
    SCOPED_TRACE(net.kingBuckets);
    const char* fens[] = {
        "r4rk1/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w - - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "4k3/8/8/8/8/8/3K4/7R b - - 0 1",
        "2kr4/ppp5/8/8/8/8/8/4K3 w - - 0 1",
    };
    for (const char* fen : fens) {
      PieceOnSquare pieces[32], files[32], colours[32];
      int stm = 0;
      const int n = FenPieces(fen, pieces, stm);
      for (int k = 0; k < n; ++k) {
        files[k] = {static_cast<uint8_t>(pieces[k].square ^ 7), pieces[k].piece};
        colours[k] = {static_cast<uint8_t>(pieces[k].square ^ 56), static_cast<uint8_t>(pieces[k].piece ^ 8)};
      }
      const int value = EvaluateNetworkReference(net, pieces, n, stm);
      EXPECT_EQ(EvaluateNetworkReference(net, files, n, stm), value) << fen;
      EXPECT_EQ(EvaluateNetworkReference(net, colours, n, 1 - stm), value) << fen;
      // Without buckets or the mirror the same first weights see another position.
      NetworkData plain = net;
      plain.kingBuckets = 1;
      plain.w1.resize(static_cast<size_t>(NetInputs) * net.hidden);
      plain.mirrored = false;
      EXPECT_NE(EvaluateNetworkReference(plain, files, n, stm), EvaluateNetworkReference(plain, pieces, n, stm)) << fen;
    }
  }
}

TEST(NetworkReference, PieceCountPicksTheOutputBucket) {
  struct Row {
    int pieces, outputs, bucket;
  };
  // Counts start at 2, the bare kings. With 8 outputs a bucket spans four counts: 2 to 5 give 0, 6
  // to 9 give 1, and 30 to 32 give 7. Counts outside the range, such as 0 and 40, are held to the
  // first and last bucket.
  const Row rows[] = {{2, 1, 0}, {32, 1, 0}, {2, 8, 0}, {5, 8, 0}, {6, 8, 1}, {17, 8, 3},
                      {29, 8, 6}, {30, 8, 7}, {32, 8, 7}, {0, 8, 0}, {40, 8, 7}, {32, 16, 15}};
  for (const Row& r : rows)
    EXPECT_EQ(NetworkBucket(r.pieces, r.outputs), r.bucket) << r.pieces << " pieces, " << r.outputs;

  // A bucketed network values each position as the one-output network of its bucket's weights.
  const NetworkData net = RandomNetwork(16, 21, 8);
  const char* fens[] = {
      "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
  };
  for (const char* fen : fens) {
    PieceOnSquare pieces[32];
    int stm = 0;
    const int n = FenPieces(fen, pieces, stm);
    const int bucket = NetworkBucket(n, 8);
    NetworkData single = net;
    single.outputs = 1;
    // A bucket's weights are 2 * 16 = 32 consecutive values. The second position has 10 pieces, so
    // it falls in bucket 2 and takes weights 64 to 95.
    single.w2.assign(net.w2.begin() + bucket * 32, net.w2.begin() + (bucket + 1) * 32);
    single.b2 = {net.b2[bucket]};
    EXPECT_EQ(EvaluateNetworkReference(net, pieces, n, stm), EvaluateNetworkReference(single, pieces, n, stm)) << fen;
  }
}

TEST(Trainer, ReadsWholeRecordsAndNamesMissingFiles) {
  ScratchDir dir;
  const std::vector<TrainingRecord> records = MaterialRecords(3, 1);
  std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(records.data()),
                             reinterpret_cast<const uint8_t*>(records.data()) + 3 * 32);
  // Leaves 80 bytes, which is two full records and half of the third. The half must be reported as
  // a tail of 16 bytes and not returned as a record.
  bytes.resize(2 * 32 + 16);  // a file whose last record is still being written
  WriteBytes(dir.File("part.bin"), bytes);
  std::vector<TrainingRecord> read;
  size_t tail = 0;
  EXPECT_EQ(ReadRecords(dir.File("part.bin"), read, tail), "");
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(tail, 16u);
  EXPECT_EQ(std::memcmp(read.data(), records.data(), 64), 0);
  EXPECT_EQ(ReadRecords(dir.File("none.bin"), read, tail), "cannot open " + dir.File("none.bin"));
  // The failed open must leave the two records read before in place.
  EXPECT_EQ(read.size(), 2u);
}

TEST(Trainer, TwoThreadsLearnMaterialAndTheQuantisedNetworkAgrees) {
  std::vector<TrainingRecord> records = MaterialRecords(4000, 11);
  const double k = FitScale(records);
  EXPECT_GT(k, 140);  // the results were drawn with K = 200
  EXPECT_LT(k, 280);

  struct Shape {
    int outputs, kingBuckets;
    bool kingMirror;
    double rms;  // bound on the rounding's root mean square effect, in centipawns
  };
  for (const auto [outputs, kingBuckets, kingMirror, rms] :
       {Shape{1, 1, false, 8}, Shape{4, 1, false, 8}, Shape{4, 4, false, 11}, Shape{4, 1, true, 8}}) {
    SCOPED_TRACE(std::to_string(outputs) + " outputs, " + std::to_string(kingBuckets) + " king buckets" +
                 (kingMirror ? ", mirrored" : ""));
    const TrainerOptions o{.hidden = 16, .outputs = outputs, .kingBuckets = kingBuckets, .epochs = 6, .batch = 128, .lr = 0.01,
                           .lrEnd = 0.001, .wdl = 0.2, .threads = 2, .validation = 0.1, .scale = k,
                           .kingMirror = kingMirror};
    std::vector<EpochReport> reports;
    FloatNetwork net;
    ASSERT_EQ(TrainNetwork(o, records, net, [&](const EpochReport& r, const FloatNetwork&) { reports.push_back(r); }), "");
    ASSERT_EQ(reports.size(), 7u);
    EXPECT_EQ(reports[0].validationPositions, 400u);
    EXPECT_LT(reports.back().validationLoss, reports[0].validationLoss * 0.5);
    EXPECT_LT(reports.back().validationLoss, reports[1].validationLoss);

    // The integers compute the float network of the rounded weights, up to the cuts of the
    // two divisions; the rounding itself moves the value by a few centipawns.
    const NetworkData q = QuantiseNetwork(net);
    EXPECT_EQ(q.mirrored, kingMirror);
    const FloatNetwork rounded = DequantiseNetwork(q);
    double worst = 0, squares = 0, spread = 0, worstRounded = 0;
    for (size_t i = 3600; i < records.size(); ++i) {
      PieceOnSquare pieces[32];
      int stm = 0;
      const int n = RecordPieces(records[i], pieces, stm);
      const double f = EvaluateFloatNetwork(net, pieces, n, stm);
      const int v = EvaluateNetworkReference(q, pieces, n, stm);
      worstRounded = std::max(worstRounded, std::abs(v - EvaluateFloatNetwork(rounded, pieces, n, stm)));
      worst = std::max(worst, std::abs(v - f));
      squares += (v - f) * (v - f);
      spread = std::max(spread, std::abs(f));
    }
    EXPECT_LT(worstRounded, 1.5);
    EXPECT_LT(std::sqrt(squares / 400), rms);
    EXPECT_LT(worst, 40.0);
    EXPECT_GT(spread, 300.0);  // the network does score material, not just zero
  }
}

// Positions of one game lie together, so the validation part is held out in runs: with 128
// slices of 20 records and a tenth held out, the last 2 of each slice.
TEST(Trainer, HoldsOutTheValidationPartInRuns) {
  std::vector<TrainingRecord> records = MaterialRecords(2560, 5);
  for (int i = 0; i < 2560; ++i) {
    records[i].bytes[28] = static_cast<uint8_t>(i & 0xFF);
    records[i].bytes[29] = static_cast<uint8_t>(i >> 8);
  }
  const TrainerOptions o{.hidden = 16, .epochs = 0, .validation = 0.1, .scale = 200};
  FloatNetwork net;
  ASSERT_EQ(TrainNetwork(o, records, net, nullptr), "");
  std::vector<int> held, expected;
  for (size_t i = 2560 - 256; i < records.size(); ++i) held.push_back(RecordScore(records[i]));
  for (int i = 0; i < 2560; ++i)
    if (i % 20 >= 18) expected.push_back(i);
  EXPECT_EQ(held, expected);
  std::vector<int> all;
  for (const auto& r : records) all.push_back(RecordScore(r));
  std::sort(all.begin(), all.end());
  for (int i = 0; i < 2560; ++i) ASSERT_EQ(all[i], i);  // nothing lost or doubled
}

// Training goes on from a network file: its integers come back unchanged, no epoch leaves
// them so, and further epochs start from there rather than afresh.
TEST(Trainer, GoesOnFromANetwork) {
  std::vector<TrainingRecord> records = MaterialRecords(2000, 13);
  for (const int kingBuckets : {1, 4}) {
    SCOPED_TRACE(std::to_string(kingBuckets) + " king buckets");
    TrainerOptions o{.hidden = 16, .outputs = 2, .kingBuckets = kingBuckets, .epochs = 3, .batch = 128, .lr = 0.01,
                     .lrEnd = 0.001, .threads = 2, .validation = 0.1, .scale = 200};
    std::vector<TrainingRecord> data = records;
    FloatNetwork first;
    ASSERT_EQ(TrainNetwork(o, data, first, nullptr), "");
    const NetworkData q = QuantiseNetwork(first);
    EXPECT_TRUE(SameNetwork(QuantiseNetwork(DequantiseNetwork(q)), q));

    o.keepNetwork = true;
    o.epochs = 0;
    data = records;
    FloatNetwork same = DequantiseNetwork(q);
    std::vector<double> loss;
    ASSERT_EQ(TrainNetwork(o, data, same, [&](const EpochReport& r, const FloatNetwork&) { loss.push_back(r.validationLoss); }), "");
    EXPECT_TRUE(SameNetwork(QuantiseNetwork(same), q));

    // A fresh start's loss before its first step is far above the trained network's.
    o.keepNetwork = false;
    data = records;
    FloatNetwork fresh;
    ASSERT_EQ(TrainNetwork(o, data, fresh, [&](const EpochReport& r, const FloatNetwork&) { loss.push_back(r.validationLoss); }), "");
    ASSERT_EQ(loss.size(), 2u);
    EXPECT_LT(loss[0], loss[1] * 0.7);

    o.keepNetwork = true;
    o.epochs = 1;
    o.lr = 0.001;
    data = records;
    FloatNetwork more = DequantiseNetwork(q);
    loss.clear();
    ASSERT_EQ(TrainNetwork(o, data, more, [&](const EpochReport& r, const FloatNetwork&) { loss.push_back(r.validationLoss); }), "");
    ASSERT_EQ(loss.size(), 2u);
    EXPECT_LT(loss[1], loss[0] * 1.05);  // a small step from where it was, not a restart
    EXPECT_FALSE(SameNetwork(QuantiseNetwork(more), q));

    // The shape must be the options'.
    o.hidden = 32;
    FloatNetwork wrong = DequantiseNetwork(q);
    EXPECT_EQ(TrainNetwork(o, data, wrong, nullptr), "the starting network's shape is not the one asked for");
    // So must the mirror, which king buckets have already.
    o.hidden = 16;
    o.kingMirror = true;
    EXPECT_EQ(TrainNetwork(o, data, wrong, nullptr),
              kingBuckets == 1 ? "the starting network's shape is not the one asked for"
                               : "king buckets are mirrored already: the king mirror is for one input set");
  }
}

// Mirrored positions train the rows of the files the data never uses; a position with castling
// rights is never mirrored (its right would move to a rook that is not there).
TEST(Trainer, MirrorTrainsTheOtherWingOnlyWithoutCastling) {
  struct Case {
    bool mirror;
    int rookCode;  // white rook on a1: 4 plain, 7 with a castling right
    bool otherWingTrained;
  };
  for (const auto [mirror, rookCode, otherWingTrained] : {Case{false, 4, false}, Case{true, 4, true}, Case{true, 7, false}}) {
    SCOPED_TRACE(std::string(mirror ? "mirror" : "plain") + ", rook code " + std::to_string(rookCode));
    std::vector<TrainingRecord> records;
    for (int i = 0; i < 256; ++i) {
      // White king b1, rook a1, pawn c2; black king b8.
      const PieceOnSquare p[4] = {{0, static_cast<uint8_t>(rookCode)}, {1, 6}, {10, 1}, {57, 14}};
      records.push_back(MakeRecord(p, 4, i & 1, (i & 1) ? -500 : 500, (i & 1) ? 0 : 2));
    }
    TrainerOptions o{.hidden = 16, .epochs = 0, .batch = 64, .lr = 0.01, .validation = 0, .scale = 200};
    o.mirror = mirror;
    std::vector<TrainingRecord> data = records;
    FloatNetwork start, trained;
    ASSERT_EQ(TrainNetwork(o, data, start, nullptr), "");
    o.epochs = 2;
    data = records;
    ASSERT_EQ(TrainNetwork(o, data, trained, nullptr), "");
    auto rowMoved = [&](int feature) {
      const auto at = static_cast<ptrdiff_t>(feature) * 16;
      return !std::equal(start.w1.begin() + at, start.w1.begin() + at + 16, trained.w1.begin() + at);
    };
    EXPECT_TRUE(rowMoved(NetworkFeature(0, 1, 10)));  // the pawn on c2 itself
    EXPECT_EQ(rowMoved(NetworkFeature(0, 1, 13)), otherWingTrained);  // f2
    EXPECT_EQ(rowMoved(NetworkFeature(0, 4, 7)), otherWingTrained);   // a rook on h1
    EXPECT_EQ(rowMoved(NetworkFeature(0, 6, 6)), otherWingTrained);   // the king on g1
  }
}

TEST(Trainer, SameSeedGivesTheSameNetwork) {
  TrainerOptions o{.hidden = 16, .epochs = 2, .batch = 64, .seed = 42, .scale = 200};
  FloatNetwork a, b, c;
  std::vector<TrainingRecord> first = MaterialRecords(600, 3), second = first, third = first;
  ASSERT_EQ(TrainNetwork(o, first, a, nullptr), "");
  ASSERT_EQ(TrainNetwork(o, second, b, nullptr), "");
  EXPECT_TRUE(SameNetwork(QuantiseNetwork(a), QuantiseNetwork(b)));
  EXPECT_EQ(a.w1, b.w1);
  o.seed = 43;
  ASSERT_EQ(TrainNetwork(o, third, c, nullptr), "");
  EXPECT_NE(a.w1, c.w1);
}

// Networks at the loader's limits: every weight as wide as it may be, and the widest output
// bias. The value is cut to the widest a network may give, however the weights add up.
TEST(NetworkReference, NetworksAtTheLimitsStayInsideTheValueRange) {
  for (const int sign : {1, -1}) {
    NetworkData net;
    net.hidden = 32;
    net.w1.assign(768 * 32, NetMaxW1);
    net.b1.assign(32, NetMaxW1);
    net.w2.assign(64, static_cast<int16_t>(sign * NetMaxW2));
    net.b2 = {sign * NetMaxB2};
    PieceOnSquare pieces[32];
    int stm = 0;
    const int n = FenPieces("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", pieces, stm);
    EXPECT_EQ(EvaluateNetworkReference(net, pieces, n, stm), sign * NetMaxValue);
    // The bias alone reaches the limit too.
    net.w2.assign(64, 0);
    EXPECT_EQ(EvaluateNetworkReference(net, pieces, n, stm), sign * NetMaxValue);
  }
  static_assert(NetMaxValue < MateThreshold, "inside the scores the search keeps for mates");
}

// What the trainer reads must be records: anything else is refused before training, with how
// many records are bad and where the first one is.
TEST(Trainer, RefusesWhatIsNotRecords) {
  ScratchDir dir;
  std::vector<TrainingRecord> read;
  size_t tail = 0;
  EXPECT_EQ(ReadRecords(dir.File(""), read, tail), dir.File("") + " is not a regular file");
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  EXPECT_EQ(ReadRecords(dir.File("fifo"), read, tail), dir.File("fifo") + " is not a regular file");
  EXPECT_TRUE(read.empty());

  // Random bytes: 2000 "records" that are not.
  std::vector<uint8_t> noise(64000);
  uint64_t seed = 77;
  for (auto& b : noise) b = static_cast<uint8_t>(Next(seed));
  WriteBytes(dir.File("noise.bin"), noise);
  const std::string error = ReadRecords(dir.File("noise.bin"), read, tail);
  EXPECT_EQ(error.rfind(dir.File("noise.bin") + ": 2000 bad records of 2000, the first is record 0 (byte 0): ", 0), 0u)
      << error;
  EXPECT_TRUE(read.empty());

  // Good records with one spoilt: the fault is named, and nothing of the file is taken.
  const std::vector<TrainingRecord> good = MaterialRecords(6, 4);
  struct Spoil {
    const char* why;
    std::function<void(TrainingRecord&)> spoil;
    const char* problem;
  };
  const Spoil spoils[] = {
      {"empty code", [](TrainingRecord& r) { r.bytes[8] &= 0xF0; }, "no piece code on "},
      {"code past the last piece", [](TrainingRecord& r) { r.bytes[23] = 0x10; }, "a piece code past the last piece"},
      {"no black king", [](TrainingRecord& r) {
         const PieceOnSquare p[] = {{4, 6}, {60, 13}, {20, 1}};
         r = MakeRecord(p, 3, 0, 10, 1);
       }, "0 black kings"},
      {"pawn on the first rank", [](TrainingRecord& r) {
         const PieceOnSquare p[] = {{0, 1}, {4, 6}, {60, 14}};
         r = MakeRecord(p, 3, 1, 10, 1);
       }, "a pawn on a1"},
      {"en passant with nothing to take", [](TrainingRecord& r) { r.bytes[24] = (r.bytes[24] & 128) | 3; },
       "en passant square 3 with "},
      {"score in the mate range", [](TrainingRecord& r) { r.bytes[28] = 0x90, r.bytes[29] = 0x7F; }, "score 32656"},
      {"result 3", [](TrainingRecord& r) { r.bytes[30] = 3; }, "result 3"},
      {"reserved byte", [](TrainingRecord& r) { r.bytes[31] = 9; }, "reserved byte 9"},
  };
  for (const Spoil& c : spoils) {
    std::vector<TrainingRecord> records = good;
    c.spoil(records[4]);
    WriteBytes(dir.File("spoilt.bin"), std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(records.data()),
                                                            reinterpret_cast<const uint8_t*>(records.data() + 6)));
    read.clear();
    const std::string e = ReadRecords(dir.File("spoilt.bin"), read, tail);
    EXPECT_EQ(e.rfind(dir.File("spoilt.bin") + ": 1 bad record of 6, the first is record 4 (byte 128): " + c.problem, 0), 0u)
        << c.why << ": " << e;
    EXPECT_TRUE(read.empty()) << c.why;
  }
  WriteBytes(dir.File("good.bin"), std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(good.data()),
                                                        reinterpret_cast<const uint8_t*>(good.data() + 6)));
  EXPECT_EQ(ReadRecords(dir.File("good.bin"), read, tail), "");
  EXPECT_EQ(read.size(), 6u);
}

// The trainer takes only hidden sizes the engine can load.
TEST(Trainer, HiddenSizeIsOneTheEngineCanUse) {
  std::vector<TrainingRecord> records = MaterialRecords(200, 2);
  FloatNetwork net;
  for (const int hidden : {8, 24, 0, NetMaxHidden + 16}) {
    const TrainerOptions o{.hidden = hidden, .epochs = 0, .scale = 200};
    EXPECT_EQ(TrainNetwork(o, records, net, nullptr), NetworkHiddenRule()) << hidden;
  }
  EXPECT_EQ(NetworkHiddenRule(), "the hidden size must be a multiple of 16 from 16 to 65536");
}

// tuvrik-train itself: each bad input is refused with a message and a failing exit status,
// and no network is written.
TEST(TrainerProgram, RefusesBadInputWithAMessage) {
  ScratchDir dir;
  std::vector<uint8_t> noise(64000);
  uint64_t seed = 5;
  for (auto& b : noise) b = static_cast<uint8_t>(Next(seed));
  WriteBytes(dir.File("noise.bin"), noise);
  const std::vector<TrainingRecord> good = MaterialRecords(300, 8);
  WriteBytes(dir.File("good.bin"), std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(good.data()),
                                                        reinterpret_cast<const uint8_t*>(good.data() + good.size())));
  const std::string net = dir.File("out.nnue");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;  // the first line on standard error
  };
  const Case cases[] = {
      {{"--data", dir.File(""), "--out", net}, 1, "tuvrik-train: " + dir.File("") + " is not a regular file"},
      {{"--data", dir.File("noise.bin"), "--out", net}, 1,
       "tuvrik-train: " + dir.File("noise.bin") + ": 2000 bad records of 2000, the first is record 0 (byte 0): "},
      {{"--bogus"}, 2, "tuvrik-train: unknown option --bogus"},
      {{"--data", dir.File("good.bin"), "--bogus", "1", "--out", net}, 2, "tuvrik-train: unknown option --bogus"},
      {{"--out"}, 2, "tuvrik-train: missing value after --out"},
      // Refused before any data is read: the data file does not even exist.
      {{"--data", dir.File("none.bin"), "--out", net, "--hidden", "24"}, 2,
       "tuvrik-train: bad value for --hidden: 24 (the hidden size must be a multiple of 16 from 16 to 65536)"},
      {{"--data", dir.File("good.bin"), "--out", net, "--init", dir.File("none.nnue")}, 1,
       "tuvrik-train: " + dir.File("none.nnue") + ": "},
      {{"--data", dir.File("good.bin"), "--out", net, "--init", dir.File("noise.bin")}, 1,
       "tuvrik-train: " + dir.File("noise.bin") + ": "},
      {{"--data", dir.File("good.bin"), "--out", net, "--init", dir.File("none.nnue"), "--hidden", "32"}, 2,
       "tuvrik-train: --init keeps its network's shape: --hidden, --outputs, --king-buckets and --king-mirror do not go with it"},
  };
  for (const Case& c : cases) {
    EngineOptions options;
    options.program = TUVRIK_TRAINER;
    options.args = c.args;
    const TranscriptResult r = RunTranscript("", options);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.message;
    EXPECT_EQ(r.errors.rfind(c.message, 0), 0u) << r.errors;
    EXPECT_FALSE(std::filesystem::exists(net)) << c.message;
  }
  // The good file trains, and the engine's rule takes the network.
  EngineOptions options;
  options.program = TUVRIK_TRAINER;
  options.args = {"--data", dir.File("good.bin"), "--out", net, "--hidden", "32", "--epochs", "1", "--threads", "1"};
  const TranscriptResult r = RunTranscript("", options);
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  NetworkData loaded;
  EXPECT_EQ(LoadNetwork(net, loaded), "");
  EXPECT_EQ(loaded.hidden, 32);

  // And goes on from there in the same shape.
  const std::string next = dir.File("next.nnue");
  options.args = {"--data", dir.File("good.bin"), "--out", next, "--init", net, "--epochs", "1", "--threads", "1"};
  const TranscriptResult more = RunTranscript("", options);
  EXPECT_EQ(more.exitCode, 0) << more.errors;
  EXPECT_NE(more.output.find("starting from " + net), std::string::npos) << more.output;
  NetworkData continued;
  EXPECT_EQ(LoadNetwork(next, continued), "");
  EXPECT_EQ(continued.hidden, 32);
  EXPECT_EQ(continued.outputs, loaded.outputs);
}

namespace {

// What the trainer writes is what the engine evaluates with: a small network trained on
// records, saved and loaded as EvalFile would load it, gives the reference's values in the
// vector and the plain code, and not the built-in network's.
TEST(Trainer, ATrainedNetworkEvaluatesInTheEngine) {
  InitEngineTablesOnce();
  const TrainerOptions o{.hidden = 16, .outputs = 4, .epochs = 2, .batch = 64, .seed = 7, .scale = 200};
  std::vector<TrainingRecord> records = MaterialRecords(800, 9);
  FloatNetwork trained;
  ASSERT_EQ(TrainNetwork(o, records, trained, nullptr), "");
  const NetworkData net = QuantiseNetwork(trained);
  ScratchDir dir;
  ASSERT_EQ(SaveNetwork(dir.File("trained.nnue"), net), "");

  const char* const fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "4k3/8/8/8/8/8/8/QR2K3 b - - 0 1",
  };
  // A worker of the test's own evaluating with a network of its own.
  OwnWorker own;
  Network inUse;
  own.worker.eval.network = &inUse;
  Position& pos = own.worker.pos;
  EvalState& eval = own.worker.eval;
  std::vector<int> builtIn;
  ASSERT_EQ(LoadBuiltInNetwork(inUse), "");
  for (const char* fen : fens) {
    ASSERT_EQ(SetPosition(pos, fen), "") << fen;
    builtIn.push_back(NetworkEvaluateFromScratch(inUse, pos));
  }
  ASSERT_EQ(LoadNetworkFile(inUse, dir.File("trained.nnue")), "");
  EXPECT_EQ(inUse.name, dir.File("trained.nnue"));
  int differ = 0;
  for (size_t i = 0; i < std::size(fens); ++i) {
    ASSERT_EQ(SetPosition(pos, fens[i]), "");
    PieceOnSquare pieces[32];
    int stm = 0;
    const int n = FenPieces(fens[i], pieces, stm);
    const int reference = EvaluateNetworkReference(net, pieces, n, stm);
    for (const bool plain : {false, true}) {
      SetNetworkPlainCode(plain);
      EXPECT_EQ(NetworkEvaluateFromScratch(inUse, pos), reference) << fens[i] << (plain ? " plain" : "");
      EXPECT_EQ(NetworkEvaluate(pos, eval), reference) << fens[i] << (plain ? " plain" : "");
    }
    SetNetworkPlainCode(false);
    differ += reference != builtIn[i];
  }
  EXPECT_GE(differ, 3);
  EXPECT_EQ(LoadBuiltInNetwork(inUse), "");
}

}  // namespace
