/*
 * Turns counts, times and speeds into table text using integer arithmetic alone. Padding only adds
 * blanks, so an overlong text widens its row instead of losing digits. Speeds are rounded twice,
 * first to whole nodes per second and then to the digits shown.
 */
#include "tools/format.h"

namespace {

// a / b rounded to the nearest integer, halves to the even neighbour.
uint64_t DivideRounded(unsigned __int128 a, uint64_t b) {
  const unsigned __int128 q = a / b, r = a % b;
  const unsigned __int128 twice = 2 * r;
  // 5 / 2 leaves twice == b with q = 2 even, so it stays 2; 7 / 2 has q = 3 odd and becomes 4.
  if (twice > b || (twice == b && (q & 1))) return static_cast<uint64_t>(q + 1);
  return static_cast<uint64_t>(q);
}

std::string TwoDigits(int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// value / 10^decimals written with that many decimals.
std::string Decimal(uint64_t value, int decimals) {
  // Serves 1 or 2 decimals only: 1205 with 2 splits into 12 and "5", padded to "05", giving 12.05.
  uint64_t scale = decimals == 1 ? 10 : 100;
  std::string frac = std::to_string(value % scale);
  while (static_cast<int>(frac.size()) < decimals) frac.insert(frac.begin(), '0');
  return std::to_string(value / scale) + "." + frac;
}

}  // namespace

std::string FormatCount(int64_t value, int width) {
  // Unsigned, so the most negative value has an absolute value too.
  uint64_t v = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(v);
  std::string text;
  const int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    // n - i digits remain, this one included: 1234567 gets its commas at i = 1 and i = 4.
    if (i > 0 && (n - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  if (value < 0) text.insert(text.begin(), '-');
  return width > 0 ? PadText(text, -width) : text;
}

std::string PadText(const std::string& text, int width) {
  // Widened before negating, since the most negative int has no positive counterpart in int.
  const size_t size = static_cast<size_t>(width < 0 ? -static_cast<int64_t>(width) : width);
  if (text.size() >= size) return text;
  const std::string blanks(size - text.size(), ' ');
  return width < 0 ? blanks + text : text + blanks;
}

std::string FormatTime(int64_t ms) {
  if (ms < 0) ms = 0;
  std::string text;
  const bool hours = ms >= 3600000;
  if (hours) {
    text += std::to_string(ms / 3600000) + "h";
    ms %= 3600000;
  }
  const bool minutes = ms >= 60000;
  if (minutes) {
    const int64_t m = ms / 60000;
    text += (hours ? TwoDigits(m) : std::to_string(m)) + "m";
    ms %= 60000;
  } else if (hours) {
    text += "00m";
  }
  // After a larger unit, seconds take two digits: 3605007 ms becomes 1h00m05.007.
  const bool longer = hours || minutes;
  if (ms >= 1000) {
    const int64_t s = ms / 1000;
    text += (longer ? TwoDigits(s) : std::to_string(s)) + ".";
    ms %= 1000;
  } else {
    text += longer ? "00." : "0.";
  }
  std::string milli = std::to_string(ms);
  text += std::string(3 - milli.size(), '0') + milli;
  return text;
}

std::string FormatSpeed(int64_t ms, uint64_t nodes) {
  if (ms <= 0) return "o-o";
  // The product with 1000 can exceed 64 bits, hence the wider type.
  const uint64_t v = DivideRounded(static_cast<unsigned __int128>(nodes) * 1000, ms);
  if (v > 99999999) return std::to_string(DivideRounded(v, 1000000)) + "M";
  // For 12345678 the division gives 123, written as 12.3M.
  if (v >= 10000000) return Decimal(DivideRounded(v, 100000), 1) + "M";
  if (v >= 1000000) return Decimal(DivideRounded(v, 10000), 2) + "M";
  if (v >= 100000) return std::to_string(DivideRounded(v, 1000)) + "k";
  if (v >= 10000) return Decimal(DivideRounded(v, 100), 1) + "k";
  if (v >= 1000) return Decimal(DivideRounded(v, 10), 2) + "k";
  return std::to_string(v);
}
