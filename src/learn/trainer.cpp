#include "learn/trainer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <numbers>
#include <thread>
#include <utility>

#include "core/files.h"

namespace {

uint64_t NextRandom(uint64_t& state) {  // splitmix64: the same numbers on every platform
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

double UniformRandom(uint64_t& state, double lo, double hi) {
  return lo + (hi - lo) * static_cast<double>(NextRandom(state) >> 11) * 0x1.0p-53;
}

void Shuffle(TrainingRecord* r, size_t n, uint64_t& state) {
  for (size_t i = n; i > 1; --i) {
    const size_t j = static_cast<size_t>((static_cast<unsigned __int128>(NextRandom(state)) * i) >> 64);
    std::swap(r[i - 1], r[j]);
  }
}

// The widest output bias the file may hold, in the float network's units.
constexpr float kMaxOutputBias = static_cast<float>(NetMaxB2) / (NetQA * NetQB);

inline double Sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// The float network's first-layer rows: the file's, and with king buckets one more set of 768
// shared by all buckets (every piece also feeds its row there), so that what holds whatever
// the king's square is learnt from all the positions; quantising adds it into each bucket.
int FloatRows(const FloatNetwork& net) { return (net.kingBuckets + (net.sharedRows ? 1 : 0)) * NetInputs; }

// One record as the network's inputs: the active rows of both perspectives, side to move
// first, and its piece count.
struct Sample {
  int feature[2][64];
  int active;
  int count;
  float target;
};

// The features of both perspectives, side to move first; false if a piece is not one.
bool FillFeatures(const PieceOnSquare* pieces, int n, int stm, const FloatNetwork& net, Sample& s) {
  const int kingBuckets = net.kingBuckets;
  int king[2] = {0, 0};
  for (int k = 0; k < n; ++k) {
    const int type = pieces[k].piece & 7;
    if (type < Pawn || type > King) return false;  // a nibble that names no piece
    if (type == King) king[pieces[k].piece >> 3 & 1] = pieces[k].square;
  }
  const int view[2] = {NetworkKingView(stm, king[stm], kingBuckets, net.mirrored),
                       NetworkKingView(1 - stm, king[1 - stm], kingBuckets, net.mirrored)};
  for (int k = 0; k < n; ++k) {
    s.feature[0][k] = NetworkFeature(stm, pieces[k].piece, pieces[k].square, view[0]);
    s.feature[1][k] = NetworkFeature(1 - stm, pieces[k].piece, pieces[k].square, view[1]);
  }
  s.active = n;
  if (net.sharedRows) {
    for (int side = 0; side < 2; ++side)
      for (int k = 0; k < n; ++k) s.feature[side][n + k] = kingBuckets * NetInputs + s.feature[side][k] % NetInputs;
    s.active = 2 * n;
  }
  s.count = n;
  return true;
}

// With mirror set, a position without castling rights is seen with files a and h swapped:
// the same position by the rules, so its score and result hold, and the data counts twice.
bool DecodeSample(const TrainingRecord& r, double invScale, double wdl, const FloatNetwork& net, Sample& s,
                  bool mirror = false) {
  PieceOnSquare pieces[32];
  int stm = 0;
  const int n = RecordPieces(r, pieces, stm);
  const int result = RecordResult(r);
  if (n <= 0 || n > 32 || result < 0 || result > 2) return false;
  if (mirror && !RecordHasCastling(r))
    for (int k = 0; k < n; ++k) pieces[k].square ^= 7;
  if (!FillFeatures(pieces, n, stm, net, s)) return false;
  s.target = static_cast<float>((1 - wdl) * Sigmoid(RecordScore(r) * invScale) + wdl * result / 2.0);
  return true;
}

// Floats handled a vector at a time: the compiler does not vectorise the clamp's comparisons
// by itself, since a float comparison may trap. Every valid hidden size is a whole number of
// vectors.
#if defined(__AVX__)
using Lanes = float __attribute__((vector_size(32)));
#else
using Lanes = float __attribute__((vector_size(16)));
#endif
constexpr int LaneCount = sizeof(Lanes) / sizeof(float);
static_assert(NetHiddenStep % LaneCount == 0);
inline Lanes Load(const float* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store(float* p, Lanes v) { std::memcpy(p, &v, sizeof v); }
inline Lanes ClampUnit(Lanes a) {
  const Lanes zero = {}, one = zero + 1;
  const Lanes c = a > zero ? a : zero;
  return c < one ? c : one;
}

// Fills acc (2 * hidden: the side to move's accumulator, then the other's) and returns the
// network's output.
float Forward(const FloatNetwork& net, const Sample& s, float* acc) {
  const int h = net.hidden;
  for (int side = 0; side < 2; ++side) {
    float* a = acc + side * h;
    std::copy(net.b1.begin(), net.b1.end(), a);
    for (int k = 0; k < s.active; ++k) {
      const float* w = net.w1.data() + static_cast<size_t>(s.feature[side][k]) * h;
      for (int i = 0; i < h; ++i) a[i] += w[i];
    }
  }
  const int bucket = NetworkBucket(s.count, net.outputs);
  Lanes sum = {};
  const float* w2 = net.w2.data() + static_cast<size_t>(bucket) * 2 * h;
  for (int i = 0; i < 2 * h; i += LaneCount) {
    const Lanes c = ClampUnit(Load(acc + i));
    sum += c * c * Load(w2 + i);
  }
  float out = net.b2[bucket];
  for (int j = 0; j < LaneCount; ++j) out += sum[j];
  return out;
}

// One thread's share of a batch: its gradient sums and the first-layer rows it touched, so
// only those are read and cleared when the threads' sums are added up.
struct ThreadState {
  std::vector<float> w1, b1, w2, acc, delta;
  std::vector<double> b2;
  double loss = 0;
  size_t samples = 0;
  std::vector<uint8_t> touched;

  ThreadState(int h, int outputs, int inputs)
      : w1(static_cast<size_t>(inputs) * h), b1(h), w2(2 * static_cast<size_t>(h) * outputs),
        acc(2 * h), delta(2 * h), b2(outputs), touched(inputs) {}
};

void Backward(const FloatNetwork& net, const Sample& s, double invScale, ThreadState& t) {
  const int h = net.hidden;
  float* acc = t.acc.data();
  const double out = Forward(net, s, acc);
  const double k = NetScale * invScale;
  const double p = Sigmoid(out * k);
  const double err = p - s.target;
  t.loss += err * err;
  ++t.samples;
  // d loss / d output of the mean squared error through the sigmoid.
  const float g = static_cast<float>(2 * err * p * (1 - p) * k);
  const size_t bucket = static_cast<size_t>(NetworkBucket(s.count, net.outputs));
  t.b2[bucket] += g;
  const float* w2 = net.w2.data() + bucket * 2 * h;
  float* gw2 = t.w2.data() + bucket * 2 * h;
  float* d = t.delta.data();
  const Lanes zero = {}, one = zero + 1, g2 = zero + 2 * g;
  for (int i = 0; i < 2 * h; i += LaneCount) {
    const Lanes a = Load(acc + i);
    const Lanes c = ClampUnit(a);
    Store(gw2 + i, Load(gw2 + i) + g * c * c);
    // The clamp passes no gradient where it cuts.
    Store(d + i, (a > zero && a < one) ? g2 * Load(w2 + i) * c : zero);
  }
  float* gb1 = t.b1.data();
  for (int i = 0; i < h; ++i) gb1[i] += d[i] + d[h + i];
  for (int side = 0; side < 2; ++side) {
    const float* ds = d + side * h;
    for (int n = 0; n < s.active; ++n) {
      const int f = s.feature[side][n];
      t.touched[f] = 1;
      float* row = t.w1.data() + static_cast<size_t>(f) * h;
      for (int i = 0; i < h; ++i) row[i] += ds[i];
    }
  }
}

// Runs a job on every worker at once (the caller is worker 0) and waits for all of them. The
// workers stay up for the whole training, since a batch takes only milliseconds.
class WorkerPool {
 public:
  explicit WorkerPool(int count) : count_(count) {
    for (int i = 1; i < count; ++i) threads_.emplace_back([this, i] { Loop(i); });
  }
  ~WorkerPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
      ++generation_;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }
  int Count() const { return count_; }
  void Run(const std::function<void(int)>& job) {
    if (count_ == 1) return job(0);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = &job;
      pending_ = count_ - 1;
      ++generation_;
    }
    wake_.notify_all();
    job(0);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
  }

 private:
  void Loop(int index) {
    uint64_t seen = 0;
    for (;;) {
      const std::function<void(int)>* job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return generation_ != seen; });
        seen = generation_;
        if (quit_) return;
        job = job_;
      }
      (*job)(index);
      std::lock_guard<std::mutex> lock(mutex_);
      if (--pending_ == 0) done_.notify_one();
    }
  }

  int count_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(int)>* job_ = nullptr;
  uint64_t generation_ = 0;
  int pending_ = 0;
  bool quit_ = false;
};

struct AdamStep {
  float lr, beta1, beta2, correction1, correction2, decay, eps;
  void Apply(float& w, float& m, float& v, float g, float bound) const {
    m = beta1 * m + (1 - beta1) * g;
    v = beta2 * v + (1 - beta2) * g * g;
    w -= lr * ((m / correction1) / (std::sqrt(v / correction2) + eps) + decay * w);
    w = std::clamp(w, -bound, bound);
  }
};

// The mean loss of the network over records, computed by the pool's workers.
double MeanLoss(const FloatNetwork& net, const TrainingRecord* records, size_t n, double invScale,
                double wdl, WorkerPool& pool, std::vector<ThreadState>& states) {
  pool.Run([&](int w) {
    ThreadState& t = states[w];
    t.loss = 0;
    t.samples = 0;
    Sample s;
    const size_t begin = n * w / pool.Count(), end = n * (w + 1) / pool.Count();
    for (size_t i = begin; i < end; ++i) {
      if (!DecodeSample(records[i], invScale, wdl, net, s)) continue;
      const double p = Sigmoid(Forward(net, s, t.acc.data()) * NetScale * invScale);
      t.loss += (p - s.target) * (p - s.target);
      ++t.samples;
    }
  });
  double loss = 0;
  size_t samples = 0;
  for (const auto& t : states) {
    loss += t.loss;
    samples += t.samples;
  }
  return samples ? loss / samples : 0;
}

}  // namespace

std::string ReadRecords(const std::string& path, std::vector<TrainingRecord>& out,
                        size_t& tailBytes) {
  tailBytes = 0;
  int64_t size = 0;
  std::string reason;
  const int fd = OpenRegularFile(path, size, reason);
  if (fd < 0) return reason == "not a regular file" ? path + " is not a regular file" : "cannot open " + path;
  const size_t count = static_cast<size_t>(size) / sizeof(TrainingRecord);
  const size_t first = out.size();
  out.resize(first + count);
  char* at = reinterpret_cast<char*>(out.data() + first);
  size_t left = count * sizeof(TrainingRecord);
  while (left > 0) {
    const ssize_t n = read(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // an error, or the file cut short while it was read
    at += n;
    left -= static_cast<size_t>(n);
  }
  close(fd);
  if (left > 0) {
    out.resize(first);
    return "cannot read " + path;
  }
  // Whatever is not a record (another kind of file, a damaged one) must not be trained on.
  size_t bad = 0, firstBad = 0;
  std::string problem;
  for (size_t i = 0; i < count; ++i) {
    std::string p = RecordProblem(out[first + i]);
    if (p.empty()) continue;
    if (bad++ == 0) firstBad = i, problem = std::move(p);
  }
  if (bad > 0) {
    out.resize(first);
    return path + ": " + std::to_string(bad) + " bad record" + (bad == 1 ? "" : "s") + " of " +
           std::to_string(count) + ", the first is record " + std::to_string(firstBad) + " (byte " +
           std::to_string(firstBad * sizeof(TrainingRecord)) + "): " + problem;
  }
  tailBytes = static_cast<size_t>(size) % sizeof(TrainingRecord);
  return "";
}

double FitScale(const std::vector<TrainingRecord>& records) {
  // A million evenly spread records pin K down well enough and keep the search quick.
  const size_t step = std::max<size_t>(1, records.size() / 1000000);
  std::vector<std::pair<float, float>> points;
  for (size_t i = 0; i < records.size(); i += step) {
    const int result = RecordResult(records[i]);
    if (result >= 0 && result <= 2) points.emplace_back(RecordScore(records[i]), result / 2.0f);
  }
  auto error = [&points](double logK) {
    const double inv = std::exp(-logK);
    double e = 0;
    for (const auto& [score, result] : points) {
      const double d = Sigmoid(score * inv) - result;
      e += d * d;
    }
    return e;
  };
  // Golden-section search on log K between 10 and 10000.
  const double phi = (std::sqrt(5.0) - 1) / 2;
  double lo = std::log(10.0), hi = std::log(10000.0);
  double x1 = hi - phi * (hi - lo), x2 = lo + phi * (hi - lo);
  double e1 = error(x1), e2 = error(x2);
  for (int i = 0; i < 60; ++i) {
    if (e1 < e2) {
      hi = x2, x2 = x1, e2 = e1;
      x1 = hi - phi * (hi - lo), e1 = error(x1);
    } else {
      lo = x1, x1 = x2, e1 = e2;
      x2 = lo + phi * (hi - lo), e2 = error(x2);
    }
  }
  return std::exp((lo + hi) / 2);
}

void InitFloatNetwork(FloatNetwork& net, int hidden, int outputs, uint64_t seed, int kingBuckets, bool mirrored) {
  uint64_t state = seed ^ 0x5456524B4E4E5545ULL;
  net.hidden = hidden;
  net.outputs = outputs;
  net.kingBuckets = kingBuckets;
  net.sharedRows = kingBuckets > 1;
  net.mirrored = mirrored && kingBuckets == 1;
  net.w1.resize(static_cast<size_t>(FloatRows(net)) * hidden);
  net.b1.assign(hidden, 0.0f);
  net.w2.resize(2 * static_cast<size_t>(hidden) * outputs);
  net.b2.assign(outputs, 0.0f);
  // About 30 pieces add up in each accumulator: this spread puts many units inside (0, 1).
  for (auto& w : net.w1) w = static_cast<float>(UniformRandom(state, -0.1, 0.1));
  // The shared rows start at zero: a piece's first weights are then those of its bucket alone.
  std::fill(net.w1.begin() + static_cast<size_t>(kingBuckets) * NetInputs * hidden, net.w1.end(), 0.0f);
  const double spread = 1.0 / std::sqrt(2.0 * hidden);
  for (auto& w : net.w2) w = static_cast<float>(UniformRandom(state, -spread, spread));
}

double EvaluateFloatNetwork(const FloatNetwork& net, const PieceOnSquare* pieces, int count,
                            int sideToMove) {
  Sample s;
  if (count < 0 || count > 32 || !FillFeatures(pieces, count, sideToMove, net, s)) return 0;
  std::vector<float> acc(2 * static_cast<size_t>(net.hidden));
  return static_cast<double>(Forward(net, s, acc.data())) * NetScale;
}

NetworkData QuantiseNetwork(const FloatNetwork& net) {
  auto quantise = [](const std::vector<float>& from, std::vector<int16_t>& to, int unit, int limit) {
    to.resize(from.size());
    for (size_t i = 0; i < from.size(); ++i)
      to[i] = static_cast<int16_t>(std::clamp<long>(std::lround(from[i] * unit), -limit, limit));
  };
  NetworkData q;
  q.hidden = net.hidden;
  q.kingBuckets = net.kingBuckets;
  q.mirrored = net.mirrored;
  const size_t rows = static_cast<size_t>(net.kingBuckets) * NetInputs, h = static_cast<size_t>(net.hidden);
  std::vector<float> w1(net.w1.begin(), net.w1.begin() + rows * h);
  if (net.sharedRows)
    for (size_t r = 0; r < rows; ++r)
      for (size_t i = 0; i < h; ++i) w1[r * h + i] += net.w1[(rows + r % NetInputs) * h + i];
  quantise(w1, q.w1, NetQA, NetMaxW1);
  quantise(net.b1, q.b1, NetQA, NetMaxW1);
  quantise(net.w2, q.w2, NetQB, NetMaxW2);
  q.outputs = net.outputs;
  for (float b : net.b2)
    q.b2.push_back(static_cast<int32_t>(std::lround(std::clamp(static_cast<double>(b) * NetQA * NetQB,
                                                               -double{NetMaxB2}, double{NetMaxB2}))));
  return q;
}

FloatNetwork DequantiseNetwork(const NetworkData& q) {
  FloatNetwork net;
  net.hidden = q.hidden;
  net.outputs = q.outputs;
  net.kingBuckets = q.kingBuckets;
  net.mirrored = q.mirrored;
  // The file's rows already hold what the shared rows added: those start at zero.
  net.sharedRows = q.kingBuckets > 1;
  net.w1.assign(static_cast<size_t>(FloatRows(net)) * q.hidden, 0.0f);
  for (size_t i = 0; i < q.w1.size(); ++i) net.w1[i] = static_cast<float>(q.w1[i]) / NetQA;
  for (int16_t b : q.b1) net.b1.push_back(static_cast<float>(b) / NetQA);
  for (int16_t w : q.w2) net.w2.push_back(static_cast<float>(w) / NetQB);
  for (int32_t b : q.b2) net.b2.push_back(static_cast<float>(static_cast<double>(b) / (NetQA * NetQB)));
  return net;
}

std::string TrainNetwork(const TrainerOptions& o, std::vector<TrainingRecord>& records,
                         FloatNetwork& net,
                         const std::function<void(const EpochReport&, const FloatNetwork&)>& report) {
  if (!NetworkHiddenValid(o.hidden)) return NetworkHiddenRule();
  if (o.outputs <= 0 || o.outputs > NetMaxOutputs)
    return "the outputs must be 1 to " + std::to_string(NetMaxOutputs);
  if (!NetworkKingBucketsValid(o.kingBuckets)) return "the king buckets must be 1 or 4";
  if (o.kingMirror && o.kingBuckets != 1) return "king buckets are mirrored already: the king mirror is for one input set";
  if (o.batch <= 0 || o.threads <= 0 || o.epochs < 0) return "batch, threads and epochs must be positive";
  if (!(o.scale > 0)) return "the sigmoid scale must be positive";
  if (!(o.validation >= 0 && o.validation < 1)) return "the validation fraction must be in [0, 1)";
  if (!(o.wdl >= 0 && o.wdl <= 1)) return "the result weight must be in [0, 1]";
  if (o.keepNetwork &&
      (net.hidden != o.hidden || net.outputs != o.outputs || net.kingBuckets != o.kingBuckets ||
       net.mirrored != o.kingMirror ||
       net.w1.size() != static_cast<size_t>(FloatRows(net)) * net.hidden || net.b1.size() != static_cast<size_t>(net.hidden) ||
       net.w2.size() != 2 * static_cast<size_t>(net.hidden) * net.outputs || net.b2.size() != static_cast<size_t>(net.outputs)))
    return "the starting network's shape is not the one asked for";
  const size_t valCount = static_cast<size_t>(records.size() * o.validation);
  const size_t trainCount = records.size() - valCount;
  if (trainCount == 0) return "no records to train on";

  // The positions of a game lie together in the files and score alike, so a validation part
  // drawn record by record would mostly repeat the training games, and reward learning them by
  // heart. It is taken in runs instead: the end of each of 128 equal slices of the records as
  // read, moved to the back.
  {
    std::vector<TrainingRecord> held;
    held.reserve(valCount);
    const size_t n = records.size();
    constexpr size_t kSlices = 128;
    size_t kept = 0;
    for (size_t c = 0; c < kSlices; ++c) {
      const size_t begin = n * c / kSlices, end = n * (c + 1) / kSlices;
      const size_t out = end * valCount / n - begin * valCount / n;  // at most end - begin
      std::memmove(records.data() + kept, records.data() + begin, sizeof(TrainingRecord) * (end - out - begin));
      held.insert(held.end(), records.begin() + (end - out), records.begin() + end);
      kept += end - out - begin;
    }
    std::copy(held.begin(), held.end(), records.begin() + kept);
  }
  uint64_t rng = o.seed;
  Shuffle(records.data(), trainCount, rng);
  TrainingRecord* train = records.data();
  const TrainingRecord* val = records.data() + trainCount;

  if (!o.keepNetwork) InitFloatNetwork(net, o.hidden, o.outputs, o.seed, o.kingBuckets, o.kingMirror);
  const int h = o.hidden, outs = o.outputs, inputs = FloatRows(net);
  const double invScale = 1.0 / o.scale;
  WorkerPool pool(o.threads);
  std::vector<ThreadState> states(o.threads, ThreadState(h, outs, inputs));
  FloatNetwork m1, m2;  // Adam's moments, shaped as the network
  m1.w1.assign(net.w1.size(), 0), m1.b1.assign(h, 0), m1.w2.assign(net.w2.size(), 0);
  m1.b2.assign(outs, 0);
  m2 = m1;

  const auto start = std::chrono::steady_clock::now();
  auto seconds = [&start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  EpochReport r;
  r.trainPositions = trainCount;
  r.validationPositions = valCount;
  r.validationLoss = valCount ? MeanLoss(net, val, valCount, invScale, o.wdl, pool, states) : -1;
  if (report) report(r, net);

  const size_t batchesPerEpoch = (trainCount + o.batch - 1) / o.batch;
  const double totalSteps = static_cast<double>(batchesPerEpoch) * o.epochs;
  const float bound = NetWeightClip;
  uint64_t step = 0;
  for (int epoch = 1; epoch <= o.epochs; ++epoch) {
    if (epoch > 1) Shuffle(train, trainCount, rng);
    const double epochStart = seconds();
    double epochLoss = 0;
    size_t epochSamples = 0;
    for (size_t b = 0; b < batchesPerEpoch; ++b) {
      const size_t begin = b * o.batch, end = std::min(trainCount, begin + o.batch);
      pool.Run([&](int w) {
        ThreadState& t = states[w];
        t.loss = 0, t.samples = 0;
        std::fill(t.b2.begin(), t.b2.end(), 0.0);
        Sample s;
        const size_t n = end - begin;
        for (size_t i = begin + n * w / o.threads; i < begin + n * (w + 1) / o.threads; ++i)
          // Mirrored by place and pass: the shuffle moves a position between the halves.
          if (DecodeSample(train[i], invScale, o.wdl, net, s, o.mirror && ((i ^ epoch) & 1)))
            Backward(net, s, invScale, t);
      });
      size_t samples = 0;
      for (const auto& t : states) {
        samples += t.samples;
        epochLoss += t.loss;
      }
      epochSamples += samples;
      if (samples == 0) continue;

      ++step;
      const double progress = totalSteps > 0 ? (step - 1) / totalSteps : 0;
      const double lr = o.lrEnd + (o.lr - o.lrEnd) * 0.5 * (1 + std::cos(std::numbers::pi * progress));
      const AdamStep adam{static_cast<float>(lr), 0.9f, 0.999f,
                          static_cast<float>(1 - std::pow(0.9, step)),
                          static_cast<float>(1 - std::pow(0.999, step)),
                          static_cast<float>(o.weightDecay), 1e-8f};
      const float inv = 1.0f / samples;
      // The threads' sums are added in thread order, so a thread count gives one result. The
      // first layer is split by feature among the workers; the last one also takes the rest.
      pool.Run([&](int w) {
        const int f0 = inputs * w / o.threads, f1 = inputs * (w + 1) / o.threads;
        float* sum = states[0].w1.data();
        for (int f = f0; f < f1; ++f) {
          const size_t row = static_cast<size_t>(f) * h;
          for (int t = 1; t < o.threads; ++t) {
            if (!states[t].touched[f]) continue;
            float* g = states[t].w1.data() + row;
            for (int i = 0; i < h; ++i) sum[row + i] += g[i];
            std::fill_n(g, h, 0.0f);
            states[t].touched[f] = 0;
          }
          states[0].touched[f] = 0;
          for (int i = 0; i < h; ++i)
            adam.Apply(net.w1[row + i], m1.w1[row + i], m2.w1[row + i], sum[row + i] * inv, bound);
          std::fill_n(sum + row, h, 0.0f);
        }
        if (w != o.threads - 1) return;
        for (int i = 0; i < h; ++i) {
          float g = 0;
          for (auto& t : states) g += std::exchange(t.b1[i], 0.0f);
          adam.Apply(net.b1[i], m1.b1[i], m2.b1[i], g * inv, bound);
        }
        for (size_t i = 0; i < net.w2.size(); ++i) {
          float g = 0;
          for (auto& t : states) g += std::exchange(t.w2[i], 0.0f);
          adam.Apply(net.w2[i], m1.w2[i], m2.w2[i], g * inv, bound);
        }
        for (int b = 0; b < outs; ++b) {
          double g = 0;
          for (auto& t : states) g += t.b2[b];
          adam.Apply(net.b2[b], m1.b2[b], m2.b2[b], static_cast<float>(g * inv), kMaxOutputBias);
        }
      });
    }
    const double trained = seconds() - epochStart;
    r.epoch = epoch;
    r.trainLoss = epochSamples ? epochLoss / epochSamples : 0;
    r.positionsPerSecond = trained > 0 ? epochSamples / trained : 0;
    r.validationLoss = valCount ? MeanLoss(net, val, valCount, invScale, o.wdl, pool, states) : -1;
    r.seconds = seconds();
    if (report) report(r, net);
  }
  return "";
}
