// Scaling of the threaded search over the benchmark positions (bench/search_positions.txt):
// for each thread count, the node rate of fixed-time searches and the time to the positions'
// fixed depths, each as a ratio to one thread. Prints the machine's processor count, since
// the figures mean little without it.
//
//   bench_threads [--movetime MS] [--threads 1,2,4,8] [--depth-only | --nps-only]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine_pipe.h"

namespace {

// Measures how the search scales by driving one engine process per thread count through a pipe.
// Each position goes through Run, which resets the engine, sends a go command and returns the node
// count and elapsed time. These are summed into a node rate for the fixed-time searches and
// compared position by position for the fixed-depth ones. The first thread count in the list
// supplies the baseline for both, so it has to be measured before the others.
struct Search {
  unsigned long long nodes = 0;
  double ms = 0;
};

// Waits for readyok before timing, so clearing the engine's state is not counted. The time is
// taken on this side of the pipe, from sending go to reading bestmove.
Search Run(EnginePipe& engine, const std::string& fen, const std::string& go) {
  engine.Send("ucinewgame");
  engine.Send("isready");
  engine.ReadUntil("readyok", 60000);
  engine.Send("position fen " + fen);
  const auto start = std::chrono::steady_clock::now();
  engine.Send(go);
  std::vector<std::string> seen;
  engine.ReadUntil("bestmove", 600000, &seen);
  Search s;
  s.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  static const std::regex nodesRe(" nodes ([0-9]+) ");
  std::smatch m;
  // Later lines overwrite earlier ones, so the count from the last matching info line remains.
  for (const std::string& l : seen)
    if (l.rfind("info depth", 0) == 0 && std::regex_search(l, m, nodesRe)) s.nodes = std::stoull(m[1]);
  return s;
}

// Averages the two middle values of an even count and gives 0 for an empty list.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int movetime = 2000;
  bool nps = true, depth = true;
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  std::vector<int> counts = {1, 2, 4, 8};
  // On a machine with 12 processors the default list becomes 1, 2, 4, 8, 12.
  if (cores > 8) counts.push_back(cores);
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--movetime") && i + 1 < argc) {
      movetime = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) {
      counts.clear();
      std::stringstream list(argv[++i]);
      for (std::string n; std::getline(list, n, ',');) counts.push_back(std::atoi(n.c_str()));
    } else if (!std::strcmp(argv[i], "--depth-only")) {
      nps = false;
    } else if (!std::strcmp(argv[i], "--nps-only")) {
      depth = false;
    }
  }
  std::ifstream in(std::string(TUVRIK_SOURCE_DIR) + "/bench/search_positions.txt");
  std::vector<std::pair<std::string, int>> positions;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t semi = line.find(';');
    // Each line holds a FEN, a semicolon and the search depth; lines without a semicolon are
    // skipped.
    if (semi != std::string::npos) positions.emplace_back(line.substr(0, semi), std::stoi(line.substr(semi + 1)));
  }
  std::printf("%d processors online; %zu positions\n", cores, positions.size());

  // The ratios are relative to one thread only if the list given with --threads begins with 1.
  double baseNps = 0;
  std::vector<double> baseTimes;
  for (int threads : counts) {
    EnginePipe engine;
    engine.Send("setoption name Threads value " + std::to_string(threads));
    engine.Send("isready");
    engine.ReadUntil("readyok", 60000);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // tables resident, as in a match
    std::printf("threads %3d:", threads);
    if (nps) {
      unsigned long long nodes = 0;
      double ms = 0;
      for (const auto& p : positions) {
        const Search s = Run(engine, p.first, "go movetime " + std::to_string(movetime));
        nodes += s.nodes;
        ms += s.ms;
      }
      const double rate = nodes * 1000.0 / ms;
      if (threads == counts.front()) baseNps = rate;
      // If one thread reaches 1000000 nps and four reach 3200000, this prints x 3.20 and 0.80 per
      // thread.
      std::printf("  %10.0f nps  x%5.2f (%.2f per thread)", rate, rate / baseNps, rate / baseNps / threads);
    }
    if (depth) {
      std::vector<double> times, ratios;
      for (const auto& p : positions) times.push_back(Run(engine, p.first, "go depth " + std::to_string(p.second)).ms);
      if (threads == counts.front()) baseTimes = times;
      // A ratio below 1 means faster than the baseline: 400 ms against 1000 ms gives 0.40. The
      // median weighs positions equally, while the total is dominated by the long searches.
      for (size_t i = 0; i < times.size(); ++i) ratios.push_back(times[i] / baseTimes[i]);
      double total = 0, baseTotal = 0;
      for (size_t i = 0; i < times.size(); ++i) total += times[i], baseTotal += baseTimes[i];
      std::printf("  time to depth: median ratio %.2f, total %.0f ms (x%.2f)", Median(ratios), total,
                  total / baseTotal);
    }
    std::printf("\n");
    // Shows each finished row at once even when the output goes to a file or pipe.
    std::fflush(stdout);
    engine.Send("quit");
  }
  return 0;
}
