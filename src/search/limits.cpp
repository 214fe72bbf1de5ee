#include "search/limits.h"
#include "board/legacy_position.h"
#include "search/strength.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "board/makemove.h"
#include "core/platform.h"
#include "core/text.h"
#include "core/timer.h"
#include "search/threads.h"

SearchLimits limits = {NoTimeLimit, NoTimeLimit, NoTimeLimit, 0, 16383, DefaultNodeLimit,
                       DefaultDepthLimit, false};
thread_local constinit ThreadCounters counters = {0, 16383};
int MultiPv = 1;
bool PonderOption = false;
SearchRequest request = {};
std::atomic<bool> stopSearch = false;

thread_local constinit Move bestMove = 0;
thread_local constinit int iterationDepth = 0;
thread_local constinit int completedDepth = 0;
thread_local constinit int rootMoveCount = 0;
thread_local constinit int bestScore = NoScore;
thread_local constinit PvLine principalVariation = {};
thread_local constinit MoveList rootMoves = {};
int lastInfoDepth = 0;
int lastInfoMove = 0;
int lastInfoScore = 0;
bool inputClosed = false;
bool inputEndStopsSearch = false;

namespace {

constexpr int32_t kClockPollInterval = 1023;

size_t StandardWaiting() { return InputWaiting(); }
std::string StandardRead(size_t n) { return ReadInput(n); }
bool StandardEnded() { return InputEnded(); }

void StandardUnread(const std::string& line) { UnreadInput(line); }

PollInputSource pollSource = {StandardWaiting, StandardRead, StandardEnded, StandardUnread};

// Lines that came during the search and wait for it to end, as they were read. Once a "go" is
// among them, a later "stop" or "ponderhit" is that search's, not the running one's.
std::vector<std::string> heldLines;
bool heldGo = false;

bool IsGoLine(const std::string& lowerLine) {
  std::string rest = lowerLine;
  return NextToken(rest, ' ') == "go";
}

// "stop", and the end of input for a search that would otherwise never end.
void StopAsCommanded() {
  stopSearch = true;
  limits.baseTime = limits.timeLimit;
  counters.pollCountdown = 0;
}

}  // namespace

void SetPollInputSource(const PollInputSource& source) { pollSource = source; }
void ResetPollInputSource() {
  pollSource = {StandardWaiting, StandardRead, StandardEnded, StandardUnread};
}

bool SearchHasNoLimit() {
  return limits.depthLimit >= DefaultDepthLimit && limits.nodeLimit >= DefaultNodeLimit &&
         limits.timeLimit >= NoTimeLimit;
}

void ResetLimitsForNewGame() {
  limits.timeLimit = 0;
  limits.hashAge = 0;
}

void ResetSearchRequest() {
  request.mateLimit = 0;
  request.searchMoveCount = 0;
  request.pondering = request.ponderHit = false;
}

void RestrictRootMoves() {
  if (request.searchMoveCount == 0) return;
  int kept = 0;
  for (int i = 0; i < rootMoveCount; ++i)
    for (int k = 0; k < request.searchMoveCount; ++k)
      if (rootMoves[i].move == request.searchMoves[k]) {
        rootMoves[kept++] = rootMoves[i];
        break;
      }
  if (kept > 0) rootMoveCount = kept;
}

void PrepareSearch() {
  ResetSearchNodes();
  stopSearch = false;
  selDepth = 0;
  limits.hashAge += 4;
  if (limits.hashAge > 255) limits.hashAge = 0;
  StartTimer();
  ApplyStrengthLimit();
  limits.pollInterval = static_cast<int32_t>(limits.nodeLimit & 16383);
  // Against a clock the check comes at least every 1024 nodes: 16384 nodes can take tens of
  // milliseconds (more while the table's pages are first touched), which a short clock
  // cannot spare.
  // A ponder search becomes a clock search at "ponderhit".
  const bool clock = (limits.timeLimit > 0 && limits.timeLimit < NoTimeLimit) || request.pondering;
  if (clock && limits.pollInterval > kClockPollInterval) limits.pollInterval = kClockPollInterval;
  counters.pollCountdown = limits.pollInterval;
}

void CheckHelperLimits() {
  if (static_cast<int64_t>(SearchNodes()) >= limits.nodeLimit) stopSearch = true;
}

void PollInput() {
  // A search told to stop is unwinding: whatever arrives now (typically "position" and "go"
  // right behind "stop") belongs to the input loop, so leave it unread.
  if (stopSearch) return;

  int64_t elapsed = ElapsedMs();
  if (limits.timeLimit < 0 || elapsed >= limits.timeLimit ||
      static_cast<int64_t>(SearchNodes()) >= limits.nodeLimit) {
    stopSearch = true;
    return;
  }
  TakeSearchInput();
}

bool TakeSearchInput() {
  size_t n = pollSource.waiting();
  if (n == 0) {
    if (pollSource.ended()) {
      inputClosed = true;
      // An unlimited search would never end now; any other ends when the commands' sender
      // has gone.
      if (inputEndStopsSearch || SearchHasNoLimit()) StopAsCommanded();
    }
    return false;
  }

  const std::string text = pollSource.read(n);
  const std::string line = ToLower(text);
  if (line.empty()) return true;  // the lone LF of a CR LF, or a blank line
  if (line == "quit" || line == "q") {
    StopHelpers();  // nothing of the program may go away under a running helper
    ConsoleFlush();
    std::fflush(stdout);
    std::exit(0);
  }
  if (line == "isready") {
    // Answered at once even with lines held: a front end may ping a long search this way.
    SendLine("readyok");
    return true;
  }
  // Behind a held "go" a "stop" is that search's, unless this one could never end without it.
  if (line == "stop" && (!heldGo || SearchHasNoLimit())) {
    StopAsCommanded();
    return true;
  }
  if (line == "ponderhit" && !heldGo) {
    if (!request.pondering) return true;  // nothing to hit
    // The expected move was played: from now on this is the clock search the "go" asked for,
    // its time counted from the "go".
    request.pondering = false;
    request.ponderHit = true;
    limits.timeLimit = request.ponderTimeLimit;
    limits.maxTime = request.ponderMaxTime;
    limits.baseTime = request.ponderBaseTime;
    return true;
  }
  // Anything else runs once this search has answered. A "go" while pondering means the front
  // end has moved on without "ponderhit": the ponder search ends as on "stop".
  if (IsGoLine(line)) {
    if (request.pondering) StopAsCommanded();
    heldGo = true;
  }
  heldLines.push_back(text);
  return true;
}

void ReturnHeldLines() {
  if (pollSource.unread)
    for (auto it = heldLines.rbegin(); it != heldLines.rend(); ++it) pollSource.unread(*it);
  heldLines.clear();
  heldGo = false;
}

size_t HeldLineCount() { return heldLines.size(); }
