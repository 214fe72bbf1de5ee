/*
 * Runs the engine as a child process with its standard streams connected to the test, so tests can
 * write commands and examine the replies. The EngineProcess constructor forks and executes the
 * program; after that Pump does all the reading, moving bytes from the two output pipes into out_
 * and err_. Write, WaitForOutput, Collect and WaitForExit all go through Pump, so the child's
 * output keeps draining whatever the test waits for. RunTranscript wraps one complete run, and the
 * remaining helpers cover CPU time, temporary directories and counting in the output.
 */
#include "transcript.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as "wait for ever". Less than a
// millisecond left counts as 0, which callers treat as expired.
int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Opens a pseudo-terminal with echo off (we only want the child's real output, which goes to
// a pipe). Returns the master; `slave` receives the other end.
int OpenTerminal(int& slave) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return -1;
  if (grantpt(master) != 0 || unlockpt(master) != 0) {
    close(master);
    return -1;
  }
  const char* name = ptsname(master);
  slave = name ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  if (slave < 0) {
    close(master);
    return -1;
  }
  termios t;
  if (tcgetattr(slave, &t) == 0) {
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    tcsetattr(slave, TCSANOW, &t);
  }
  return master;
}

}  // namespace

EngineProcess::EngineProcess(const EngineOptions& options) {
  // This holds for the whole test process, and an ignored signal stays ignored across exec, so the
  // child inherits it.
  signal(SIGPIPE, SIG_IGN);  // a child that has ended must not take the test runner with it

  // Index 0 is the child's end and index 1 the test's end, for the pipe and for the terminal
  // alike.
  int inPipe[2] = {-1, -1}, outPipe[2], errPipe[2];
  if (options.terminalInput) {
    inPipe[1] = OpenTerminal(inPipe[0]);
    if (inPipe[1] < 0) return;
  } else if (pipe2(inPipe, O_CLOEXEC) != 0) {
    return;
  }
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return;

  // Everything the child needs is built before fork: after it only exec-safe calls remain.
  std::vector<std::string> args;
  args.push_back(options.program.empty() ? std::string(TUVRIK_BINARY) : options.program);
  args.insert(args.end(), options.args.begin(), options.args.end());
  // The pointers lead into the strings of `args`, which must not change from here until execv.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const char* dir = options.workDir.empty() ? nullptr : options.workDir.c_str();
  const long long fileSizeLimit = options.fileSizeLimit;

  pid_t pid = fork();
  if (pid == 0) {
    // The copies made by dup2 lose close-on-exec, so the child keeps just 0, 1 and 2 of these
    // descriptors. A copy of the test's input end left open in it would keep the end of input from
    // ever arriving.
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    if (dir && chdir(dir) != 0) _exit(127);
    if (fileSizeLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    execv(argv[0], argv.data());
    // A failed set-up or exec is not seen by the constructor; it shows up as exit code 127.
    _exit(127);
  }
  // While the test still held the write ends itself, reading the output pipes would never reach
  // their end.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  if (pid < 0) {
    close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);
    return;
  }
  pid_ = pid;
  in_ = inPipe[1];
  out_fd_ = outPipe[0];
  err_fd_ = errPipe[0];
  // A blocking write to a full pipe would stop the test from reading, and a child blocked on its
  // own output would then never empty that pipe.
  fcntl(in_, F_SETFL, fcntl(in_, F_GETFL) | O_NONBLOCK);
}

EngineProcess::~EngineProcess() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
  if (in_ >= 0) close(in_);
  if (out_fd_ >= 0) close(out_fd_);
  if (err_fd_ >= 0) close(err_fd_);
}

// Waits once for activity and reads at most one chunk from each output pipe, so callers loop.
// Returns false once both pipes have ended. With wantWrite it also wakes when the input has room,
// but the writing is left to Write.
bool EngineProcess::Pump(int timeoutMs, bool wantWrite) {
  pollfd p[3];
  int n = 0;
  int outIndex = -1, errIndex = -1;
  if (out_fd_ >= 0) {
    outIndex = n;
    p[n++] = {out_fd_, POLLIN, 0};
  }
  if (err_fd_ >= 0) {
    errIndex = n;
    p[n++] = {err_fd_, POLLIN, 0};
  }
  if (wantWrite && in_ >= 0) p[n++] = {in_, POLLOUT, 0};
  if (n == 0) return false;
  if (poll(p, n, timeoutMs) <= 0) return out_fd_ >= 0 || err_fd_ >= 0;
  char chunk[65536];
  auto drain = [&](int index, int& fd, std::string& sink) {
    // A hang-up can arrive with data still in the pipe, so it leads to a read; only a read of 0
    // bytes or a real error closes the descriptor.
    if (index < 0 || !(p[index].revents & (POLLIN | POLLHUP | POLLERR))) return;
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got > 0) {
      sink.append(chunk, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      close(fd);
      fd = -1;
    }
  };
  drain(outIndex, out_fd_, out_);
  drain(errIndex, err_fd_, err_);
  return out_fd_ >= 0 || err_fd_ >= 0;
}

bool EngineProcess::Write(const std::string& bytes) {
  size_t done = 0;
  auto deadline = Clock::now() + std::chrono::seconds(30);
  while (done < bytes.size()) {
    if (in_ < 0 || Clock::now() > deadline) return false;
    ssize_t n = write(in_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      Pump(50, true);
    } else {
      return false;
    }
  }
  return true;
}

void EngineProcess::CloseInput() {
  if (in_ >= 0) close(in_);
  // The -1 makes a second call, and the destructor, skip the close.
  in_ = -1;
}

// Searches everything captured since the start, so text that came earlier succeeds at once; use
// WaitForCount to wait for a repeat.
bool EngineProcess::WaitForOutput(const std::string& text, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (out_.find(text) == std::string::npos) {
    int left = RemainingMs(deadline);
    if (left == 0 || !Pump(left, false)) return out_.find(text) != std::string::npos;
  }
  return true;
}

void EngineProcess::Collect(int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (int left; (left = RemainingMs(deadline)) > 0;)
    if (!Pump(left, false)) return;
}

// Returns the exit code, or -1 if the child was never started, died by a signal or had to be
// killed at the timeout. Once exited_ is set the child has been reaped, so neither a later call
// nor the destructor touches its pid again.
int EngineProcess::WaitForExit(int timeoutMs) {
  if (pid_ <= 0) return -1;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!exited_) {
    pid_t r = waitpid(pid_, &status_, WNOHANG);
    if (r == pid_) {
      exited_ = true;
      break;
    }
    int left = RemainingMs(deadline);
    if (left == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
      exited_ = true;
      Collect(100);
      return -1;
    }
    // Slices of at most 20 ms let an exit be noticed soon. With both pipes closed Pump returns
    // immediately, and the short sleep keeps this loop from spinning.
    if (!Pump(left < 20 ? left : 20, false)) usleep(1000);
  }
  // The child is gone; whatever it wrote is still in the pipes.
  Collect(2000);
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

TranscriptResult RunTranscript(const std::string& input, const EngineOptions& options,
                               bool keepInputOpen, int timeoutMs) {
  EngineProcess engine(options);
  if (!engine.Started()) return {-1, "", "could not start " TUVRIK_BINARY};
  // A program that quits early may leave input unread, so a failed write is not treated as an
  // error; exit code and output tell the result.
  engine.Write(input);
  if (!keepInputOpen) engine.CloseInput();
  int code = engine.WaitForExit(timeoutMs);
  return {code, engine.Output(), engine.Errors()};
}

long long ProcessCpuTicks(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Fields after the command name (which is in parentheses): utime is the 12th, stime the 13th.
  std::istringstream rest(s.substr(s.rfind(')') + 2));
  std::string field;
  long long utime = 0, stime = 0;
  // The text starts at field 3, just behind the name, so fields 14 and 15 are the 12th and 13th
  // read here.
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) stime = std::stoll(field);
  }
  return utime + stime;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tuvrik-XXXXXX").string();
  // mkdtemp fills in the X's in place. On failure path_ stays empty and the destructor removes
  // nothing.
  if (mkdtemp(pattern.data())) path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

void TempDir::WriteFile(const std::string& name, const std::string& content) const {
  // The temporary stream is closed at the end of this statement, so the content is on file before
  // a child is started.
  std::ofstream(path_ + "/" + name, std::ios::binary) << content;
}

int CountOf(const std::string& out, const std::string& what) {
  int n = 0;
  for (size_t p = out.find(what); p != std::string::npos; p = out.find(what, p + 1)) ++n;
  return n;
}

// Succeeds with n or more occurrences, so a test that needs an exact number must also check
// CountOf.
bool WaitForCount(EngineProcess& engine, const std::string& what, int n, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (CountOf(engine.Output(), what) < n) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    engine.Collect(5);
  }
  return true;
}
