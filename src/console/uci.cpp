#include "console/uci.h"


#include <algorithm>
#include <cstdint>
#include <optional>

#include "board/notation.h"
#include "board/position.h"
#include "console/engine.h"
#include "console/game_history.h"
#include "console/mainloop.h"
#include "console/settings.h"
#include "core/platform.h"
#include "core/text.h"
#include "eval/nnue.h"
#include "search/hash.h"
#include "search/limits.h"
#include "search/params.h"
#include "search/report.h"
#include "search/root.h"
#include "search/strength.h"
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

void ResetSearchLimits(SearchLimits& limits) {
  limits.depthLimit = DefaultDepthLimit;
  limits.nodeLimit = DefaultNodeLimit;
  limits.timeLimit = limits.maxTime = limits.baseTime = NoTimeLimit;
}

bool IsGoWord(const std::string& w) {
  static const char* const kWords[] = {"searchmoves", "ponder", "wtime",    "btime",
                                       "winc",        "binc",   "movestogo", "depth",
                                       "nodes",       "mate",   "movetime",  "infinite"};
  for (const char* k : kWords)
    if (w == k) return true;
  return false;
}

// Sets the request from the words of a "go" line and returns the other words. The move list
// of "searchmoves" ends at the next go word; words that name no legal move are skipped. A
// "mate" without a number of at least 1 asks for no mate.
std::string TakeRequestWords(const Position& pos, bool chess960, SearchRequest& request, const std::string& line) {
  WordReader reader(line);
  std::string rest;
  std::optional<MoveTextMatcher> legal;  // made once, at the first "searchmoves"
  for (std::string w = reader.Next(); !w.empty();) {
    if (w == "ponder") {
      request.pondering = true;
    } else if (w == "mate") {
      // A "mate" with no number leaves the next go word to its own meaning.
      w = reader.Next();
      if (IsGoWord(w)) continue;
      const int64_t n = ParseInt64(w, 0);
      request.mateLimit = n < 1 ? 0 : static_cast<int32_t>(std::min<int64_t>(n, 1000));
    } else if (w == "searchmoves") {
      if (!legal) legal.emplace(pos, chess960);
      for (w = reader.Next(); !w.empty() && !IsGoWord(w); w = reader.Next())
        if (const Move m = legal->Match(w); m != 0 && request.searchMoveCount < MaxMoves)
          request.searchMoves[request.searchMoveCount++] = m;
      continue;
    } else {
      rest += rest.empty() ? w : " " + w;
    }
    w = reader.Next();
  }
  return rest;
}

// The text after "value" as typed (a path keeps its letter case and inner blanks).
std::string OptionValueText(const std::string& args) {
  const std::string lower = ToLower(args);
  size_t at = lower.find(" value ");
  if (at == std::string::npos) return "";
  std::string v = args.substr(at + 7);
  const size_t first = v.find_first_not_of(" \t");
  const size_t last = v.find_last_not_of(" \t\r");
  return first == std::string::npos ? "" : v.substr(first, last - first + 1);
}

void SetEvalFile(Engine& e, const std::string& path) {
  if (path.empty() || path == BuiltInNetworkName) {
    if (e.network.name == BuiltInNetworkName) return;
    // Back to the built-in network: read it again from the program.
    const std::string error = LoadBuiltInNetwork(e.network);
    if (!error.empty()) {
      e.out.SendLine("info string EvalFile " + std::string(BuiltInNetworkName) + " not loaded: " + error);
      return;
    }
  } else {
    const std::string error = LoadNetworkFile(e.network, path);
    if (!error.empty()) {
      e.out.SendLine("info string EvalFile " + path + " not loaded: " + error + "; keeping " + e.network.name);
      return;
    }
  }
  e.out.SendLine("info string EvalFile " + e.network.name + " loaded");
  if (e.MainWorker().eval.useNetwork) e.ClearHash();
}

}  // namespace

void UciCommand(Engine& e, const std::string&, std::string&) {
  e.out.SendLine(std::string("id name Tuvrik ") + EngineVersion);
  e.out.SendLine("id author Dorvane");
  e.out.SendLine("option name Hash type spin default " + std::to_string(e.hashSize) + " min " +
           std::to_string(MinHashMegabytes) + " max " + std::to_string(MaxHashMegabytes));
  e.out.SendLine("option name MoveOverhead type spin default " + std::to_string(e.moveOverhead) + " min 0 max 1000");
  e.out.SendLine("option name Threads type spin default 1 min 1 max " + std::to_string(MaxSearchThreads));
  e.out.SendLine("option name MultiPV type spin default 1 min 1 max " + std::to_string(MaxMultiPv));
  e.out.SendLine("option name Ponder type check default false");
  e.out.SendLine("option name Clear Hash type button");
  e.out.SendLine("option name UCI_Chess960 type check default false");
  e.out.SendLine("option name UCI_LimitStrength type check default false");
  e.out.SendLine("option name UCI_Elo type spin default " + std::to_string(MaxStrengthElo) + " min " +
           std::to_string(MinStrengthElo) + " max " + std::to_string(MaxStrengthElo));
  e.out.SendLine("option name EvalNetwork type check default true");
  e.out.SendLine(std::string("option name EvalFile type string default ") + BuiltInNetworkName);
  e.out.SendLine("uciok");
}

void SetOptionCommand(Engine& e, const std::string&, std::string& args) {
  std::string rest = ToLower(args);
  if (NextToken(rest, ' ') != "name") return;
  // The name runs up to "value" ("Clear Hash" has a blank in it).
  std::string name;
  bool hasValue = false;
  for (std::string w = NextToken(rest, ' '); !w.empty(); w = NextToken(rest, ' ')) {
    if (w == "value") {
      hasValue = true;
      break;
    }
    name += name.empty() ? w : " " + w;
  }
  if (name == "clear hash") {
    e.ClearHash();
    return;
  }
  if (!hasValue) return;
  if (name == "hash") {
    const int64_t v = ReadNumber(rest);
    if (v >= MinHashMegabytes && v <= MaxHashMegabytes) e.hashSize = e.ResizeTable(RoundDownToPowerOfTwo(v));
  } else if (name == "moveoverhead") {
    const int64_t v = ReadNumber(rest);
    if (v >= 0 && v <= 1000) e.moveOverhead = static_cast<int>(v);
  } else if (name == "threads") {
    const int64_t v = ReadNumber(rest);
    if (v >= 1 && v <= MaxSearchThreads) e.pool.SetThreads(static_cast<int>(v));
  } else if (name == "multipv") {
    const int64_t v = ReadNumber(rest);
    if (v >= 1 && v <= MaxMultiPv) e.shared.options.multiPv = static_cast<int>(v);
  } else if (name == "ponder") {
    const std::string v = NextToken(rest, ' ');
    if (v == "true") e.shared.options.ponder = true;
    if (v == "false") e.shared.options.ponder = false;
  } else if (name == "uci_chess960") {
    const std::string v = NextToken(rest, ' ');
    if (v == "true") e.shared.options.chess960 = true;
    if (v == "false") e.shared.options.chess960 = false;
  } else if (name == "uci_limitstrength") {
    const std::string v = NextToken(rest, ' ');
    if (v == "true") e.shared.options.limitStrength = true;
    if (v == "false") e.shared.options.limitStrength = false;
  } else if (name == "uci_elo") {
    const int64_t v = ReadNumber(rest);
    if (v >= MinStrengthElo && v <= MaxStrengthElo) e.shared.options.strengthElo = static_cast<int>(v);
  } else if (name == "evalnetwork") {
    const std::string v = NextToken(rest, ' ');
    if (v != "true" && v != "false") return;
    const bool on = v == "true";
    if (on && !InitNetwork(e.network)) {
      e.out.SendLine("info string EvalNetwork: the built-in network cannot be read");
      return;
    }
    bool& enabled = e.MainWorker().eval.useNetwork;
    if (on != enabled) {
      enabled = on;
      // Stored static evaluations are the other evaluation's.
      e.ClearHash();
    }
  } else if (name == "evalfile") {
    SetEvalFile(e, OptionValueText(args));
  } else {
    // The network search's numbers, for the tuner: not listed, a value outside the range is
    // clamped into it, one that is not a number leaves the number alone.
    const std::string v = NextToken(rest, ' ');
    if (IsNumber(v)) SetNetworkParam(e.networkParams, name, ParseInt64(v, 0));
  }
  // Other names are ignored.
}

void PositionCommand(Engine& e, const std::string&, std::string& args) {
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
  e.SetBoard(fen, true);
  WordReader words(rest);
  if (ToLower(words.Next()) != "moves") return;
  while (!words.AtEnd()) {
    // The list ends at the first illegal move.
    if (!e.PlayMoveText(words.Next())) break;
  }
}


void GoCommand(Engine& e, const std::string&, std::string& args) {
  SearchLimits& limits = e.shared.limits;
  SearchRequest& request = e.shared.request;
  Worker& main = e.MainWorker();
  const Position& pos = main.pos;
  const std::string words = ToLower(args);
  ResetSearchLimits(limits);
  ResetSearchRequest(request);
  // "searchmoves", "ponder" and "mate" are taken out first; what is left reads as before.
  const std::string line = TakeRequestWords(pos, e.shared.options.chess960, request, words);
  WordReader reader(line);
  std::string w = reader.Next();
  const bool ponder = request.pondering;
  if (!ponder && (w.empty() || w == "infinite")) {
    // "go mate N" alone searches until the mate is found; only "infinite" waits for "stop".
    StartSearch(main, w == "infinite" || request.mateLimit == 0);
    return;
  }
  // Every "go" is answered: a depth or node count below 1 (or none) asks for the least search
  // there is, one iteration.
  if (w == "depth") {
    const int64_t d = reader.NextNumber();
    limits.depthLimit = static_cast<int32_t>(std::clamp<int64_t>(d, 1, DefaultDepthLimit));
    StartSearch(main, ponder);
    return;
  }
  if (w == "nodes") {
    const int64_t n = reader.NextNumber();
    if (n < 1)
      limits.depthLimit = 1;
    else
      limits.nodeLimit = n;
    StartSearch(main, ponder);
    return;
  }
  int64_t wtime = 0, btime = 0, winc = 0, binc = 0, movetime = 0, movestogo = 0;
  for (; !w.empty(); w = reader.Next()) {
    if (w == "wtime") wtime = reader.NextNumber();
    else if (w == "btime") btime = reader.NextNumber();
    else if (w == "winc") winc = reader.NextNumber();
    else if (w == "binc") binc = reader.NextNumber();
    else if (w == "movetime") movetime = reader.NextNumber();
    else if (w == "movestogo") movestogo = reader.NextNumber();
  }
  const bool white = pos.sideToMove == White;
  if (movetime != 0) {
    limits.timeLimit = limits.maxTime = ClampToTime(movetime);
  } else {
    AllocateTime(limits, e.moveOverhead, white ? wtime : btime, white ? winc : binc, movestogo, pos.gamePly);
  }
  if (limits.timeLimit < e.moveOverhead) limits.timeLimit = 0;
  limits.maxTime = std::min(limits.timeLimit, limits.maxTime);
  limits.baseTime = limits.timeLimit;
  if (ponder) {
    // The clock applies from "ponderhit" on; until then the search runs on.
    request.ponderTimeLimit = limits.timeLimit;
    request.ponderMaxTime = limits.maxTime;
    request.ponderBaseTime = limits.baseTime;
    limits.timeLimit = limits.maxTime = limits.baseTime = NoTimeLimit;
  }
  StartSearch(main, ponder);
}
