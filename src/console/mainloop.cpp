#include "console/mainloop.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "board/attacks.h"
#include "board/position.h"
#include "board/psqt.h"
#include "board/zobrist.h"
#include "console/dispatcher.h"
#include "console/engine.h"
#include "console/game_history.h"
#include "console/pgn.h"
#include "console/settings.h"
#include "core/pages.h"
#include "core/platform.h"
#include "core/text.h"
#include "eval/evaluate.h"
#include "search/hash.h"
#include "search/history.h"
#include "search/input.h"
#include "search/limits.h"
#include "search/params.h"
#include "search/threads.h"

std::string VersionLineFor(long long linkTime) {
  // The build time is shown in a fixed UTC+1, with no daylight-saving rule.
  time_t t = static_cast<time_t>(linkTime + 3600);
  tm parts{};
  gmtime_r(&t, &parts);
  char stamp[32];
  snprintf(stamp, sizeof stamp, "%04d%02d%02d %02d%02d%02d", parts.tm_year + 1900,
           parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return std::string("Tuvrik ") + EngineVersion + " compiled at " + stamp;
}

namespace {

// The linker writes the program file last, so its modification time is the link time; this
// needs no rebuild of any source to stay right. Without /proc, the compile time of this file
// stands in (local time, as the compiler saw it).
long long LinkTime() {
  struct stat st;
  if (stat("/proc/self/exe", &st) == 0) return static_cast<long long>(st.st_mtime);
  tm parts{};
  const char* months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  char month[4] = {};
  int day = 1, year = 1970, h = 0, m = 0, s = 0;
  sscanf(__DATE__, "%3s %d %d", month, &day, &year);
  sscanf(__TIME__, "%d:%d:%d", &h, &m, &s);
  for (int i = 0; i < 12; ++i)
    if (std::string(months + 3 * i, 3) == month) parts.tm_mon = i;
  parts.tm_mday = day;
  parts.tm_year = year - 1900;
  parts.tm_hour = h;
  parts.tm_min = m;
  parts.tm_sec = s;
  return static_cast<long long>(timegm(&parts)) - 3600;
}

}  // namespace

std::string VersionLine() { return VersionLineFor(LinkTime()); }

void InitUnits() {
  InitBoardTables();
  InitPieceSquareTable();
  LoadZobristKeys();
  InitSearchTables();
}

void InitConsole() {
  InitPlatform();
  // A terminal already delivers whole typed lines and shows UTF-8, so nothing is switched.
  if (!inputIsConsole) return;
  ConsoleText("\xE2\x99\x94 ");  // the white king, U+2654
  ConsoleLine(VersionLine());
  ConsoleLine("");
  ConsoleLine("Type ? or HELP to get a list of commands");
  ConsoleLine("");
}


int RunProgram(Engine& engine, int argc, char** argv) {
  InitUnits();
  if (argc <= 1) {
    InitConsole();
    ReadSettings(engine);
    engine.Run();
    return engine.commandFailed ? 1 : 0;
  }
  // Command-line use: the arguments are the input lines. No greeting, since nothing will be
  // typed; otherwise the start-up is the usual one.
  InitPlatform();
  ReadSettings(engine);
  engine.NewGame();
  for (int i = 1; i < argc; ++i) {
    std::string line = Trim(argv[i]);
    if (IsQuitLine(line)) break;
    engine.Execute(line);
  }
  return engine.commandFailed ? 1 : 0;
}
