// Search speed and the node signature: «go depth N» over a fixed list of positions, each
// from a fresh start of the engine. The node total changes only when the search changes.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

#include "engine_pipe.h"

int main(int argc, char** argv) {
  const std::string list = argc > 1 ? argv[1] : std::string(TUVRIK_SOURCE_DIR) + "/bench/search_positions.txt";
  std::ifstream in(list);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", list.c_str());
    return 1;
  }
  std::string line;
  unsigned long long totalNodes = 0;
  double totalMs = 0;
  const std::regex nodesRe(" nodes ([0-9]+) "), timeRe(" time ([0-9]+) ");
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t semi = line.find(';');
    if (semi == std::string::npos) continue;
    const std::string fen = line.substr(0, semi);
    const std::string depth = line.substr(semi + 1);
    EnginePipe engine;
    engine.Send("position fen " + fen);
    engine.Send("go depth " + std::to_string(std::stoi(depth)));
    std::vector<std::string> seen;
    const std::string best = engine.ReadUntil("bestmove", 600000, &seen);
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
    engine.Send("quit");
  }
  std::printf("Total: %llu nodes in %.0f ms, %.0f nps (node signature %llu)\n", totalNodes, totalMs,
              totalMs > 0 ? totalNodes * 1000.0 / totalMs : 0.0, totalNodes);
  return 0;
}
