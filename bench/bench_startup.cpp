// Start-up time of the engine: from launching the program to the answer of its first command
// ("isready" -> "readyok") through a pipe, over several runs.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One run; returns the milliseconds to "readyok", or a negative number on failure.
double TimeOneStart(const char* binary) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return -1;
  // Started before fork, so that creating the process and loading the program count as start-up.
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    // The child must not keep spare pipe ends: while it held in[1] itself, it would never see end
    // of input.
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    char* argv[] = {const_cast<char*>(binary), nullptr};
    execv(binary, argv);
    // Reached only when execv fails; _exit leaves without flushing the parent's copied stdio
    // buffers.
    _exit(127);
  }
  // With the parent's copy of out[1] closed, read reports end of file if the engine dies.
  close(in[0]);
  close(out[1]);
  if (pid < 0) return -1;
  const char command[] = "isready\n";
  bool ok = write(in[1], command, sizeof command - 1) == static_cast<ssize_t>(sizeof command - 1);
  std::string got;
  double ms = -1;
  // The answer may arrive in pieces, so the search runs over all text so far. Each wait is limited
  // to 10 seconds, and a timeout or end of file leaves ms at -1.
  while (ok) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) break;
    char buf[4096];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
    if (got.find("readyok\n") != std::string::npos) {
      ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
               .count();
      break;
    }
  }
  if (write(in[1], "quit\n", 5) != 5) ok = false;
  close(in[1]);
  close(out[0]);
  int status;
  // Reaps the child, so that runs do not overlap or leave zombies.
  waitpid(pid, &status, 0);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  // Writing to an engine that has exited then returns an error instead of killing this program.
  signal(SIGPIPE, SIG_IGN);
  const char* binary = argc > 1 ? argv[1] : TUVRIK_BINARY;
  int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 20;
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    double ms = TimeOneStart(binary);
    if (ms < 0) {
      fprintf(stderr, "run %d: no readyok from %s\n", i + 1, binary);
      return 1;
    }
    times.push_back(ms);
  }
  std::sort(times.begin(), times.end());
  // For 20 runs this averages elements 9 and 10; for 5 runs it takes element 2.
  double median = runs % 2 ? times[runs / 2] : (times[runs / 2 - 1] + times[runs / 2]) / 2;
  printf("start-up to first answer (%d runs): min %.2f ms, median %.2f ms, max %.2f ms\n", runs,
         times.front(), median, times.back());
  return 0;
}
