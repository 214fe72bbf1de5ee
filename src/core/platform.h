// The platform layer: standard input read in whole lines without blocking, protocol output
// written unbuffered, and the buffered console text output for decorations.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Set once at start-up (InitPlatform): whether standard input / output is a terminal.
extern bool inputIsConsole;
extern bool outputIsConsole;

// Takes the standard handles: makes sure fds 0-2 are open (a closed one would otherwise be
// reused by the next file we open) and sets inputIsConsole / outputIsConsole.
void InitPlatform();

// Whole lines from one file descriptor. Everything read is kept in an internal buffer and
// handed out line by line, so no reader of the same input can lose bytes another read ahead.
// CR, LF and CR LF each end a line (an LF right after a line that ended with CR, even one that
// arrives later, belongs to that line end). At end of input, an unterminated rest is a line.
class LineInput {
 public:
  explicit LineInput(int fd) : fd_(fd) {}

  // Bytes to take with Read() for the next line, its line end included; 0 when no complete
  // line is waiting. Never blocks: it reads only what poll reports as ready.
  size_t Waiting();
  // Takes n bytes (as given by Waiting) and returns them cut at the first NUL and trimmed.
  std::string Read(size_t n);
  // Puts a line taken with Read back in front of the input, for the next reader.
  void Unread(const std::string& line);
  // End of input reached and nothing left to hand out.
  bool Ended();
  // Sleeps in poll until input arrives, input ends or `ms` pass (-1: no limit). Returns
  // true when a line is waiting or input has ended.
  bool Wait(int ms);
  // Waits as long as it takes for the next line; false once input has ended.
  bool ReadLineBlocking(std::string& line);

 private:
  bool Fill(int timeoutMs);
  void DropPendingLf();
  size_t LineLength();

  int fd_;
  std::string buffer_;
  size_t head_ = 0;     // first byte not yet handed out
  size_t scanned_ = 0;  // bytes from head_ known to hold no line end
  bool ended_ = false;
  bool pendingLf_ = false;  // the last line handed out ended with CR
};

// Standard input through the one shared buffer. Every reader of standard input (the input
// loop, the search's input check, the prompts of the tools) must read through these.
size_t InputWaiting();
std::string ReadInput(size_t n);
bool InputEnded();
void UnreadInput(const std::string& line);
bool WaitForInput(int ms);
bool ReadLineBlocking(std::string& line);

// A line that asks the program to end: "quit" or "q" alone, any letter case, blanks around.
bool IsQuitLine(const std::string& line);

// Where an engine's output goes: standard output, or a string that a test or a program
// embedding the engine reads. Protocol lines (SendLine, SendText) are written at once; console
// decorations are collected (ConsoleWrite) and flushed before the next protocol line, so the
// two kinds always leave in the order they were written. One thread writes at a time (the
// command's, or the main search thread during a search).
class Output {
 public:
  // Collects everything written in a string; never a terminal, so never a colour escape.
  Output() = default;
  // Writes to a file descriptor; `terminal` says whether it is one (for standard output, the
  // flag InitPlatform sets).
  Output(int fd, const bool& terminal) : fd_(fd), terminal_(&terminal) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Adds a single line feed.
  void SendLine(const std::string& text);
  void SendText(const std::string& text);
  // While set, protocol lines that start with "info" or "bestmove" are dropped: the console
  // tells a person what the engine played in words instead.
  void HideSearchLines(bool hide) { searchLinesHidden_ = hide; }
  // Writes made so far, of either kind: whether a command printed anything.
  uint64_t Writes() const { return writes_; }

  // Console decorations: lines end with CR LF. ConsoleWrite only collects; ConsoleText and
  // ConsoleLine flush.
  void ConsoleWrite(const std::string& text) { consoleBuffer_ += text; }
  void ConsoleFlush();
  void ConsoleText(const std::string& text);
  void ConsoleLine(const std::string& text);

  // Colours (codes and attributes below): escapes only at a terminal.
  void SetConsoleColor(int code);
  void SetConsoleAttribute(int attribute);
  bool IsTerminal() const { return terminal_ && *terminal_; }

  // What a string sink has collected and not yet taken.
  const std::string& Text() const { return collected_; }
  std::string TakeText();

 private:
  void Write(const char* data, size_t size);
  void WriteColorEscape(const std::string& escape);

  int fd_ = -1;  // -1: the string sink
  const bool* terminal_ = nullptr;
  std::string consoleBuffer_;
  bool searchLinesHidden_ = false;
  uint64_t writes_ = 0;
  bool colorsUsed_ = false;
  std::string collected_;
};

// The program's standard output (made on first use, after InitPlatform has looked at it).
Output& StandardOutput();

// The same calls on standard output, for the code that is not yet handed an engine's output.
inline void SendLine(const std::string& text) { StandardOutput().SendLine(text); }
inline void SendText(const std::string& text) { StandardOutput().SendText(text); }
inline void HideSearchLines(bool hide) { StandardOutput().HideSearchLines(hide); }
inline uint64_t OutputWrites() { return StandardOutput().Writes(); }
inline void ConsoleWrite(const std::string& text) { StandardOutput().ConsoleWrite(text); }
inline void ConsoleFlush() { StandardOutput().ConsoleFlush(); }
inline void ConsoleText(const std::string& text) { StandardOutput().ConsoleText(text); }
inline void ConsoleLine(const std::string& text) { StandardOutput().ConsoleLine(text); }

// Console colours. The attributes use the PC console's bit layout: bits 0-2 foreground blue,
// green, red, bit 3 bright foreground, bits 4-7 the same for the background. They become ANSI
// escapes, written through the console text output and only when standard output is a
// terminal: a pipe or a file gets the same text without a single escape byte.
constexpr int ColorHighlight = 0;  // code for bright green text on the terminal's background
constexpr int ColorNormal = 5;     // code for the terminal's own colours
constexpr int LightSquareAttribute = 0x70;  // black on light grey
constexpr int DarkSquareAttribute = 0xC0;   // black on bright red
// Codes 0 and 5; any other code does nothing.
inline void SetConsoleColor(int code) { StandardOutput().SetConsoleColor(code); }
inline void SetConsoleAttribute(int attribute) { StandardOutput().SetConsoleAttribute(attribute); }
// The escape that selects an attribute's colours, e.g. "\x1b[92;40m" for 0x0A.
std::string AnsiColorEscape(int attribute);
