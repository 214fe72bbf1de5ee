// The input check a search makes: the time and node limits, and the commands that may come
// while it runs.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

class Worker;
struct SearchShared;

// Where the input check reads its lines; standard input unless a test swaps it.
struct PollInputSource {
  size_t (*waiting)();
  std::string (*read)(size_t n);  // the line, trimmed as the standard input's reader gives it
  bool (*ended)();
  // Gives a line back for the next reader; none: the kept lines have nowhere to go.
  void (*unread)(const std::string& line) = nullptr;
};
// Standard input's.
PollInputSource StandardPollInput();
// An input that has ended before any line came (an engine driven by calls alone): a search
// that could only end on "stop" ends at its first check.
PollInputSource NoPollInput();

// An engine's input as its searches see it (a member of its SearchShared).
struct SearchInput {
  PollInputSource source = StandardPollInput();
  // Lines that came during the search and wait for it to end, as they were read. Once a "go"
  // is among them, a later "stop" or "ponderhit" is that search's, not the running one's.
  std::vector<std::string> heldLines;
  bool heldGo = false;
  // The input has ended; no further command can arrive. Set by the input check.
  bool closed = false;
  // The input carries the commands (the input loop reads it): its end means whoever sent
  // them has gone, so it stops any search, not only one that could never end by itself.
  bool endStopsSearch = false;
};

// Held by the commands that run searches of their own (the benchmark, the test suite, the
// console's move): those run to the limits the command set, whatever the input does.
class OwnSearchLimits {
 public:
  // `endStopsSearch`: the engine's SearchInput::endStopsSearch.
  explicit OwnSearchLimits(bool& endStopsSearch) : flag_(endStopsSearch), saved_(endStopsSearch) {
    flag_ = false;
  }
  ~OwnSearchLimits() { flag_ = saved_; }
  OwnSearchLimits(const OwnSearchLimits&) = delete;
  OwnSearchLimits& operator=(const OwnSearchLimits&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

// The input check the search makes every pollInterval nodes: applies the time and node limits,
// answers "stop", "quit"/"q", "isready" and "ponderhit", and keeps any other line for after the
// search (ReturnHeldLines). Once the search has been told to stop it reads nothing more, so
// later lines wait for the input loop. `w` is the search's leading worker.
void PollInput(Worker& w);

// Reads one waiting line, if any, and deals with it as the input check does; false when no
// line was waiting. At the end of input it stops the search when endStopsSearch is set or
// the search has no limit.
bool TakeSearchInput(Worker& w);

// Puts the lines kept during the search back in front of the input, in the order they came,
// so the input loop (or whichever reader comes next) runs them before anything newer. Called
// once the search has written its "bestmove".
void ReturnHeldLines(SearchInput& input);

