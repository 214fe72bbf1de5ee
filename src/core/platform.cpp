#include "core/platform.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/text.h"

bool inputIsConsole = false;
bool outputIsConsole = false;

void InitPlatform() {
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      int nul = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (nul >= 0 && nul != fd) {
        dup2(nul, fd);
        close(nul);
      }
    }
  inputIsConsole = isatty(0) == 1;
  outputIsConsole = isatty(1) == 1;
}

// ---------------------------------------------------------------------------------------------
// Line input

namespace {
constexpr size_t kChunk = 65536;
// Bytes one Waiting() call may pull in while it finds no line end, so a writer that never
// stops sending one endless line cannot keep a caller (the search) away for long.
constexpr int kMaxReadsPerCall = 16;
}  // namespace

// Reads one chunk if poll reports the descriptor ready within the timeout. Returns true when
// something changed (bytes arrived or input ended).
bool LineInput::Fill(int timeoutMs) {
  if (ended_) return false;
  pollfd p{fd_, POLLIN, 0};
  int r = poll(&p, 1, timeoutMs);
  if (r < 0) return false;  // EINTR and the like: the caller simply asks again
  if (r == 0) return false;
  if (p.revents & POLLNVAL) {
    ended_ = true;
    return true;
  }
  // Compact before growing: bytes already handed out are dropped once they dominate.
  if (head_ > 0 && head_ >= buffer_.size() / 2) {
    buffer_.erase(0, head_);
    head_ = 0;
  }
  size_t old = buffer_.size();
  buffer_.resize(old + kChunk);
  ssize_t got;
  do {
    got = read(fd_, &buffer_[old], kChunk);
  } while (got < 0 && errno == EINTR);
  if (got > 0) {
    buffer_.resize(old + static_cast<size_t>(got));
    return true;
  }
  buffer_.resize(old);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
  // 0 is end of input; any other error (a hung-up terminal, a closed descriptor) ends it too,
  // since no further byte can come from it.
  ended_ = true;
  return true;
}

void LineInput::DropPendingLf() {
  if (!pendingLf_ || head_ == buffer_.size()) return;
  if (buffer_[head_] == '\n') {
    ++head_;
    if (scanned_ > 0) --scanned_;
  }
  pendingLf_ = false;
}

// Length of the next complete line in the buffer, or 0.
size_t LineInput::LineLength() {
  DropPendingLf();
  size_t size = buffer_.size();
  for (size_t i = head_ + scanned_; i < size; ++i) {
    char c = buffer_[i];
    if (c == '\n' || c == '\r') {
      size_t end = i + 1;
      if (c == '\r' && end < size && buffer_[end] == '\n') ++end;
      return end - head_;
    }
  }
  scanned_ = size - head_;
  return 0;
}

size_t LineInput::Waiting() {
  for (int reads = 0;; ++reads) {
    size_t n = LineLength();
    if (n > 0) return n;
    if (ended_) return buffer_.size() - head_;  // an unterminated last line still counts
    if (reads == kMaxReadsPerCall || !Fill(0)) return 0;
  }
}

std::string LineInput::Read(size_t n) {
  DropPendingLf();
  size_t avail = buffer_.size() - head_;
  if (n > avail) n = avail;
  std::string text = buffer_.substr(head_, n);
  head_ += n;
  scanned_ = 0;
  if (n > 0 && text.back() == '\r') pendingLf_ = true;
  if (head_ == buffer_.size()) {
    buffer_.clear();
    head_ = 0;
  }
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return Trim(text);
}

void LineInput::Unread(const std::string& line) {
  DropPendingLf();
  buffer_.insert(head_, line + "\n");
  scanned_ = 0;
}

bool LineInput::Ended() {
  DropPendingLf();
  return ended_ && head_ == buffer_.size();
}

bool LineInput::Wait(int ms) {
  if (Waiting() > 0 || Ended()) return true;
  Fill(ms);
  return Waiting() > 0 || Ended();
}

bool LineInput::ReadLineBlocking(std::string& line) {
  for (;;) {
    size_t n = Waiting();
    if (n > 0) {
      line = Read(n);
      return true;
    }
    if (Ended()) return false;
    Wait(1000);
  }
}

namespace {
LineInput standardInput(0);
}  // namespace

size_t InputWaiting() { return standardInput.Waiting(); }
std::string ReadInput(size_t n) { return standardInput.Read(n); }
bool InputEnded() { return standardInput.Ended(); }
void UnreadInput(const std::string& line) { standardInput.Unread(line); }
bool WaitForInput(int ms) { return standardInput.Wait(ms); }
bool ReadLineBlocking(std::string& line) { return standardInput.ReadLineBlocking(line); }

bool IsQuitLine(const std::string& line) {
  std::string word = ToLower(Trim(line));
  return word == "quit" || word == "q";
}

// ---------------------------------------------------------------------------------------------
// Output

namespace {

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone made our output non-blocking: wait until the reader takes bytes.
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, -1);
    } else {
      return;  // the reader is gone; nothing more can be delivered
    }
  }
}

bool IsSearchLine(const std::string& text) {
  return text.compare(0, 4, "info") == 0 || text.compare(0, 8, "bestmove") == 0;
}

// The console orders its colour bits blue, green, red; ANSI orders them red, green, blue.
int AnsiColorIndex(int bits) { return ((bits & 1) << 2) | (bits & 2) | ((bits & 4) >> 2); }

// Leaves the terminal in its own colours when the program ends, whichever way it ends.
void ResetTerminalColors() {
  StandardOutput().ConsoleFlush();
  if (isatty(1) != 1) return;
  const char reset[] = "\x1b[0m";
  WriteAll(1, reset, sizeof reset - 1);
}

}  // namespace

Output& StandardOutput() {
  // Never destroyed: the program may end (exit on "quit") while a command still holds it.
  static Output& out = *new Output(1, outputIsConsole);
  return out;
}

void Output::Write(const char* data, size_t size) {
  if (fd_ < 0)
    collected_.append(data, size);
  else
    WriteAll(fd_, data, size);
}

std::string Output::TakeText() {
  std::string text;
  text.swap(collected_);
  return text;
}

void Output::ConsoleFlush() {
  if (consoleBuffer_.empty()) return;
  ++writes_;
  Write(consoleBuffer_.data(), consoleBuffer_.size());
  consoleBuffer_.clear();
}

void Output::SendText(const std::string& text) {
  ConsoleFlush();
  if (searchLinesHidden_ && IsSearchLine(text)) return;
  ++writes_;
  Write(text.data(), text.size());
}

void Output::SendLine(const std::string& text) {
  ConsoleFlush();
  if (searchLinesHidden_ && IsSearchLine(text)) return;
  ++writes_;
  std::string line;
  line.reserve(text.size() + 1);
  line += text;
  line += '\n';
  Write(line.data(), line.size());
}

void Output::ConsoleText(const std::string& text) {
  consoleBuffer_ += text;
  ConsoleFlush();
}

void Output::ConsoleLine(const std::string& text) {
  consoleBuffer_ += text;
  consoleBuffer_ += "\r\n";
  ConsoleFlush();
}

// ---------------------------------------------------------------------------------------------
// Colours

std::string AnsiColorEscape(int attribute) {
  const int fg = attribute & 15, bg = (attribute >> 4) & 15;
  const int fgCode = (fg & 8 ? 90 : 30) + AnsiColorIndex(fg & 7);
  const int bgCode = (bg & 8 ? 100 : 40) + AnsiColorIndex(bg & 7);
  return "\x1b[" + std::to_string(fgCode) + ";" + std::to_string(bgCode) + "m";
}

void Output::WriteColorEscape(const std::string& escape) {
  if (!IsTerminal()) return;
  if (!colorsUsed_ && fd_ == 1) {
    colorsUsed_ = true;
    std::atexit(ResetTerminalColors);
  }
  ConsoleText(escape);
}

void Output::SetConsoleAttribute(int attribute) { WriteColorEscape(AnsiColorEscape(attribute)); }

// Normal text is the terminal's own colours and the highlight only changes the foreground, so
// a light-themed terminal keeps its background.
void Output::SetConsoleColor(int code) {
  if (code == ColorHighlight)
    WriteColorEscape("\x1b[92m");
  else if (code == ColorNormal)
    WriteColorEscape("\x1b[0m");
}
