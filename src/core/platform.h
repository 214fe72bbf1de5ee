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

// Protocol output: written at once to standard output. SendLine adds a single line feed.
void SendLine(const std::string& text);
void SendText(const std::string& text);

// While set, protocol lines that start with "info" or "bestmove" are dropped: the console
// tells a person what the engine played in words instead.
void HideSearchLines(bool hide);
// Writes made to standard output so far, of either kind: whether a command printed anything.
uint64_t OutputWrites();

// Console decorations: lines end with CR LF. ConsoleWrite only collects; ConsoleText and
// ConsoleLine flush. Protocol output flushes what was collected first, so the two kinds of
// output always leave in the order they were written.
void ConsoleWrite(const std::string& text);
void ConsoleFlush();
void ConsoleText(const std::string& text);
void ConsoleLine(const std::string& text);

// Console colours. The attributes use the PC console's bit layout: bits 0-2 foreground blue,
// green, red, bit 3 bright foreground, bits 4-7 the same for the background. They become ANSI
// escapes, written through the console text output and only when standard output is a
// terminal: a pipe or a file gets the same text without a single escape byte.
constexpr int ColorHighlight = 0;  // code for bright green text on the terminal's background
constexpr int ColorNormal = 5;     // code for the terminal's own colours
constexpr int LightSquareAttribute = 0x70;  // black on light grey
constexpr int DarkSquareAttribute = 0xC0;   // black on bright red
// Codes 0 and 5; any other code does nothing.
void SetConsoleColor(int code);
void SetConsoleAttribute(int attribute);
// The escape that selects an attribute's colours, e.g. "\x1b[92;40m" for 0x0A.
std::string AnsiColorEscape(int attribute);
