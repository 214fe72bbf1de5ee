// Search speed and the node signature: «go depth N» over a fixed list of positions. By default
// one engine searches them all, with "ucinewgame" before each, as a match runner drives it:
// the tables' pages are the engine's own before the first search, and the figure is the
// search's speed. With --fresh every position gets a newly started engine, whose speed also
// pays for the operating system handing the tables' pages over. The node total changes only
// when the search changes, and is the same in both modes. The engine runs at its default
// evaluation (the network) unless --hand asks for the hand evaluation and the search of the
// specified numbers; the total line says which.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "engine_pipe.h"

int main(int argc, char** argv) {
  bool fresh = false, hand = false;
  std::string list = std::string(TUVRIK_SOURCE_DIR) + "/bench/search_positions.txt";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--fresh") == 0)
      fresh = true;
    else if (std::strcmp(argv[i], "--hand") == 0)
      hand = true;
    else
      list = argv[i];
  }
  std::ifstream in(list);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", list.c_str());
    return 1;
  }
  std::string line;
  unsigned long long totalNodes = 0;
  double totalMs = 0;
  const std::regex nodesRe(" nodes ([0-9]+) "), timeRe(" time ([0-9]+) ");
  std::unique_ptr<EnginePipe> engine;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t semi = line.find(';');
    if (semi == std::string::npos) continue;
    const std::string fen = line.substr(0, semi);
    const std::string depth = line.substr(semi + 1);
    const bool started = fresh || !engine;
    if (started) {
      engine = std::make_unique<EnginePipe>();
      if (hand) engine->Send("setoption name EvalNetwork value false");
    }
    engine->Send("ucinewgame");
    engine->Send("isready");
    engine->ReadUntil("readyok", 60000);
    // A match runner's engine sits idle a moment after start-up, which it spends making its
    // tables resident; a fresh engine is timed without that moment.
    if (started && !fresh) std::this_thread::sleep_for(std::chrono::seconds(1));
    engine->Send("position fen " + fen);
    engine->Send("go depth " + std::to_string(std::stoi(depth)));
    std::vector<std::string> seen;
    const std::string best = engine->ReadUntil("bestmove", 600000, &seen);
    std::string final;
    for (auto& l : seen)
      if (l.rfind("info depth", 0) == 0) final = l;
    std::smatch m;
    unsigned long long nodes = 0;
    double ms = 0;
    if (std::regex_search(final, m, nodesRe)) nodes = std::stoull(m[1]);
    if (std::regex_search(final, m, timeRe)) ms = std::stod(m[1]);
    totalNodes += nodes;
    totalMs += ms;
    std::printf("%-72s d%-3d %12llu nodes %8.0f ms %9.0f nps  %s\n", fen.c_str(), std::stoi(depth), nodes, ms,
                ms > 0 ? nodes * 1000.0 / ms : 0.0, best.c_str());
    if (fresh) engine->Send("quit");
  }
  if (engine) engine->Send("quit");
  std::printf("Total%s: %llu nodes in %.0f ms, %.0f nps (node signature %llu, EvalNetwork %s)\n",
              fresh ? " (fresh engines)" : "", totalNodes, totalMs, totalMs > 0 ? totalNodes * 1000.0 / totalMs : 0.0,
              totalNodes, hand ? "false" : "true");
  return 0;
}
