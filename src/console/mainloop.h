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
// The program engine's Engine::NewGame, ClearHash and Run, and its Engine::commandFailed, for
// the tests (search/main_worker.cpp).
// Start position, cleared table, cleared ordering tables and game history.
void NewGame();
// As NewGame, from another start position (a Chess960 one).
void NewGameFrom(const std::string& fen);
// "Clear Hash": empties the transposition table and every thread's statistics, pawn and
// material tables, as a new game would, and leaves the position as it is.
void ClearHash();
// The program engine's input loop (Engine::Run).
void MainLoop();

extern bool& CommandFailed;

// The whole program: start-up, then the input loop, or the command-line arguments as input
// lines when there are any. Returns the exit code: 1 after a failed command, else 0.
// `engine` is the program's engine (ProgramEngine()).
class Engine;
int RunProgram(Engine& engine, int argc, char** argv);
int RunProgram(int argc, char** argv);  // on ProgramEngine(), for the tests
