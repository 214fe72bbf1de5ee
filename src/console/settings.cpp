#include "console/settings.h"

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <istream>

#include "core/platform.h"
#include "core/text.h"
#include "console/engine.h"
#include "search/hash.h"

namespace {

struct RangedSetting {
  const char* key;
  int* value;
  int64_t lo, hi;
};

// In the order the keys are compared.
const RangedSetting kSettings[] = {
    {"HASH_SIZE", &HASH_SIZE, MinHashMegabytes, MaxHashMegabytes},
    {"MOVE_OVERHEAD", &MOVE_OVERHEAD, 0, 1000},
    {"DEFAULT_MOVE_TIME", &DEFAULT_MOVE_TIME, 0, 3600},
    {"MIN_TIME_TO_SHOW_STATS", &MIN_TIME_TO_SHOW_STATS, 0, 3600000},
    {"MIN_TIME_TO_SHOW_MOVE_STATS", &MIN_TIME_TO_SHOW_MOVE_STATS, 0, 3600000},
    {"TESTSUITE_ITERATIONS", &TESTSUITE_ITERATIONS, 1, 10},
};

}  // namespace

int RoundDownToPowerOfTwo(int64_t v) {
  int size = MinHashMegabytes;
  while (size * 2 <= v && size * 2 <= MaxHashMegabytes) size *= 2;
  return size;
}

namespace {

void ApplyLine(const std::string& raw, SettingsReport report, SettingsResize resize) {
  std::string line = Trim(raw);
  if (line.empty() || line[0] == '#') return;
  std::string key = ToUpper(NextToken(line, '='));
  std::string value = ToLower(line);
  if (value.empty()) report("Illegal ini null value for setting " + key);
  // Read into 64 bits first, so a huge number is out of range rather than wrapped into it.
  int64_t v = ParseInt64(value, 0);
  for (const RangedSetting& s : kSettings) {
    if (key != s.key) continue;
    if (v < s.lo || v > s.hi) return;
    if (s.value == &HASH_SIZE) {
      HASH_SIZE = resize(RoundDownToPowerOfTwo(v));
    } else {
      *s.value = static_cast<int>(v);
    }
    return;
  }
}

}  // namespace

void ApplySettings(std::istream& in, SettingsReport report, SettingsResize resize) {
  // CR, LF and CR LF all end a line, whatever system wrote the file.
  std::string line;
  char c;
  bool pending = false;
  while (in.get(c)) {
    if (c == '\n' || c == '\r') {
      ApplyLine(line, report, resize);
      line.clear();
      pending = false;
      if (c == '\r' && in.peek() == '\n') in.get(c);
    } else {
      line += c;
      pending = true;
    }
  }
  if (pending) ApplyLine(line, report, resize);
}

void ReadSettingsFile(const std::string& path, SettingsReport report, SettingsResize resize) {
  // Only a regular file: a directory of that name reads as nothing, and a FIFO or device
  // would hang the start-up or never end.
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  ApplySettings(in, report, resize);
}

void ReadSettings(Engine& e) {
  ReadSettingsFile("Tuvrik.ini", SendLine, [&e](int megabytes) {
    const int got = e.ResizeTable(megabytes);
    return got > 0 ? got : megabytes;
  });
}
