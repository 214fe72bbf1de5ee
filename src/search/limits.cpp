#include "search/limits.h"

#include "board/makemove.h"
#include "core/platform.h"
#include "core/timer.h"
#include "search/score.h"
#include "search/strength.h"
#include "search/threads.h"
#include "search/worker.h"


namespace {

constexpr int32_t kClockPollInterval = 1023;

}  // namespace

bool SearchHasNoLimit(const SearchLimits& limits) {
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
  // A ponder search becomes a clock search at "ponderhit". A time limit of 0 or below (a clock
  // shorter than the move overhead) is a clock too, the one that can least afford 16384 nodes.
  const bool clock = limits.timeLimit < NoTimeLimit || pondering;
  if (clock && limits.pollInterval > kClockPollInterval) limits.pollInterval = kClockPollInterval;
}

void ResetSearchRequest(SearchRequest& request) {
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

void PrepareSearch(Worker& w) {
  w.pool->ResetNodes();
  w.stopSearch = false;
  w.selDepth = 0;
  w.shared.clock.Start();
  ApplyStrengthLimit(w.shared);
  AdvanceLimits(w.limits, w.request.pondering);
  w.counters.pollCountdown = w.limits.pollInterval;
}


void CheckHelperLimits(Worker& w) {
  if (static_cast<int64_t>(w.pool->Nodes()) >= w.limits.nodeLimit) w.stopSearch = true;
}
