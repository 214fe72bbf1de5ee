// What every fuzz target shares: the engine started once with its output thrown away, an
// empty standard input, and searches that stop at their first input check.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class Engine;
struct EvalState;
struct Position;

// Builds the tables and starts a new game with a small table. Safe to call every run.
void FuzzInitEngine();
// The engine the targets drive: the program's own, on the emptied standard input and output.
Engine& FuzzEngine();

// Back to the start of a run: start position, empty game history, start settings (with the
// small table). State left by one input must not change what the next one does.
void FuzzResetEngine();

// The fuzzer's bytes as a text (NUL bytes and all).
inline std::string FuzzText(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Stops the run with a message on stderr when an invariant fails; the fuzzer records it.
[[noreturn]] void FuzzFail(const char* what, const std::string& detail);
#define FUZZ_CHECK(cond, detail) \
  do {                           \
    if (!(cond)) FuzzFail(#cond, detail); \
  } while (0)

// Checks that `pos` is whole: keys and sums equal those computed from scratch and the
// evaluation runs (on `eval`); to `depth` plies, every legal move makes, passes the same
// checks and unmakes back to the same record. `context` names the input in a message.
void FuzzCheckPosition(Position& pos, EvalState& eval, const std::string& context, int depth);
// The same on FuzzEngine()'s position.
void FuzzCheckPosition(const std::string& context, int depth);
