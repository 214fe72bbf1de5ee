#include "search/input.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/platform.h"
#include "core/text.h"
#include "core/timer.h"
#include "search/limits.h"
#include "search/threads.h"
#include "search/worker.h"


namespace {

size_t StandardWaiting() { return InputWaiting(); }
std::string StandardRead(size_t n) { return ReadInput(n); }
bool StandardEnded() { return InputEnded(); }

void StandardUnread(const std::string& line) { UnreadInput(line); }

bool IsGoLine(const std::string& lowerLine) {
  std::string rest = lowerLine;
  return NextToken(rest, ' ') == "go";
}

// "stop", and the end of input for a search that would otherwise never end.
void StopAsCommanded(Worker& w) {
  w.stopSearch = true;
  w.limits.baseTime = w.limits.timeLimit;
  w.counters.pollCountdown = 0;
}

}  // namespace

PollInputSource NoPollInput() {
  return {[] { return size_t{0}; }, [](size_t) { return std::string(); }, [] { return true; }, nullptr};
}

PollInputSource StandardPollInput() { return {StandardWaiting, StandardRead, StandardEnded, StandardUnread}; }


void PollInput(Worker& w) {
  // A search told to stop is unwinding: whatever arrives now (typically "position" and "go"
  // right behind "stop") belongs to the input loop, so leave it unread.
  if (w.stopSearch) return;

  const SearchLimits& limits = w.limits;
  int64_t elapsed = w.shared.clock.ElapsedMs();
  if (limits.timeLimit < 0 || elapsed >= limits.timeLimit ||
      static_cast<int64_t>(w.pool->Nodes()) >= limits.nodeLimit) {
    w.stopSearch = true;
    return;
  }
  TakeSearchInput(w);
}

bool TakeSearchInput(Worker& w) {
  SearchInput& input = w.shared.input;
  SearchLimits& limits = w.limits;
  SearchRequest& request = w.request;
  size_t n = input.source.waiting();
  if (n == 0) {
    if (input.source.ended()) {
      input.closed = true;
      // An unlimited search would never end now; any other ends when the commands' sender
      // has gone.
      if (input.endStopsSearch || SearchHasNoLimit(limits)) StopAsCommanded(w);
    }
    return false;
  }

  const std::string text = input.source.read(n);
  const std::string line = ToLower(text);
  if (line.empty()) return true;  // the lone LF of a CR LF, or a blank line
  if (IsQuitLine(line)) {
    w.pool->StopHelpers();  // nothing of the program may go away under a running helper
    w.shared.out->ConsoleFlush();
    std::fflush(stdout);
    std::exit(0);
  }
  if (line == "isready") {
    // Answered at once even with lines held: a front end may ping a long search this way.
    w.shared.out->SendLine("readyok");
    return true;
  }
  // Behind a held "go" a "stop" is that search's, unless this one could never end without it.
  if (line == "stop" && (!input.heldGo || SearchHasNoLimit(limits))) {
    StopAsCommanded(w);
    return true;
  }
  if (line == "ponderhit" && !input.heldGo) {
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
    if (request.pondering) StopAsCommanded(w);
    input.heldGo = true;
  }
  input.heldLines.push_back(text);
  return true;
}

void ReturnHeldLines(SearchInput& input) {
  if (input.source.unread)
    for (auto it = input.heldLines.rbegin(); it != input.heldLines.rend(); ++it) input.source.unread(*it);
  input.heldLines.clear();
  input.heldGo = false;
}
