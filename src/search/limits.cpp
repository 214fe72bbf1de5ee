#include "search/limits.h"
#include "search/strength.h"

#include <cstdio>
#include <cstdlib>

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

namespace {

constexpr int32_t kClockPollInterval = 1023;

size_t StandardWaiting() { return InputWaiting(); }
std::string StandardRead(size_t n) { return ReadInput(n); }
bool StandardEnded() { return InputEnded(); }

PollInputSource pollSource = {StandardWaiting, StandardRead, StandardEnded};

// "stop", and the end of input for a search that would otherwise never end.
void StopAsCommanded() {
  stopSearch = true;
  limits.baseTime = limits.timeLimit;
  counters.pollCountdown = 0;
}

}  // namespace

void SetPollInputSource(const PollInputSource& source) { pollSource = source; }
void ResetPollInputSource() { pollSource = {StandardWaiting, StandardRead, StandardEnded}; }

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

  size_t n = pollSource.waiting();
  if (n == 0) {
    if (pollSource.ended()) {
      inputClosed = true;
      // A limited search still runs to its limit; an unlimited one would never end.
      if (SearchHasNoLimit()) StopAsCommanded();
    }
    return;
  }

  std::string line = ToLower(pollSource.read(n));
  if (line == "stop") {
    StopAsCommanded();
  } else if (line == "quit" || line == "q") {
    StopHelpers();  // nothing of the program may go away under a running helper
    ConsoleFlush();
    std::fflush(stdout);
    std::exit(0);
  } else if (line == "isready") {
    SendLine("readyok");
  } else if (line == "ponderhit" && request.pondering) {
    // The expected move was played: from now on this is the clock search the "go" asked for,
    // its time counted from the "go".
    request.pondering = false;
    request.ponderHit = true;
    limits.timeLimit = request.ponderTimeLimit;
    limits.maxTime = request.ponderMaxTime;
    limits.baseTime = request.ponderBaseTime;
  }
  // Anything else cannot be acted on during a search and is dropped.
}
