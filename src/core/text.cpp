/*
 * Parsers cut a line apart with NextToken, which consumes its argument, then turn the pieces into
 * numbers or squares. Bad text raises no error: number readers return the caller's fallback and
 * the square reader returns NoSquare. Nothing here keeps state between calls.
 */
#include "core/text.h"

#include <limits>

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

std::string ToLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string ToUpper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string NextToken(std::string& source, char separator) {
  source = Trim(source);
  if (separator == ' ') {
    std::string collapsed;
    collapsed.reserve(source.size());
    // Only blanks are merged; a tab inside the text stays and does not separate tokens.
    for (char c : source)
      if (!(c == ' ' && !collapsed.empty() && collapsed.back() == ' ')) collapsed += c;
    source.swap(collapsed);
  }
  size_t p = source.find(separator);
  if (p == std::string::npos) {
    std::string token = source;
    source.clear();
    return token;
  }
  // With another separator an empty field survives: ",b" yields "" and leaves "b". An exhausted
  // source also yields "", so callers test source itself to tell them apart.
  std::string token = Trim(source.substr(0, p));
  source = Trim(source.substr(p + 1));
  return token;
}

bool IsNumber(const std::string& text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

int64_t ParseInt64(const std::string& text, int64_t fallback) {
  if (!IsNumber(text)) return fallback;
  size_t i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    i = 1;
  }
  // Accumulate as a negative number so INT64_MIN stays representable.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    int d = text[i] - '0';
    // Tests before multiplying, since signed overflow is undefined. At v = -922337203685477580 the
    // digit 8 still fits and gives exactly kMin, while 9 makes the bound -922337203685477579 and
    // saturates.
    if (v < (kMin + d) / 10) {
      v = kMin;
      break;
    }
    v = v * 10 - d;
  }
  if (negative) return v;
  // kMin has no positive counterpart, so negating it would overflow.
  return v == kMin ? std::numeric_limits<int64_t>::max() : -v;
}

int64_t ParseClamped(const std::string& text, int64_t fallback, int64_t lo, int64_t hi) {
  // The fallback is returned as it is, even outside [lo, hi].
  if (!IsNumber(text)) return fallback;
  int64_t v = ParseInt64(text, fallback);
  return v < lo ? lo : v > hi ? hi : v;
}

std::string SquareToText(Square s) {
  return std::string{static_cast<char>('a' + FileOf(s)), static_cast<char>('1' + RankOf(s))};
}

Square TextToSquare(const std::string& text) {
  if (text.size() != 2) return NoSquare;
  if (text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8') return NoSquare;
  // "e4" gives 3 * 8 + 4 = 28.
  return (text[1] - '1') * 8 + (text[0] - 'a');
}
