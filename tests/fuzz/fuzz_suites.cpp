// The suite tools on any EPD file, run as a person runs them from the console: the first byte
// picks the perft suite (to depth 1 or 2), the evaluation suite or the test suite, the rest
// is the file. The prompts get their answers from a list, then the end of input.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "board/position.h"
#include "console/display.h"
#include "console/engine.h"
#include "console/mainloop.h"
#include "core/text.h"
#include "harness.h"
#include "tools/perftsuite.h"
#include "tools/prompts.h"
#include "tools/testsuite.h"

namespace {

std::vector<std::string> answers;
size_t nextAnswer = 0;

bool Answer(std::string& line) {
  if (nextAnswer >= answers.size()) return false;
  line = answers[nextAnswer++];
  return true;
}

std::string directory;
void RemoveSuiteFile() {
  unlink((directory + "/suite.epd").c_str());
  rmdir(directory.c_str());
}

const std::string& SuiteFile() {
  static const std::string file = [] {
    char pattern[] = "/tmp/tuvrik-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    directory = pattern;
    std::atexit(RemoveSuiteFile);
    return directory + "/suite.epd";
  }();
  return file;
}

void Ask(std::initializer_list<std::string> first, int blanks) {
  answers.assign(first);
  answers.insert(answers.end(), blanks, "");
  nextAnswer = 0;
}

// The test suite's own reading of a line, up to the solutions, for every line of the file:
// fast, where the whole tool searches each position it can read.
void ParseTestSuiteLines(Engine& e, const std::string& content) {
  const Position& pos = e.Pos();
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;
    const size_t bm = line.find("bm");
    if (bm == std::string::npos) continue;
    e.SetBoard(Trim(line.substr(0, bm)), true);
    std::string solutionText = line.substr(bm + 2);
    const std::string before = PositionToFen(pos);
    ParseSolutions(pos, false, e.out, NextToken(solutionText, ';'));
    FUZZ_CHECK(PositionToFen(pos) == before, line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzResetEngine();
  if (size == 0) return 0;
  const std::string content = FuzzText(data + 1, size - 1);
  std::ofstream(SuiteFile(), std::ios::binary | std::ios::trunc) << content;
  Engine& e = ProgramEngine();
  e.readAnswer = Answer;
  const ToolConsole console{e.out, e.readAnswer, [&e](const std::string& fen) { e.SetBoard(fen, true); },
                            [&e] { ShowBoard(e); }};
  switch (data[0] % 4) {
    case 0:
    case 1:
      Ask({SuiteFile(), data[0] % 4 == 0 ? "1" : "2"}, 8);
      PerftSuiteCommand(e.Pos(), console);
      break;
    case 2:
      Ask({SuiteFile()}, 16);
      ValSuiteCommand(console);
      break;
    default: {
      ParseTestSuiteLines(e, content);
      // The whole tool too, when few positions would be searched (each one runs to the
      // search's first input check).
      size_t searches = 0;
      for (size_t p = content.find("bm"); p != std::string::npos; p = content.find("bm", p + 2))
        ++searches;
      if (searches <= 2) {
        Ask({SuiteFile(), "1"}, 0);
        TestSuiteCommand(e.MainWorker(), console, [&e] { e.NewGame(); });
      }
      break;
    }
  }
  e.readAnswer = nullptr;
  FuzzCheckPosition("after the suite", 1);
  return 0;
}
