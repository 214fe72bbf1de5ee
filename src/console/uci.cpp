#include "console/uci.h"

#include <algorithm>
#include <cstdint>

#include "board/position.h"
#include "console/game_history.h"
#include "console/settings.h"
#include "core/platform.h"
#include "core/text.h"
#include "search/limits.h"
#include "search/report.h"
#include "search/root.h"
#include "search/threads.h"

namespace {

// Parameters are read into 64 bits; text that is not a number reads as 0.
int64_t ReadNumber(std::string& args) { return ParseInt64(NextToken(args, ' '), 0); }

// The words NextToken(text, ' ') would hand out one after the other, read in a single pass:
// NextToken copies the rest of the line at every word, which makes a line of a megabyte of
// words (a front end gone wrong) take minutes.
class WordReader {
 public:
  explicit WordReader(const std::string& text) : text_(text) {}

  bool AtEnd() {
    SkipBlanks();
    return at_ == text_.size();
  }
  // The next word, "" once the text is used up.
  std::string Next() {
    SkipBlanks();
    const size_t begin = at_;
    while (at_ < text_.size() && text_[at_] != ' ') ++at_;
    size_t end = at_;
    while (end > begin && static_cast<unsigned char>(text_[end - 1]) <= 32) --end;
    return text_.substr(begin, end - begin);
  }
  int64_t NextNumber() { return ParseInt64(Next(), 0); }

 private:
  // Blanks and control characters between words count as nothing, as Trim has it.
  void SkipBlanks() {
    while (at_ < text_.size() && static_cast<unsigned char>(text_[at_]) <= 32) ++at_;
  }
  const std::string& text_;
  size_t at_ = 0;
};

inline int32_t ClampToTime(int64_t ms) {
  return static_cast<int32_t>(std::clamp<int64_t>(ms, INT32_MIN, NoTimeLimit));
}

void ResetSearchLimits() {
  limits.depthLimit = DefaultDepthLimit;
  limits.nodeLimit = DefaultNodeLimit;
  limits.timeLimit = limits.maxTime = limits.baseTime = NoTimeLimit;
}

}  // namespace

void UciCommand(const std::string&, std::string&) {
  SendLine("id name Tuvrik dev_20261104a");
  SendLine("id author Dorvane");
  SendLine("option name Hash type spin default " + std::to_string(HASH_SIZE) + " min 16 max 8192");
  SendLine("option name MoveOverhead type spin default " + std::to_string(MOVE_OVERHEAD) + " min 0 max 1000");
  SendLine("option name Threads type spin default 1 min 1 max " + std::to_string(MaxSearchThreads));
  SendLine("uciok");
}

void SetOptionCommand(const std::string&, std::string& args) {
  std::string rest = ToLower(args);
  if (NextToken(rest, ' ') != "name") return;
  const std::string name = NextToken(rest, ' ');
  if (name == "hash") {
    if (NextToken(rest, ' ') != "value") return;
    const int64_t v = ReadNumber(rest);
    if (v >= 16 && v <= 8192) HASH_SIZE = ResizeHashTable(RoundDownToPowerOfTwo(v));
  } else if (name == "moveoverhead") {
    if (NextToken(rest, ' ') != "value") return;
    const int64_t v = ReadNumber(rest);
    if (v >= 0 && v <= 1000) MOVE_OVERHEAD = static_cast<int>(v);
  } else if (name == "threads") {
    if (NextToken(rest, ' ') != "value") return;
    const int64_t v = ReadNumber(rest);
    if (v >= 1 && v <= MaxSearchThreads) SetSearchThreads(static_cast<int>(v));
  }
  // Other names are ignored.
}

void PositionCommand(const std::string&, std::string& args) {
  std::string rest = args;
  const std::string kind = ToLower(NextToken(rest, ' '));
  std::string fen;
  if (kind == "startpos") {
    fen = StartFen;
  } else if (kind == "fen") {
    const size_t at = ToLower(rest).find(" moves");
    if (at != std::string::npos) {
      fen = rest.substr(0, at);
      rest = rest.substr(at + 1);
    } else {
      fen = rest;
    }
  } else {
    return;
  }
  SetBoard(fen, true);
  WordReader words(rest);
  if (ToLower(words.Next()) != "moves") return;
  while (!words.AtEnd()) {
    if (!PlayMoveText(words.Next())) break;  // the list ends at the first illegal move
  }
}

void GoCommand(const std::string&, std::string& args) {
  const std::string line = ToLower(args);
  WordReader words(line);
  ResetSearchLimits();
  std::string w = words.Next();
  if (w.empty() || w == "infinite") {
    StartSearch(true);
    return;
  }
  if (w == "depth") {
    const int64_t d = words.NextNumber();
    if (d < 1) return;
    limits.depthLimit = static_cast<int32_t>(std::min<int64_t>(d, DefaultDepthLimit));
    StartSearch();
    return;
  }
  if (w == "nodes") {
    const int64_t n = words.NextNumber();
    if (n < 1) return;
    limits.nodeLimit = n;
    StartSearch();
    return;
  }
  int64_t wtime = 0, btime = 0, winc = 0, binc = 0, movetime = 0, movestogo = 0;
  for (; !w.empty(); w = words.Next()) {
    if (w == "wtime") wtime = words.NextNumber();
    else if (w == "btime") btime = words.NextNumber();
    else if (w == "winc") winc = words.NextNumber();
    else if (w == "binc") binc = words.NextNumber();
    else if (w == "movetime") movetime = words.NextNumber();
    else if (w == "movestogo") movestogo = words.NextNumber();
  }
  const bool white = pos.sideToMove == White;
  if (movetime != 0) {
    limits.timeLimit = limits.maxTime = ClampToTime(movetime);
  } else {
    AllocateTime(white ? wtime : btime, white ? winc : binc, movestogo);
  }
  if (limits.timeLimit < MOVE_OVERHEAD) limits.timeLimit = 0;
  limits.maxTime = std::min(limits.timeLimit, limits.maxTime);
  limits.baseTime = limits.timeLimit;
  StartSearch();
}
