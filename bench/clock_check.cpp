// Plays 200 consecutive clock searches per clock setting from one engine process and prints
// the worst overshoot of the time each search was given. No search may outlast its clock.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine_pipe.h"

// Sends timed go commands to an engine and compares the wall time until bestmove with the whole
// remaining clock. Each clock setting has its own engine process, which plays all the searches of
// that setting in turn. The exit code is 0 only if each search answered and none took longer than
// its clock, and 2 for bad arguments.
int main(int argc, char** argv) {
  int searches = 200;
  if (argc > 1) {
    char* end = nullptr;
    const long n = std::strtol(argv[1], &end, 10);
    // The check on end rejects trailing text such as "20x", which strtol alone would read as 20.
    if (argc > 2 || *end != '\0' || n < 1 || n > 100000) {
      std::fprintf(stderr, "usage: clock_check [SEARCHES per clock, 1..100000; default 200]\n");
      return 2;
    }
    searches = static_cast<int>(n);
  }
  struct Clock {
    int time, inc;
  };
  const Clock clocks[] = {{1000, 10}, {5000, 50}, {60000, 0}, {100, 0}};
  // A fixed set of game positions to answer from: the openings list, one per search.
  std::vector<std::string> fens;
  std::ifstream in(std::string(TUVRIK_SOURCE_DIR) + "/tests/data/openings.epd");
  for (std::string l; std::getline(in, l) && fens.size() < 2000;)
    if (!l.empty()) fens.push_back(l);
  if (fens.empty()) fens.push_back("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  int failures = 0;
  for (const Clock& c : clocks) {
    EnginePipe engine;
    engine.Send("uci");
    engine.ReadUntil("uciok", 5000);
    // Starts far below zero because a search that keeps to its clock gives a negative difference.
    double worst = -1e9, worstRatio = 0;
    int over = 0;
    for (int i = 0; i < searches; ++i) {
      engine.Send("ucinewgame");
      engine.Send("position fen " + fens[i % fens.size()]);
      engine.Send("isready");
      // Waiting here keeps the reset and the position setup out of the measured time.
      engine.ReadUntil("readyok", 5000);
      const auto start = std::chrono::steady_clock::now();
      engine.Send("go wtime " + std::to_string(c.time) + " btime " + std::to_string(c.time) + " winc " +
                  std::to_string(c.inc) + " binc " + std::to_string(c.inc));
      // The wait runs 10 seconds past the clock, so an overrun can be measured instead of ending
      // as a missing answer.
      const std::string best = engine.ReadUntil("bestmove", c.time + 10000);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (best.empty()) {
        std::printf("  no bestmove within the clock at search %d\n", i);
        ++failures;
        break;
      }
      if (ms > c.time) ++over;
      if (ms - c.time > worst) worst = ms - c.time;
      if (ms / c.time > worstRatio) worstRatio = ms / c.time;
    }
    // On a 1000 ms clock, a longest search of 48 ms gives worst = -952, printed as 48.0 ms, -952.0
    // ms and 4.8%.
    std::printf("clock %6d ms + %3d ms: longest search %.1f ms (%+.1f ms against the clock, %.1f%% of it), %d over\n",
                c.time, c.inc, worst + c.time, worst, worstRatio * 100, over);
    failures += over;
  }
  return failures == 0 ? 0 : 1;
}
