// The settings-file reader on any file. Whatever the lines say, every setting stays inside
// the range it accepts, and the table is only ever asked for a power of two it can take.
#include <sstream>

#include "console/settings.h"
#include "core/settings.h"
#include "harness.h"

namespace {

int messages = 0;
void CountMessage(const std::string& message) {
  ++messages;
  FUZZ_CHECK(message.rfind("Illegal ini null value for setting ", 0) == 0, message);
}

int TakeSize(int megabytes) {
  FUZZ_CHECK(megabytes >= 16 && megabytes <= 8192 && (megabytes & (megabytes - 1)) == 0,
             std::to_string(megabytes));
  return megabytes;  // no table is allocated: the fuzzer would spend its time clearing it
}

bool In(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInitEngine();
  ResetSettings();
  messages = 0;
  std::istringstream in(FuzzText(data, size));
  ApplySettings(in, CountMessage, TakeSize);

  const std::string all = "hash " + std::to_string(HASH_SIZE);
  FUZZ_CHECK(In(HASH_SIZE, 16, 8192) && (HASH_SIZE & (HASH_SIZE - 1)) == 0, all);
  FUZZ_CHECK(In(MOVE_OVERHEAD, 0, 1000), all);
  FUZZ_CHECK(In(DEFAULT_MOVE_TIME, 0, 3600), all);
  FUZZ_CHECK(In(MIN_TIME_TO_SHOW_STATS, 0, 3600000), all);
  FUZZ_CHECK(In(MIN_TIME_TO_SHOW_MOVE_STATS, 0, 3600000), all);
  FUZZ_CHECK(In(TESTSUITE_ITERATIONS, 1, 10), all);
  ResetSettings();
  return 0;
}
