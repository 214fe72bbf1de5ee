// The console prompts of the file tools: a file name with a default extension, and a line.
// Answers are read from the same buffer as the input loop, so lines sent ahead through a
// pipe (the command, the file name and the next answers together) are never lost.
#pragma once
#include <functional>
#include <istream>
#include <string>

class Output;

// Where the prompts read their answers: waits for the next whole line, false once input has
// ended. An empty one reads standard input.
using AnswerReader = std::function<bool(std::string& line)>;

// What a file tool gets of the engine it runs on: the output it asks and reports on, where
// the answers come from, how the engine sets a position (its game starts again) and how it
// shows one (may be empty: nothing is drawn).
struct ToolConsole {
  Output& out;
  const AnswerReader& read;
  std::function<void(const std::string& fen)> setBoard;
  std::function<void()> showBoard;
};

// Reads the next answer (trimmed), blocking; false at the end of input.
bool ReadAnswer(const ToolConsole& console, std::string& answer);

// Asks until an existing file or an empty answer is given; returns its path or "". The end of
// input counts as an empty answer. The name is tried as typed (with ".<extension>" added when
// it lacks it), then upper-cased, then as any file of that name in another letter case.
std::string AskFileName(const ToolConsole& console, const std::string& message, const std::string& extension);

// Writes the message as a line and reads the answer; false (and an empty answer) when input
// has ended.
bool AskLine(const ToolConsole& console, const std::string& message, std::string& answer);

// The file that `name` stands for: the name itself, its upper-cased form, or a file in the
// same folder whose name differs only in letter case. "" when there is none.
std::string FindFileAnyCase(const std::string& name);

// The next line of an EPD file without its line end (LF or CR LF); false at the end of the file.
bool ReadFileLine(std::istream& in, std::string& line);
