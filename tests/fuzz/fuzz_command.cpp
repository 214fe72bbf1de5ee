// The dispatcher on any lines, UCI and console commands alike, one after the other on the
// same engine. Commands that wait for typed answers (the suites and the benchmark) are left
// out, and searches and counts are kept small so that one input runs in milliseconds.
// Whatever the lines, the position stays whole.
#include <algorithm>

#include "board/position.h"
#include "console/engine.h"
#include "core/text.h"
#include "harness.h"

namespace {

constexpr int kMaxLines = 64;
constexpr int64_t kMaxPerftDepth = 2;
constexpr int64_t kMaxSearchDepth = 3;
constexpr int64_t kMaxNodes = 300;
constexpr int64_t kMaxHashMegabytes = 32;
constexpr int64_t kMaxThreads = 4;

bool IsOneOf(const std::string& word, std::initializer_list<const char*> words) {
  return std::any_of(words.begin(), words.end(), [&](const char* w) { return word == w; });
}

// The line to run instead of `line`, or "" to leave it out. `slowLeft` counts the commands
// still allowed that search until their first input check (some thousand nodes).
std::string Bounded(const std::string& line, int& slowLeft) {
  std::string rest = line;
  const std::string word = ToLower(NextToken(rest, ' '));
  // Long runs; datagen also starts processes and writes files.
  if (IsOneOf(word, {"perftsuite", "pe", "testsuite", "t", "valsuite", "v", "bench", "be", "datagen"}))
    return "";
  if (IsOneOf(word, {"perft", "p", "divide", "d"})) {
    std::string args = rest;
    return ParseInt64(NextToken(args, ' '), 0) > kMaxPerftDepth ? "" : line;
  }
  if (IsOneOf(word, {"move", "m"})) return slowLeft-- > 0 ? line : "";
  if (word == "setoption") {
    std::string args = ToLower(rest);
    if (NextToken(args, ' ') != "name") return line;
    const std::string name = NextToken(args, ' ');
    if (NextToken(args, ' ') != "value") return line;
    const int64_t value = ParseInt64(NextToken(args, ' '), 0);
    if (name == "hash" && value > kMaxHashMegabytes)
      return "setoption name Hash value " + std::to_string(kMaxHashMegabytes);
    if (name == "threads" && value > kMaxThreads)
      return "setoption name Threads value " + std::to_string(kMaxThreads);
    return line;
  }
  if (word != "go") return line;
  std::string args = ToLower(rest);
  // A ponder search holds its "bestmove" until "ponderhit" or "stop"; a mate search and a
  // search restricted to some moves may run without end: each gets a node limit of its own
  // (the first limit word decides, so it goes in front).
  if (args.find("ponder") != std::string::npos) return "go nodes " + std::to_string(kMaxNodes);
  if (args.find("mate") != std::string::npos || args.find("searchmoves") != std::string::npos)
    return "go nodes " + std::to_string(kMaxNodes) + " " + args;
  const std::string first = NextToken(args, ' ');
  // Unlimited: would hold its "bestmove" until "stop"; the node limit keeps the parse path.
  if (first.empty() || first == "infinite") return "go nodes " + std::to_string(kMaxNodes);
  if (first == "depth") {
    const int64_t d = ParseInt64(NextToken(args, ' '), 0);
    return d > kMaxSearchDepth ? "go depth " + std::to_string(kMaxSearchDepth) : line;
  }
  if (first == "nodes") {
    const int64_t n = ParseInt64(NextToken(args, ' '), 0);
    return n > kMaxNodes ? "go nodes " + std::to_string(kMaxNodes) : line;
  }
  // Clock parameters: the line runs as it is, and the search ends at its first input check.
  return slowLeft-- > 0 ? line : "go nodes " + std::to_string(kMaxNodes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzResetEngine();
  const std::string input = FuzzText(data, size);
  // A search that runs to its first input check takes a good part of a second under the
  // sanitizers; one input in four may have one, so the fuzzer spends its time on parsing.
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  int slowLeft = hash % 4 == 0 ? 1 : 0;
  size_t start = 0;
  for (int lines = 0; lines < kMaxLines && start <= input.size(); ++lines) {
    size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    const std::string line = Bounded(input.substr(start, end - start), slowLeft);
    if (!line.empty()) {
      FuzzEngine().Execute(line);
      FuzzCheckPosition(line, 0);
    }
    start = end + 1;
  }
  FuzzCheckPosition("after all lines", 1);
  return 0;
}
