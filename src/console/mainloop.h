// Start-up, the new-game reset and the input loop.
#pragma once
#include <string>

inline constexpr const char* EngineVersion = "dev_20261104a";

// "Tuvrik dev_20261104a compiled at YYYYMMDD HHMMSS", the link time of the program in UTC+1.
std::string VersionLine();
// The same line for a given link time (seconds since the epoch, UTC).
std::string VersionLineFor(long long linkTime);

// Builds the tables of every unit, in the order they depend on each other: the constant
// tables every engine shares.
void InitUnits();
// Takes the standard handles; at a terminal, prints the greeting.
void InitConsole();
// The whole program: start-up, then the input loop, or the command-line arguments as input
// lines when there are any. Returns the exit code: 1 after a failed command, else 0.
// `engine` is the program's engine (ProgramEngine()).
class Engine;
int RunProgram(Engine& engine, int argc, char** argv);
