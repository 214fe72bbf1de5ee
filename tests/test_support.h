// Helpers shared by the unit tests.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

// Redirects standard output (the file descriptor, so direct writes are caught too) into a
// temporary file for the lifetime of the object; Text() returns what was written so far.
class CaptureOutput {
 public:
  CaptureOutput() {
    std::fflush(stdout);
    file_ = std::tmpfile();
    saved_ = dup(1);
    dup2(fileno(file_), 1);
  }
  ~CaptureOutput() {
    Restore();
    std::fclose(file_);
  }
  std::string Text() {
    std::fflush(stdout);
    std::string out;
    std::rewind(file_);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) out.append(buf, n);
    std::fseek(file_, 0, SEEK_END);
    return out;
  }

 private:
  void Restore() {
    if (saved_ >= 0) {
      std::fflush(stdout);
      dup2(saved_, 1);
      close(saved_);
      saved_ = -1;
    }
  }
  std::FILE* file_;
  int saved_;
};

// Builds the engine's tables once per test binary.
void InitEngineTablesOnce();

// An engine of a test's own: its output collects in a string (TakeOutput), no input reaches its
// searches, and it shares no table, thread or game with the program's engine.
#include "console/engine.h"
using TestEngine = StringOutputEngine;

// An "info" line's score in centipawns, mates far beyond (a mate in n: 100000 - n); 0 when it
// has none.
int ScoreOf(const std::string& line);

// A new game at `fen` on `engine`, one search to `depth` and `nodes` without a clock, and what
// it printed.
std::string SearchInProcess(TestEngine& engine, const char* fen, int depth, int64_t nodes);

// A search thread's worker of a test's own, with the limits, stop flag and small table it
// searches with: nothing in it belongs to an engine, so a test reads and writes its tables
// knowing nobody else does. It has no output: `reports` is off, so its searches print nothing
// and read no input.
struct OwnWorker {
  SearchShared shared;
  TranspositionTable table;
  Worker worker{0, shared, table};
  OwnWorker() {
    table.Init(MinHashMegabytes, nullptr);
    worker.Allocate();
    worker.reports = false;
  }
  OwnWorker(const OwnWorker&) = delete;
  OwnWorker& operator=(const OwnWorker&) = delete;
};

// An output to a temporary file that takes itself for a terminal when `terminal` is set, so it
// writes what a person at one would see (colours among it).
class FileOutput {
 public:
  explicit FileOutput(bool terminal = true)
      : terminal_(terminal), file_(std::tmpfile()), out(fileno(file_), terminal_) {}
  ~FileOutput() { std::fclose(file_); }
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;
  // The bytes written since the last call.
  std::string Take() {
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = pread(fileno(file_), buf, sizeof buf, taken_)) > 0; taken_ += n) text.append(buf, n);
    return text;
  }

 private:
  bool terminal_;
  std::FILE* file_;
  off_t taken_ = 0;

 public:
  Output out;
};

// A TestEngine whose output is a terminal as far as it can tell.
class TerminalOutputPart {
 protected:
  FileOutput file_;
};
class TerminalTestEngine : private TerminalOutputPart, public StringOutputEngine {
 public:
  TerminalTestEngine() : StringOutputEngine(file_.out) {}
  // The bytes printed since the last call.
  std::string TakeOutput() { return file_.Take(); }
};
