// Trains the evaluation network from training records: a float copy of the network, Adam on
// mini-batches whose gradients several threads compute, and quantisation to the file's integers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "eval/netfile.h"
#include "learn/packed.h"

struct TrainerOptions {
  int hidden = 256;
  int outputs = 8;          // output buckets by piece count (see NetworkBucket)
  int kingBuckets = 1;      // input sets by the side's king square (see NetworkKingView)
  int epochs = 10;
  int batch = 16384;
  double lr = 0.004;
  double lrEnd = 0.00005;  // the rate falls along a cosine from lr to this over all the steps
  double weightDecay = 0;
  double wdl = 0;           // weight of the game result in the target, the rest is the score
  int threads = 1;
  double validation = 0.02; // fraction of the records held out
  uint64_t seed = 1;
  double scale = 0;         // K of sigmoid(score / K); must be set (FitScale) before training
  bool keepNetwork = false; // go on from the network handed in (of the options' shape), not afresh
  bool mirror = false;      // half of each pass's positions without castling rights seen file-mirrored
  bool kingMirror = false;  // one input set seen with the side's king on files a-d (NetworkData::mirrored)
};

// The network in float, laid out as the file: w1 is [kingBuckets * NetInputs][hidden], w2
// [outputs][2 * hidden]; with sharedRows (the trainer's, when there are king buckets) w1 has
// 768 rows more, which every bucket's rows take in (QuantiseNetwork adds them in). Its output times NetScale is centipawns. The hidden size is one the
// engine can use (NetworkHiddenValid), so the units go in vectors.
struct FloatNetwork {
  int hidden = 0;
  int outputs = 1;
  int kingBuckets = 1;
  bool sharedRows = false;
  bool mirrored = false;  // as NetworkData's
  std::vector<float> w1, b1, w2, b2;
};

struct EpochReport {
  int epoch = 0;              // 0: the untrained network, before the first step
  double trainLoss = -1;      // mean over the epoch's batches; -1 at epoch 0
  double validationLoss = 0;
  double positionsPerSecond = 0;
  double seconds = 0;         // since training began
  size_t trainPositions = 0, validationPositions = 0;
};

// Appends the file's records; tailBytes is set to the size of an incomplete last record
// (a file still being written), which is left out. Returns "" or the reason it failed: the
// path is not a regular file, cannot be read, or holds a record RecordProblem refuses (then
// nothing of it is appended).
std::string ReadRecords(const std::string& path, std::vector<TrainingRecord>& out,
                        size_t& tailBytes);

// The K for which sigmoid(score / K) best predicts the game results (least squares).
double FitScale(const std::vector<TrainingRecord>& records);

void InitFloatNetwork(FloatNetwork& net, int hidden, int outputs, uint64_t seed, int kingBuckets = 1,
                      bool mirrored = false);
double EvaluateFloatNetwork(const FloatNetwork& net, const PieceOnSquare* pieces, int count,
                            int sideToMove);  // centipawns, side to move's view
NetworkData QuantiseNetwork(const FloatNetwork& net);
// The float network a file's integers stand for, to train on from there; QuantiseNetwork gives
// the same integers back.
FloatNetwork DequantiseNetwork(const NetworkData& net);

// Holds out the validation part (in runs of consecutive records, as games lie), shuffles the
// rest with the seed, and trains net (set up afresh, or as handed in with keepNetwork) for the
// options' epochs, calling report
// before the first and after every epoch.
// The same seed and thread count give the same network. Returns "" or the reason it refused.
std::string TrainNetwork(const TrainerOptions& options, std::vector<TrainingRecord>& records,
                         FloatNetwork& net,
                         const std::function<void(const EpochReport&, const FloatNetwork&)>& report);
