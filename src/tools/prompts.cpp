#include "tools/prompts.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "core/platform.h"
#include "core/text.h"

namespace {

bool EndsWithNoCase(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && ToLower(text.substr(text.size() - tail.size())) == ToLower(tail);
}

// A regular file we can open for reading: anything else would only fail a moment later.
bool IsReadableFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream probe(path, std::ios::binary);
  return probe.good();
}

}  // namespace

bool ReadAnswer(const ToolConsole& console, std::string& answer) {
  answer.clear();
  // The same buffer the input loop reads, so nothing that arrived ahead of the prompt is lost.
  const bool got = console.read ? console.read(answer) : ReadLineBlocking(answer);
  if (!got) {
    answer.clear();
    return false;
  }
  answer = Trim(answer);
  return true;
}

std::string FindFileAnyCase(const std::string& name) {
  if (name.empty()) return "";
  if (IsReadableFile(name)) return name;
  const std::string upper = ToUpper(name);
  if (IsReadableFile(upper)) return upper;

  // Our file systems tell letter cases apart; look for the same name in any case.
  const size_t slash = name.find_last_of('/');
  const std::string prefix = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  const std::string base = ToLower(slash == std::string::npos ? name : name.substr(slash + 1));
  if (base.empty()) return "";
  std::error_code ec;
  std::filesystem::directory_iterator it(prefix.empty() ? "." : prefix, ec), end;
  std::vector<std::string> matches;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (ToLower(entry) == base && IsReadableFile(prefix + entry)) matches.push_back(entry);
  }
  if (matches.empty()) return "";
  // Several spellings of one name: take the same one every time.
  std::sort(matches.begin(), matches.end());
  return prefix + matches.front();
}

std::string AskFileName(const ToolConsole& console, const std::string& message, const std::string& extension) {
  Output& out = console.out;
  for (;;) {
    out.ConsoleText("\r\n" + message + " (." + extension + " is optional) or <ENTER> to abort: ");
    std::string name;
    // The end of input answers like an empty line: nothing more can be typed.
    if (!ReadAnswer(console, name) || name.empty()) return "";
    if (!EndsWithNoCase(name, "." + extension)) name += "." + extension;
    const std::string found = FindFileAnyCase(name);
    if (!found.empty()) return found;
    out.ConsoleText("\r\n");
    out.ConsoleLine("Error: file \"" + name + "\" not found.");
  }
}

bool AskLine(const ToolConsole& console, const std::string& message, std::string& answer) {
  console.out.SendLine(message);
  return ReadAnswer(console, answer);
}

bool ReadFileLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}
