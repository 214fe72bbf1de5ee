// The network file: its layout, saving, checked loading, and the plain integer inference
// that defines what a network's numbers mean (the engine's fast inference must agree with it).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Two perspectives of 768 inputs each: (own or other colour, piece type, square seen from that
// side), optionally once per king bucket (the side's own king square picks the set, and the
// board is mirrored so that king stands on files a-d), or one set seen mirrored the same way.
// One hidden layer of `hidden` units shared by both, squared clipped ReLU, and `outputs` output
// units of which the piece count picks one (one output: no buckets).
constexpr int NetInputs = 768;  // per king bucket
constexpr int NetVersion = 1;
constexpr int NetVersionMirrored = 2;  // one input set, the board mirrored to the king's side
constexpr int NetQA = 255;    // first layer's fixed-point unit
constexpr int NetQB = 64;     // output layer's fixed-point unit
constexpr int NetScale = 400; // output 1.0 is 400 centipawns
constexpr int NetMaxHidden = 1 << 16;
constexpr int NetMaxOutputs = 16;
// Weights kept within +-1.98 (in float) so that 32 active features plus the bias stay far
// inside int16, and clamp(acc, 0, QA) * W2 fits int16 too; the loader refuses anything wider.
constexpr float NetWeightClip = 1.98f;
constexpr int NetMaxW1 = 505;  // round(1.98 * QA)
constexpr int NetMaxW2 = 127;  // round(1.98 * QB)
// A network's value is cut to the hand evaluation's widest (a won ending), so that whatever a
// file holds, the search sees a plain score and never one it keeps for mates or bounds.
constexpr int NetMaxValue = 31743;
// An output bias beyond the widest value could only be cut again; the loader refuses it.
constexpr int32_t NetMaxB2 =
    static_cast<int32_t>((int64_t{NetMaxValue} * NetQA * NetQB + NetScale - 1) / NetScale);

// The file: a 44-byte header, then the payload; every number little-endian.
//   offset  0  8 bytes  magic "TVRKNNUE"
//           8  u32      format version (NetVersion, or NetVersionMirrored for a mirrored set)
//          12  u32      inputs per perspective: NetInputs times the king buckets (1 or 4)
//          16  u32      hidden units (NetworkHiddenValid)
//          20  u32      output units (1..NetMaxOutputs)
//          24  i32      QA, 28 i32 QB, 32 i32 scale: the fixed-point units, which must be ours
//          36  u64      FNV-1a-64 checksum of the payload
//          44           payload: w1, b1, w2 as int16, then b2 as int32, in NetworkData's order
constexpr size_t NetMagicAt = 0, NetVersionAt = 8, NetInputsAt = 12, NetHiddenAt = 16,
                 NetOutputsAt = 20, NetQAAt = 24, NetQBAt = 28, NetScaleAt = 32, NetChecksumAt = 36;
constexpr size_t NetHeaderBytes = 44;

// The hidden sizes a file may have, the same for the trainer, the reader and the engine: the
// engine's vector code steps through the units 16 at a time.
constexpr int NetHiddenStep = 16;
constexpr bool NetworkHiddenValid(int hidden) {
  return hidden >= NetHiddenStep && hidden <= NetMaxHidden && hidden % NetHiddenStep == 0;
}

// The rule above in words, for the trainer's and the reader's messages.
std::string NetworkHiddenRule();

// The king-bucket layouts a file may use: 1 (no buckets, no mirroring) or 4.
constexpr bool NetworkKingBucketsValid(int kingBuckets) { return kingBuckets == 1 || kingBuckets == 4; }

// A piece of a position as the network reads it, without a whole position.
struct PieceOnSquare {
  uint8_t square, piece;  // piece = colour * 8 + type, type 1..6 (a castling rook is a rook)
};

struct NetworkData {
  int hidden = 0;
  int kingBuckets = 1;
  bool mirrored = false;    // with one set: the board seen with the side's king on files a-d
  std::vector<int16_t> w1;  // [kingBuckets * NetInputs][hidden], one feature's weights together
  std::vector<int16_t> b1;  // [hidden]
  int outputs = 1;
  std::vector<int16_t> w2;  // [outputs][2 * hidden], each with the side to move's half first
  std::vector<int32_t> b2;  // [outputs]
};

// The output unit that values a position of `pieces` pieces (kings included): the counts 2..32
// split evenly among the outputs, so the endgame and the opening each get their own.
constexpr int NetworkBucket(int pieces, int outputs) {
  const int b = (pieces - 2) * outputs / 31;
  return b < 0 ? 0 : b >= outputs ? outputs - 1 : b;
}

// How a perspective sees the board, from its own king's square: the king bucket times 2, plus
// 1 when the files are mirrored. With 4 buckets (seen from the side, king on files a-d after
// the mirror): a1-b1, c1-d1, the second rank, and the rest. One set is mirrored or not as the
// network says. A move that changes it needs the side's accumulator made afresh.
constexpr int NetworkKingView(int perspective, int kingSquare, int kingBuckets, bool mirrored = false) {
  const int s = perspective == 0 ? kingSquare : kingSquare ^ 56;
  const int mirror = (s & 7) >= 4 ? 1 : 0;
  if (kingBuckets == 1) return mirrored ? mirror : 0;
  const int file = mirror ? 7 - (s & 7) : s & 7, rank = s >> 3;
  const int bucket = rank == 0 ? (file < 2 ? 0 : 1) : rank == 1 ? 2 : 3;
  return bucket * 2 + mirror;
}

// The input index of a piece (colour * 8 + type, type 1..6) on a square, for one perspective
// whose king view is `view`. A side sees its own pieces first and the board from its own side,
// so a position and its colour mirror give the same two accumulators, swapped.
constexpr int NetworkFeature(int perspective, int piece, int square, int view = 0) {
  return (view >> 1) * NetInputs + ((piece >> 3) == perspective ? 0 : 384) + ((piece & 7) - 1) * 64 +
         ((perspective == 0 ? square : square ^ 56) ^ ((view & 1) ? 7 : 0));
}

// The output layer's sum and bias as centipawns, cut to the widest value.
constexpr int NetworkOutputValue(int64_t sum, int32_t bias) {
  const int64_t v = (sum / NetQA + bias) * NetScale / (NetQA * NetQB);
  return static_cast<int>(v < -NetMaxValue ? -NetMaxValue : v > NetMaxValue ? NetMaxValue : v);
}

size_t NetworkPayloadBytes(int hidden, int outputs = 1, int kingBuckets = 1);
// FNV-1a, 64 bits.
uint64_t NetworkChecksum(const uint8_t* bytes, size_t size);

// Each returns "" on success, else the reason; on failure the output is left as it was.
std::string SaveNetwork(const std::string& path, const NetworkData& net);
std::string ParseNetwork(const uint8_t* bytes, size_t size, NetworkData& out);
std::string LoadNetwork(const std::string& path, NetworkData& out);

// The network's value in centipawns from the side to move's view, computed from scratch and
// cut to +-NetMaxValue; every piece's type must be 1..6.
int EvaluateNetworkReference(const NetworkData& net, const PieceOnSquare* pieces, int count,
                             int sideToMove);
