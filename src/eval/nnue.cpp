#include "eval/nnue.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__AVX2__)  // AVX-512 implies it
#include <immintrin.h>
#endif

#include "board/position.h"
#include "core/bits.h"
#include "eval/evalstate.h"
#include "eval/featurelog.h"
#include "eval/netfile.h"
#include "eval/nnue_data.h"

Network& ProgramNetwork() {
  static Network& net = *new Network;  // lives as long as the program
  return net;
}

namespace {

bool plainCode = false;
// Numbers for the networks installed, so a worker's log tells whose accumulators it holds.
std::atomic<unsigned> lastNetworkId{1};

// A chain longer than this is cheaper to refresh than to walk.
constexpr int MaxUpdateSteps = 12;

inline const int16_t* FeatureWeights(const NetworkData& network, int perspective, int piece, int square, int view) {
  return network.w1.data() +
         static_cast<size_t>(NetworkFeature(perspective, piece, square, view)) * network.hidden;
}

// The perspective's king view in the current position.
inline int CurrentView(const NetworkData& network, const Position& pos, int perspective) {
  return NetworkKingView(perspective, pos.kingSquare[perspective], network.kingBuckets, network.mirrored);
}

// Whether the step moved the perspective's king to a square of another view.
inline bool ChangesView(const NetworkData& network, const FeatureStep& s, int perspective) {
  if (network.kingBuckets == 1 && !network.mirrored) return false;
  const int king = MakePiece(perspective, King);
  for (int i = 0; i < s.added; ++i)
    if (s.add[i].piece == king)
      for (int j = 0; j < s.removed; ++j)
        if (s.remove[j].piece == king)
          return NetworkKingView(perspective, s.add[i].square, network.kingBuckets, network.mirrored) !=
                 NetworkKingView(perspective, s.remove[j].square, network.kingBuckets, network.mirrored);
  return false;
}

inline int16_t* AccumulatorAt(const NetworkData& network, EvalState& ev, int step, int perspective) {
  return ev.featureLog->accumulators + (static_cast<size_t>(step) * 2 + perspective) * network.hidden;
}

#if defined(__AVX2__)
// The vector loop, the piece counts known at compile time so that the loops over the pieces
// unroll. Twice the width where the machine has it; a size that is not a multiple of 32 goes
// on with the narrower code.
template <int Added, int Removed>
inline void VectorStep(const int16_t* in, int16_t* out, const int16_t* const* add, const int16_t* const* sub, int h) {
#if defined(__AVX512BW__)
  if (h % 32 == 0) {
    for (int j = 0; j < h; j += 32) {
      __m512i v = _mm512_loadu_si512(in + j);
      for (int i = 0; i < Added; ++i) v = _mm512_add_epi16(v, _mm512_loadu_si512(add[i] + j));
      for (int i = 0; i < Removed; ++i) v = _mm512_sub_epi16(v, _mm512_loadu_si512(sub[i] + j));
      _mm512_storeu_si512(out + j, v);
    }
    return;
  }
#endif
  for (int j = 0; j < h; j += 16) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + j));
    for (int i = 0; i < Added; ++i)
      v = _mm256_add_epi16(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(add[i] + j)));
    for (int i = 0; i < Removed; ++i)
      v = _mm256_sub_epi16(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sub[i] + j)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), v);
  }
}
#endif

// out = in + the added pieces' weights - the removed pieces' weights.
void ApplyStep(const NetworkData& network, const int16_t* in, int16_t* out, const FeatureStep& s, int perspective, int view) {
  const int h = network.hidden;
  const int16_t* add[2];
  const int16_t* sub[2];
  for (int i = 0; i < s.added; ++i) add[i] = FeatureWeights(network, perspective, s.add[i].piece, s.add[i].square, view);
  for (int i = 0; i < s.removed; ++i)
    sub[i] = FeatureWeights(network, perspective, s.remove[i].piece, s.remove[i].square, view);
#if defined(__AVX2__)
  // A step adds and removes at most two pieces each.
  if (!plainCode) switch (s.added * 3 + s.removed) {
      case 0: return VectorStep<0, 0>(in, out, add, sub, h);
      case 1: return VectorStep<0, 1>(in, out, add, sub, h);
      case 2: return VectorStep<0, 2>(in, out, add, sub, h);
      case 3: return VectorStep<1, 0>(in, out, add, sub, h);
      case 4: return VectorStep<1, 1>(in, out, add, sub, h);
      case 5: return VectorStep<1, 2>(in, out, add, sub, h);
      case 6: return VectorStep<2, 0>(in, out, add, sub, h);
      case 7: return VectorStep<2, 1>(in, out, add, sub, h);
      case 8: return VectorStep<2, 2>(in, out, add, sub, h);
    }
#endif
  for (int j = 0; j < h; ++j) {
    int v = in[j];
    for (int i = 0; i < s.added; ++i) v += add[i][j];
    for (int i = 0; i < s.removed; ++i) v -= sub[i][j];
    out[j] = static_cast<int16_t>(v);
  }
}

// A perspective's accumulator of the current position, from its pieces.
void Refresh(const NetworkData& network, const Position& pos, int16_t* acc, int perspective) {
  const int h = network.hidden;
  const int view = CurrentView(network, pos, perspective);
  std::memcpy(acc, network.b1.data(), sizeof(int16_t) * h);
  for (Bitboard b = pos.occupied; b;) {
    const Square s = PopLowest(b);
    const int16_t* w = FeatureWeights(network, perspective, pos.board[s], s, view);
    for (int j = 0; j < h; ++j) acc[j] = static_cast<int16_t>(acc[j] + w[j]);
  }
}

// The output layer on the side to move's and the other side's accumulators, the output unit
// picked by the number of pieces on the board.
int Output(const NetworkData& network, const Position& pos, const int16_t* us, const int16_t* them) {
  const int h = network.hidden;
  const int bucket = NetworkBucket(PopCount(pos.occupied), network.outputs);
  const int16_t* w2 = network.w2.data() + static_cast<size_t>(bucket) * 2 * h;
  const int32_t b2 = network.b2[bucket];
  int64_t sum = 0;
#if defined(__AVX512BW__)
  if (!plainCode && h % 32 == 0) {
    const __m512i zero = _mm512_setzero_si512(), top = _mm512_set1_epi16(NetQA);
    for (int half = 0; half < 2; ++half) {
      const int16_t* acc = half == 0 ? us : them;
      const int16_t* w = w2 + half * h;
      // The same bound per 32-bit lane as below: 64 steps of 32 units stay inside it.
      for (int start = 0; start < h; start += 64 * 32) {
        const int end = start + 64 * 32 < h ? start + 64 * 32 : h;
        __m512i lanes = _mm512_setzero_si512();
        for (int j = start; j < end; j += 32) {
          __m512i a = _mm512_loadu_si512(acc + j);
          a = _mm512_min_epi16(_mm512_max_epi16(a, zero), top);
          const __m512i aw = _mm512_mullo_epi16(a, _mm512_loadu_si512(w + j));
          lanes = _mm512_add_epi32(lanes, _mm512_madd_epi16(aw, a));
        }
        alignas(64) int32_t parts[16];
        _mm512_store_si512(parts, lanes);
        for (int32_t p : parts) sum += p;  // the lanes together may pass 32 bits
      }
    }
    return NetworkOutputValue(sum, b2);
  }
#endif
#if defined(__AVX2__)
  if (!plainCode) {
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(NetQA);
    for (int half = 0; half < 2; ++half) {
      const int16_t* acc = half == 0 ? us : them;
      const int16_t* w = w2 + half * h;
      // Each 32-bit lane gains at most 2 * 255 * 255 * 127 per step: 64 steps stay inside it.
      for (int start = 0; start < h; start += 64 * 16) {
        const int end = start + 64 * 16 < h ? start + 64 * 16 : h;
        __m256i lanes = _mm256_setzero_si256();
        for (int j = start; j < end; j += 16) {
          __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + j));
          a = _mm256_min_epi16(_mm256_max_epi16(a, zero), top);
          const __m256i aw = _mm256_mullo_epi16(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + j)));
          lanes = _mm256_add_epi32(lanes, _mm256_madd_epi16(aw, a));
        }
        alignas(32) int32_t parts[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(parts), lanes);
        for (int32_t p : parts) sum += p;
      }
    }
    return NetworkOutputValue(sum, b2);
  }
#endif
  for (int half = 0; half < 2; ++half) {
    const int16_t* acc = half == 0 ? us : them;
    const int16_t* w = w2 + half * h;
    for (int j = 0; j < h; ++j) {
      const int32_t a = acc[j] < 0 ? 0 : acc[j] > NetQA ? NetQA : acc[j];
      sum += static_cast<int32_t>(a * w[j]) * a;
    }
  }
  return NetworkOutputValue(sum, b2);
}

// The worker's log, sized for the network in use and holding nothing of another network.
bool PrepareLog(const Network& net, EvalState& ev) {
  const NetworkData& network = net.data;
  if (!EnsureFeatureLog(ev.featureLog, network.hidden)) return false;
  if (ev.featureLog->network != net.id) {
    for (FeatureStep& s : ev.featureLog->steps) s.computed[0] = s.computed[1] = false;
    ev.featureLog->network = net.id;
  }
  return true;
}

// Brings the accumulators at the log's top up to date, each perspective on its own: from the
// nearest step below computed for it, when every step from there on was made from the
// position the step before it led to (a position set in between breaks the chain) and none
// moved its king to another view; else from the pieces.
void UpdateTop(const NetworkData& network, const Position& pos, EvalState& ev) {
  FeatureLog& log = *ev.featureLog;
  const int top = log.top;
  FeatureStep& t = log.steps[top];
  if (t.key != pos.key) {
    // Not the position the top step was made for: nothing below leads here.
    t.key = pos.key;
    for (int p = 0; p < 2; ++p) Refresh(network, pos, AccumulatorAt(network, ev, top, p), p);
    t.computed[0] = t.computed[1] = true;
    return;
  }
  for (int p = 0; p < 2; ++p) {
    if (t.computed[p]) continue;
    int base = top;
    while (base > 0 && top - base < MaxUpdateSteps && !log.steps[base].computed[p]) --base;
    bool linked = base < top && log.steps[base].computed[p];
    for (int i = base + 1; linked && i <= top; ++i)
      linked = log.steps[i].parentKey == log.steps[i - 1].key && !ChangesView(network, log.steps[i], p);
    if (linked) {
      const int view = CurrentView(network, pos, p);
      for (int i = base + 1; i <= top; ++i) {
        ApplyStep(network, AccumulatorAt(network, ev, i - 1, p), AccumulatorAt(network, ev, i, p), log.steps[i], p, view);
        log.steps[i].computed[p] = true;
      }
    } else {
      Refresh(network, pos, AccumulatorAt(network, ev, top, p), p);
      t.computed[p] = true;
    }
  }
}

// "" once the network is in use, else why it cannot be (the one in use then stays).
std::string Install(Network& to, NetworkData&& net, const std::string& name) {
  // The reader has checked this already; the vector code depends on it.
  if (!NetworkHiddenValid(net.hidden)) return "wrong sizes";
  to.data = std::move(net);
  to.name = name;
  to.ready = true;
  // Each thread's log notices the new network when it next evaluates.
  to.id = ++lastNetworkId;
  return "";
}

}  // namespace

bool InitNetwork(Network& net) { return net.ready || LoadBuiltInNetwork(net).empty(); }

std::string LoadBuiltInNetwork(Network& to) {
  NetworkData net;
  const size_t size = static_cast<size_t>(tuvrik_network_block_end - tuvrik_network_block);
  const std::string error = ParseNetwork(tuvrik_network_block, size, net);
  if (!error.empty()) return error;
  return Install(to, std::move(net), BuiltInNetworkName);
}

std::string LoadNetworkFile(Network& to, const std::string& path) {
  NetworkData net;
  const std::string error = LoadNetwork(path, net);
  if (!error.empty()) return error;
  return Install(to, std::move(net), path);
}

int NetworkEvaluate(const Position& pos, EvalState& ev) {
  Network& net = *ev.network;
  if (!net.ready && !InitNetwork(net)) return 0;
  const NetworkData& network = net.data;
  if (!PrepareLog(net, ev)) return NetworkEvaluateFromScratch(net, pos);
  UpdateTop(network, pos, ev);
  const int top = ev.featureLog->top;
  const Color us = pos.sideToMove;
  return Output(network, pos, AccumulatorAt(network, ev, top, us), AccumulatorAt(network, ev, top, us ^ 1));
}

int NetworkEvaluateFromScratch(Network& net, const Position& pos) {
  if (!net.ready && !InitNetwork(net)) return 0;
  const NetworkData& network = net.data;
  std::vector<int16_t> acc(2 * static_cast<size_t>(network.hidden));
  int16_t* white = acc.data();
  int16_t* black = acc.data() + network.hidden;
  Refresh(network, pos, white, White);
  Refresh(network, pos, black, Black);
  return pos.sideToMove == White ? Output(network, pos, white, black) : Output(network, pos, black, white);
}

void SetNetworkPlainCode(bool plain) { plainCode = plain; }

bool NetworkAccumulatorIsExact(const Position& pos, EvalState& ev) {
  Network& net = *ev.network;
  if (!net.ready && !InitNetwork(net)) return false;
  const NetworkData& network = net.data;
  if (!PrepareLog(net, ev)) return false;
  UpdateTop(network, pos, ev);
  const int h = network.hidden;
  std::vector<int16_t> acc(2 * static_cast<size_t>(h));
  Refresh(network, pos, acc.data(), White);
  Refresh(network, pos, acc.data() + h, Black);
  const int top = ev.featureLog->top;
  return std::memcmp(AccumulatorAt(network, ev, top, White), acc.data(), sizeof(int16_t) * h) == 0 &&
         std::memcmp(AccumulatorAt(network, ev, top, Black), acc.data() + h, sizeof(int16_t) * h) == 0;
}
