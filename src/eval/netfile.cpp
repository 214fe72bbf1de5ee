/*
 * Saves, loads and checks network files, and evaluates a network directly from a list of pieces.
 * Saving serialises the weights first, because the header in front of them carries their checksum.
 * Loading passes the file's bytes to ParseNetwork, which validates the header before it uses the
 * sizes in it and the weights before it hands them out. Errors come back as text, and an empty
 * string means success.
 */
#include "eval/netfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/files.h"

namespace {

constexpr char kMagic[8] = {'T', 'V', 'R', 'K', 'N', 'N', 'U', 'E'};

// Lowest byte first whatever the machine's own order: 0x0102 in two bytes is written as 02 01. Get
// reverses this.
void Put(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint64_t Get(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

// The vectors must have exactly the lengths that the header's sizes imply, since the reader
// derives the payload length from those alone. Mirroring is allowed only with a single king
// bucket.
bool SizesMatch(const NetworkData& net) {
  const size_t h = static_cast<size_t>(net.hidden);
  const size_t o = static_cast<size_t>(net.outputs);
  return NetworkHiddenValid(net.hidden) && net.outputs > 0 &&
         net.outputs <= NetMaxOutputs && NetworkKingBucketsValid(net.kingBuckets) &&
         (!net.mirrored || net.kingBuckets == 1) &&
         net.w1.size() == static_cast<size_t>(net.kingBuckets) * NetInputs * h && net.b1.size() == h &&
         net.w2.size() == 2 * h * o && net.b2.size() == o;
}

bool WithinBounds(const std::vector<int16_t>& v, int limit) {
  return std::all_of(v.begin(), v.end(), [limit](int16_t x) { return x >= -limit && x <= limit; });
}

}  // namespace

std::string NetworkHiddenRule() {
  return "the hidden size must be a multiple of " + std::to_string(NetHiddenStep) + " from " +
         std::to_string(NetHiddenStep) + " to " + std::to_string(NetMaxHidden);
}

// Two bytes for each 16-bit weight and bias, four for each output bias. With 768 inputs, 256
// hidden units, one bucket and one output that is 2 * (196608 + 256 + 512) + 4 = 394756.
size_t NetworkPayloadBytes(int hidden, int outputs, int kingBuckets) {
  const size_t h = static_cast<size_t>(hidden), o = static_cast<size_t>(outputs);
  return 2 * (static_cast<size_t>(kingBuckets) * NetInputs * h + h + 2 * h * o) + 4 * o;
}

// The 64-bit FNV-1a hash: xor first, then multiply, wrapping modulo 2^64. Changing either step
// would make existing files fail the checksum test.
uint64_t NetworkChecksum(const uint8_t* bytes, size_t size) {
  uint64_t hash = 14695981039346656037ULL;
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 1099511628211ULL;
  }
  return hash;
}

std::string SaveNetwork(const std::string& path, const NetworkData& net) {
  if (!SizesMatch(net)) return "wrong sizes";
  std::vector<uint8_t> payload;
  payload.reserve(NetworkPayloadBytes(net.hidden, net.outputs, net.kingBuckets));
  // The order w1, b1, w2, b2 is part of the format; ParseNetwork reads them back in the same
  // sequence.
  for (int16_t w : net.w1) Put(payload, static_cast<uint16_t>(w), 2);
  for (int16_t b : net.b1) Put(payload, static_cast<uint16_t>(b), 2);
  for (int16_t w : net.w2) Put(payload, static_cast<uint16_t>(w), 2);
  for (int32_t b : net.b2) Put(payload, static_cast<uint32_t>(b), 4);

  // In the header's order (netfile.h).
  std::vector<uint8_t> file(kMagic, kMagic + 8);
  // The version is what records mirroring, as the input count is the same with and without it.
  Put(file, net.kingBuckets == 1 && net.mirrored ? NetVersionMirrored : NetVersion, 4);
  // The input count tells the king-bucket layout: 768 per bucket.
  Put(file, static_cast<uint32_t>(net.kingBuckets * NetInputs), 4);
  Put(file, static_cast<uint32_t>(net.hidden), 4);
  Put(file, static_cast<uint32_t>(net.outputs), 4);
  Put(file, NetQA, 4);
  Put(file, NetQB, 4);
  Put(file, NetScale, 4);
  Put(file, NetworkChecksum(payload.data(), payload.size()), 8);
  file.insert(file.end(), payload.begin(), payload.end());

  // Written beside the target and renamed over it, so an engine loading the file while the
  // trainer saves an epoch never reads half a network.
  const std::string temp = path + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return "cannot write file";
  const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // Closing comes first because buffered data may fail to reach the disk only then. The rename
  // runs only after a full write and a good close, so a failure before it leaves the old target as
  // it was.
  if (std::fclose(f) != 0 || !written || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return "cannot write file";
  }
  return "";
}

// Checks run from the cheapest to the full payload, and each one relies on those before it. On any
// error `out` is left untouched.
std::string ParseNetwork(const uint8_t* bytes, size_t size, NetworkData& out) {
  // Tested before the length, so a short file of another kind is reported as such; one under eight
  // bytes counts as truncated.
  if (size >= 8 && std::memcmp(bytes + NetMagicAt, kMagic, 8) != 0) return "wrong magic";
  if (size < NetHeaderBytes) return "truncated";
  const uint32_t version = static_cast<uint32_t>(Get(bytes + NetVersionAt, 4));
  if (version != NetVersion && version != NetVersionMirrored) return "unsupported version " + std::to_string(version);
  const uint32_t inputs = static_cast<uint32_t>(Get(bytes + NetInputsAt, 4));
  const uint32_t hidden = static_cast<uint32_t>(Get(bytes + NetHiddenAt, 4));
  const uint32_t outputs = static_cast<uint32_t>(Get(bytes + NetOutputsAt, 4));
  const uint32_t kingBuckets = inputs / NetInputs;
  // The sizes are bounded while still unsigned, before the casts to int and the multiplications
  // that follow.
  if (inputs % NetInputs != 0 || !NetworkKingBucketsValid(static_cast<int>(kingBuckets)) ||
      (version == NetVersionMirrored && kingBuckets != 1) || outputs == 0 ||
      outputs > NetMaxOutputs || hidden == 0 || hidden > NetMaxHidden)
    return "wrong sizes";
  if (!NetworkHiddenValid(static_cast<int>(hidden)))
    return "hidden size " + std::to_string(hidden) + " is not a multiple of " + std::to_string(NetHiddenStep);
  if (static_cast<int32_t>(Get(bytes + NetQAAt, 4)) != NetQA ||
      static_cast<int32_t>(Get(bytes + NetQBAt, 4)) != NetQB ||
      static_cast<int32_t>(Get(bytes + NetScaleAt, 4)) != NetScale)
    return "unsupported quantisation";
  const size_t payloadBytes =
      NetworkPayloadBytes(static_cast<int>(hidden), static_cast<int>(outputs), static_cast<int>(kingBuckets));
  // The length must match exactly. The checksum and the reads below depend on this, as they do no
  // bounds checks of their own.
  if (size < NetHeaderBytes + payloadBytes) return "truncated";
  if (size > NetHeaderBytes + payloadBytes) return "trailing bytes";
  const uint8_t* p = bytes + NetHeaderBytes;
  if (NetworkChecksum(p, payloadBytes) != Get(bytes + NetChecksumAt, 8)) return "checksum mismatch";

  // Filled apart from `out`, because the range checks on the weights can still fail.
  NetworkData net;
  net.hidden = static_cast<int>(hidden);
  net.outputs = static_cast<int>(outputs);
  net.kingBuckets = static_cast<int>(kingBuckets);
  net.mirrored = version == NetVersionMirrored;
  // Advances the shared pointer p, so the calls must follow the file's order.
  auto read16 = [&p](std::vector<int16_t>& v, size_t n) {
    v.resize(n);
    for (auto& x : v) {
      x = static_cast<int16_t>(Get(p, 2));
      p += 2;
    }
  };
  read16(net.w1, static_cast<size_t>(inputs) * hidden);
  read16(net.b1, hidden);
  read16(net.w2, 2 * static_cast<size_t>(hidden) * outputs);
  net.b2.resize(outputs);
  for (auto& b : net.b2) {
    b = static_cast<int32_t>(Get(p, 4));
    p += 4;
  }
  // The engine adds these in int16; wider weights could overflow where this reference does not.
  if (!WithinBounds(net.w1, NetMaxW1) || !WithinBounds(net.b1, NetMaxW1) ||
      !WithinBounds(net.w2, NetMaxW2))
    return "weights out of range";
  if (!std::all_of(net.b2.begin(), net.b2.end(), [](int32_t b) { return b >= -NetMaxB2 && b <= NetMaxB2; }))
    return "output bias out of range";
  out = std::move(net);
  return "";
}

std::string LoadNetwork(const std::string& path, NetworkData& out) {
  // No network is near this size; a runaway file stops here.
  constexpr int64_t kMaxFileBytes = int64_t{64} << 20;
  std::string bytes;
  const std::string error = ReadRegularFile(path, kMaxFileBytes, bytes);
  if (!error.empty()) return error;
  // The string's bytes are only viewed here; ParseNetwork copies what it keeps.
  return ParseNetwork(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
}

// Sums both accumulators from scratch in 32 bits, with no state between calls. The list should
// hold both kings, as each view depends on its own king's square.
int EvaluateNetworkReference(const NetworkData& net, const PieceOnSquare* pieces, int count,
                             int sideToMove) {
  const int h = net.hidden;
  std::vector<int32_t> acc(2 * static_cast<size_t>(h));
  for (int side = 0; side < 2; ++side) {
    // Half 0 is the side to move's view, half 1 the other side's.
    const int perspective = side == 0 ? sideToMove : 1 - sideToMove;
    int kingSquare = 0;
    for (int k = 0; k < count; ++k)
      if (pieces[k].piece == (perspective << 3 | 6)) kingSquare = pieces[k].square;
    const int view = NetworkKingView(perspective, kingSquare, net.kingBuckets, net.mirrored);
    int32_t* a = acc.data() + side * h;
    for (int i = 0; i < h; ++i) a[i] = net.b1[i];
    for (int k = 0; k < count; ++k) {
      const int f = NetworkFeature(perspective, pieces[k].piece, pieces[k].square, view);
      // The weights lie feature by feature, h to a row, so a piece adds one whole row.
      const int16_t* w = net.w1.data() + static_cast<size_t>(f) * h;
      for (int i = 0; i < h; ++i) a[i] += w[i];
    }
  }
  const int bucket = NetworkBucket(count, net.outputs);
  // Each output bucket has its own 2 * h weights: first those for the side to move's half, then
  // the other's.
  const int16_t* w2 = net.w2.data() + static_cast<size_t>(bucket) * 2 * h;
  int64_t sum = 0;
  for (int i = 0; i < 2 * h; ++i) {
    // The clipped value enters squared: a = 10 with weight -3 adds -300, a negative input adds
    // nothing, and anything above NetQA counts as NetQA.
    const int32_t a = std::clamp(acc[i], 0, NetQA);
    sum += static_cast<int32_t>(a * w2[i]) * a;
  }
  return NetworkOutputValue(sum, net.b2[bucket]);
}
