// tuvrik-train: trains the evaluation network from datagen's files and writes the network file.
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "eval/netfile.h"
#include "learn/trainer.h"

namespace {

// Printed to standard output by --help and to standard error by Fail. The defaults quoted here are
// plain text: apart from the thread count, main takes them from TrainerOptions as constructed, so
// a default changed there has to be changed here too.
const char* const kUsage =
    "Usage: tuvrik-train --data FILE [FILE ...] --out NET [options]\n"
    "  --data FILE ...   training records (datagen's files), one or more\n"
    "  --out NET         network file to write, after every epoch and at the end\n"
    "  --hidden N        hidden units, a multiple of 16 up to 65536 (default 256)\n"
    "  --outputs N       output buckets by the number of pieces, 1..16 (default 8)\n"
    "  --king-buckets N  input sets by the side's king square: 1 or 4 (default 1)\n"
    "  --king-mirror     one input set seen with the side's own king on files a-d\n"
    "  --init NET        go on training this network file (its shape is kept)\n"
    "  --epochs N        passes over the data (default 10)\n"
    "  --batch N         positions per step (default 16384)\n"
    "  --lr X            Adam's starting learning rate (default 0.004)\n"
    "  --lr-end X        rate reached at the end, along a cosine (default 0.00005)\n"
    "  --wd X            decoupled weight decay (default 0)\n"
    "  --mirror          show half of each pass's positions without castling rights file-mirrored\n"
    "  --wdl X           weight of the game result in the target, 0..1 (default 0)\n"
    "  --threads N       threads (default: the cores this process may use)\n"
    "  --val X           fraction held out for validation (default 0.02)\n"
    "  --seed N          seed of the shuffle and the first weights (default 1)\n"
    "  --scale K|auto    K of sigmoid(score / K); auto fits it to the results (default auto)\n"
    "  --help            this text\n";

// Returns 2 so that main can write `return Fail(...)` for a wrong command line; errors in loading,
// training or saving return 1 and leave the usage text out.
int Fail(const std::string& message) {
  std::fprintf(stderr, "tuvrik-train: %s\n%s", message.c_str(), kUsage);
  return 2;
}

// The whole text has to be a number: `end` equal to `text` means nothing was parsed, and a rest
// such as the x in "0.5x" is refused. errno is cleared first because strtod sets it only on a
// range error, as for "1e999". "nan" does parse, but the callers' range tests are false for it.
bool ParseNumber(const char* text, double& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtod(text, &end);
  return end != text && *end == '\0' && errno == 0;
}

// Both bounds are inclusive. `out` is written even when the result is false, so it may be used
// only after a true. "1e3" is refused here, since parsing stops at the e.
bool ParseInteger(const char* text, long long lo, long long hi, long long& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(text, &end, 10);
  return end != text && *end == '\0' && errno == 0 && out >= lo && out <= hi;
}

}  // namespace

int main(int argc, char** argv) {
  TrainerOptions o;
  // The cores this process may run on (taskset narrows them), not all the machine's.
  cpu_set_t cpus;
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1. This is
  // only the starting value; --threads replaces it.
  o.threads = sched_getaffinity(0, sizeof cpus, &cpus) == 0
                  ? std::max(1, CPU_COUNT(&cpus))
                  : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::string> files;
  std::string out, init;
  // Records that a shape option was given at all, even with its default value. It is tested after
  // the loop, so --init may stand before or after the shape options.
  bool shapeGiven = false;
  // Options without a value, and --data with its list, finish with `continue`; what remains takes
  // exactly one value. A repeated option overwrites the earlier value, while repeated --data adds
  // more files.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--mirror") {
      o.mirror = true;
      continue;
    }
    if (arg == "--king-mirror") {
      o.kingMirror = shapeGiven = true;
      continue;
    }
    // Takes arguments up to the next one that begins with "--": `--data a b --out n` takes a and
    // b. rfind with position 0 can match only at the start, so a name like x--y is still a file.
    if (arg == "--data") {
      while (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) files.push_back(argv[++i]);
      continue;
    }
    static const char* const kValueOptions[] = {"--out", "--init", "--hidden", "--outputs", "--king-buckets",
                                                "--epochs", "--batch", "--threads", "--seed", "--lr",
                                                "--lr-end", "--wd", "--wdl", "--val", "--scale"};
    // The name is checked before a value is looked for, so an unknown last argument is reported as
    // unknown and not as lacking a value. A name added to the list also needs a branch below, or
    // its value would be accepted and dropped.
    if (std::find(std::begin(kValueOptions), std::end(kValueOptions), arg) == std::end(kValueOptions))
      return Fail("unknown option " + arg);
    if (i + 1 >= argc) return Fail("missing value after " + arg);
    const char* value = argv[++i];
    long long n = 0;
    double x = 0;
    auto integer = [&](long long lo, long long hi) { return ParseInteger(value, lo, hi, n); };
    bool ok = true;
    if (arg == "--hidden" || arg == "--outputs" || arg == "--king-buckets") shapeGiven = true;
    // In the branches below, the range test runs first and the field is assigned only if it
    // passes. The comma expression then yields true whatever was stored; without it `--epochs 0`
    // or `--seed 0` would count as a failure.
    if (arg == "--out") out = value;
    else if (arg == "--init") init = value;
    else if (arg == "--hidden") {
      // Refused here, before the data is read, if the engine could not load the network.
      if (!integer(1, NetMaxHidden) || !NetworkHiddenValid(static_cast<int>(n)))
        return Fail("bad value for --hidden: " + std::string(value) + " (" + NetworkHiddenRule() + ")");
      o.hidden = static_cast<int>(n);
    }
    else if (arg == "--outputs") ok = integer(1, NetMaxOutputs) && (o.outputs = static_cast<int>(n), true);
    else if (arg == "--king-buckets") ok = integer(1, 4) && NetworkKingBucketsValid(static_cast<int>(n)) && (o.kingBuckets = static_cast<int>(n), true);
    else if (arg == "--epochs") ok = integer(0, 100000) && (o.epochs = static_cast<int>(n), true);
    else if (arg == "--batch") ok = integer(1, 1 << 24) && (o.batch = static_cast<int>(n), true);
    else if (arg == "--threads") ok = integer(1, 1024) && (o.threads = static_cast<int>(n), true);
    else if (arg == "--seed") ok = integer(0, INT64_MAX) && (o.seed = static_cast<uint64_t>(n), true);
    else if (arg == "--lr") ok = ParseNumber(value, x) && x > 0 && (o.lr = x, true);
    else if (arg == "--lr-end") ok = ParseNumber(value, x) && x >= 0 && (o.lrEnd = x, true);
    else if (arg == "--wd") ok = ParseNumber(value, x) && x >= 0 && (o.weightDecay = x, true);
    else if (arg == "--wdl") ok = ParseNumber(value, x) && x >= 0 && x <= 1 && (o.wdl = x, true);
    else if (arg == "--val") ok = ParseNumber(value, x) && x >= 0 && x < 1 && (o.validation = x, true);
    else if (arg == "--scale")
      ok = std::string(value) == "auto" ? (o.scale = 0, true) : ParseNumber(value, x) && x > 0 && (o.scale = x, true);
    if (!ok) return Fail("bad value for " + arg + ": " + value);
  }
  if (files.empty()) return Fail("no --data files");
  if (out.empty()) return Fail("no --out file");
  // The network to go on from, read before the data so that a bad file is told at once.
  NetworkData start;
  if (!init.empty()) {
    if (shapeGiven) return Fail("--init keeps its network's shape: --hidden, --outputs, --king-buckets and --king-mirror do not go with it");
    const std::string error = LoadNetwork(init, start);
    if (!error.empty()) {
      std::fprintf(stderr, "tuvrik-train: %s: %s\n", init.c_str(), error.c_str());
      return 1;
    }
    // The shape comes from the loaded file, so the settings printed below and those passed to
    // TrainNetwork agree with the weights.
    o.hidden = start.hidden;
    o.outputs = start.outputs;
    o.kingBuckets = start.kingBuckets;
    o.kingMirror = start.mirrored;
    o.keepNetwork = true;
  }

  std::vector<TrainingRecord> records;
  for (const auto& f : files) {
    size_t tail = 0;
    // ReadRecords appends to the shared vector, so each file's count is a difference: with 1000
    // records before and 1500 after, this file gave 500.
    const size_t before = records.size();
    const std::string error = ReadRecords(f, records, tail);
    if (!error.empty()) {
      std::fprintf(stderr, "tuvrik-train: %s\n", error.c_str());
      return 1;
    }
    std::printf("read %zu records from %s", records.size() - before, f.c_str());
    if (tail) std::printf(" (left out an incomplete last record of %zu bytes)", tail);
    std::printf("\n");
  }
  // A single file without records is accepted; only an empty total stops the run, before FitScale
  // needs results to fit.
  if (records.empty()) {
    std::fprintf(stderr, "tuvrik-train: the data files hold no records\n");
    return 1;
  }
  // 0 stands for auto: an explicit --scale must be above 0, so the two cannot be confused.
  if (o.scale == 0) {
    o.scale = FitScale(records);
    std::printf("scale K %.1f (fitted: sigmoid(score / K) against the results)\n", o.scale);
  } else {
    std::printf("scale K %.1f\n", o.scale);
  }
  std::printf("hidden %d, outputs %d, king buckets %d, epochs %d, batch %d, lr %g to %g, wdl %.2f, threads %d, seed %llu\n",
              o.hidden, o.outputs, o.kingBuckets, o.epochs, o.batch, o.lr, o.lrEnd, o.wdl, o.threads,
              static_cast<unsigned long long>(o.seed));
  if (o.kingMirror) std::printf("one input set, seen with the side's own king on files a-d\n");
  if (o.mirror) std::printf("half of each pass's positions without castling rights file-mirrored\n");
  // Redirected output is normally held in a buffer; flushing shows the settings before the long
  // training starts.
  std::fflush(stdout);

  if (o.keepNetwork) std::printf("starting from %s\n", init.c_str());
  // Lives outside the callback, which captures it by reference, so that a failed save still
  // decides the exit code after training.
  std::string saveError;
  FloatNetwork net;
  if (o.keepNetwork) net = DequantiseNetwork(start);
  const std::string error = TrainNetwork(o, records, net, [&](const EpochReport& r, const FloatNetwork& n) {
    // Epoch 0 is reported before any training, so it has no training loss and nothing is saved for
    // it.
    if (r.epoch == 0) {
      std::printf("training %zu positions, validation %zu\n", r.trainPositions, r.validationPositions);
      std::printf("epoch %3d  train        -  val %.6f\n", 0, r.validationLoss);
    } else {
      std::printf("epoch %3d  train %.6f  val %.6f  %9.0f pos/s  %8.1f s\n", r.epoch, r.trainLoss,
                  r.validationLoss, r.positionsPerSecond, r.seconds);
      // Each epoch overwrites the same file, so a run stopped midway leaves an earlier epoch's
      // network. Only a quantised copy is written; training goes on with the float weights. After
      // one failed save no other is tried, though training continues.
      if (saveError.empty()) {
        saveError = SaveNetwork(out, QuantiseNetwork(n));
        if (!saveError.empty()) std::fprintf(stderr, "tuvrik-train: %s: %s\n", out.c_str(), saveError.c_str());
      }
    }
    std::fflush(stdout);
  });
  if (!error.empty()) {
    std::fprintf(stderr, "tuvrik-train: %s\n", error.c_str());
    return 1;
  }
  // With no epochs the callback never reaches its save, so the network is written here, for
  // instance to pass an --init network through unchanged in shape.
  if (o.epochs == 0) saveError = SaveNetwork(out, QuantiseNetwork(net));
  if (!saveError.empty()) {
    std::fprintf(stderr, "tuvrik-train: %s: %s\n", out.c_str(), saveError.c_str());
    return 1;
  }
  // The size is worked out from the network's shape, header plus payload, and not read back from
  // the file.
  std::printf("wrote %s (hidden %d, outputs %d, king buckets %d, %zu bytes)\n", out.c_str(), net.hidden,
              net.outputs, net.kingBuckets,
              NetHeaderBytes + NetworkPayloadBytes(net.hidden, net.outputs, net.kingBuckets));
  return 0;
}
