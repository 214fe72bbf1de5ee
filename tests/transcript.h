// Drives the built engine as a child process: bytes in on its standard input, its standard
// output collected, exit code returned. No shell is involved, so arguments pass unchanged.
#pragma once
#include <string>
#include <vector>

struct EngineOptions {
  std::vector<std::string> args;  // command-line arguments after the program name
  std::string workDir;            // empty: the test's own working directory
  bool terminalInput = false;     // standard input a pseudo-terminal instead of a pipe
  std::string program;            // empty: the engine
  long long fileSizeLimit = -1;   // bytes a file the child writes may reach; -1: no limit
};

class EngineProcess {
 public:
  explicit EngineProcess(const EngineOptions& options = {});
  ~EngineProcess();  // kills the child if it still runs
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  // Writes all bytes (collecting output meanwhile, so a chatty child cannot block us).
  bool Write(const std::string& bytes);
  // Closes the child's standard input: the end of input.
  void CloseInput();
  // Collects output until `text` has appeared in it or `timeoutMs` pass.
  bool WaitForOutput(const std::string& text, int timeoutMs);
  // Collects output for `ms` milliseconds.
  void Collect(int ms);
  // Waits for the child to end, collecting the rest of its output; returns its exit code, or
  // -1 when it did not end in time (it is then killed) or died by a signal.
  int WaitForExit(int timeoutMs);

  const std::string& Output() const { return out_; }
  const std::string& Errors() const { return err_; }
  int Pid() const { return pid_; }

 private:
  // One round of poll over the child's output (and, when given, its input). Returns false
  // once nothing more can arrive.
  bool Pump(int timeoutMs, bool wantWrite);

  int pid_ = -1;
  int in_ = -1, out_fd_ = -1, err_fd_ = -1;
  std::string out_, err_;
  bool exited_ = false;
  int status_ = 0;
};

struct TranscriptResult {
  int exitCode;  // -1: did not end in time or died by a signal
  std::string output;
  std::string errors;
};

// Starts the engine, writes `input`, closes its input unless `keepInputOpen`, and waits up to
// `timeoutMs` for it to end.
TranscriptResult RunTranscript(const std::string& input, const EngineOptions& options = {},
                               bool keepInputOpen = false, int timeoutMs = 10000);

// User and system clock ticks the process has used so far, all its threads together.
long long ProcessCpuTicks(int pid);

// A fresh empty directory under the system's temporary directory, removed by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& Path() const { return path_; }
  // Writes a file inside the directory.
  void WriteFile(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

// How often `what` stands in `out`.
int CountOf(const std::string& out, const std::string& what);
// Collects the engine's output until `what` has appeared `n` times or `timeoutMs` pass.
bool WaitForCount(EngineProcess& engine, const std::string& what, int n, int timeoutMs);
