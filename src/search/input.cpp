#include "search/input.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/platform.h"
#include "core/text.h"
#include "core/timer.h"
#include "search/limits.h"
#include "search/threads.h"

bool inputClosed = false;
bool inputEndStopsSearch = false;

namespace {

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
  MainWorker().counters.pollCountdown = 0;
}

}  // namespace

void SetPollInputSource(const PollInputSource& source) { pollSource = source; }
void ResetPollInputSource() {
  pollSource = {StandardWaiting, StandardRead, StandardEnded, StandardUnread};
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
  if (IsQuitLine(line)) {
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
