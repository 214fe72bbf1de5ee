#include "search/limits.h"

#include "board/makemove.h"
#include "core/timer.h"
#include "search/score.h"
#include "search/strength.h"
#include "search/threads.h"
#include "search/worker.h"

int MultiPv = 1;
bool PonderOption = false;
SearchShared& MainShared() {
  static SearchShared& shared = *new SearchShared;  // lives as long as the program
  return shared;
}
SearchLimits& limits = MainShared().limits;
SearchRequest& request = MainShared().request;
std::atomic<bool>& stopSearch = MainShared().stop;

namespace {

constexpr int32_t kClockPollInterval = 1023;

}  // namespace

bool SearchHasNoLimit() {
  return limits.depthLimit >= DefaultDepthLimit && limits.nodeLimit >= DefaultNodeLimit &&
         limits.timeLimit >= NoTimeLimit;
}

void ResetLimitsForNewGame(SearchLimits& limits) {
  limits.timeLimit = 0;
  limits.hashAge = 0;
}

void AdvanceLimits(SearchLimits& limits, bool pondering) {
  limits.hashAge += 4;
  if (limits.hashAge > 255) limits.hashAge = 0;
  limits.pollInterval = static_cast<int32_t>(limits.nodeLimit & 16383);
  // Against a clock the check comes at least every 1024 nodes: 16384 nodes can take tens of
  // milliseconds (more while the table's pages are first touched), which a short clock
  // cannot spare.
  // A ponder search becomes a clock search at "ponderhit".
  const bool clock = (limits.timeLimit > 0 && limits.timeLimit < NoTimeLimit) || pondering;
  if (clock && limits.pollInterval > kClockPollInterval) limits.pollInterval = kClockPollInterval;
}

void ResetSearchRequest() {
  request.mateLimit = 0;
  request.searchMoveCount = 0;
  request.pondering = request.ponderHit = false;
}

void Worker::RestrictRootMoves() {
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
  Worker& w = MainWorker();
  ResetSearchNodes();
  stopSearch = false;
  w.selDepth = 0;
  StartTimer();
  ApplyStrengthLimit();
  AdvanceLimits(limits, request.pondering);
  w.counters.pollCountdown = limits.pollInterval;
}

void CheckHelperLimits() {
  if (static_cast<int64_t>(SearchNodes()) >= limits.nodeLimit) stopSearch = true;
}
