// The command dispatcher: the first word of a line picks the command.
#pragma once
#include <string>

// Runs one input line as a command and returns when it is finished (for a search, after its
// "bestmove"). An empty line or a word that is neither a command nor a move does nothing.
class Engine;
void ExecuteCommand(Engine& engine, const std::string& line);
// A command gets the engine it runs on, its first word as typed and the rest of the line
// (trimmed, runs of blanks collapsed to one; for setoption only trimmed, so that a value keeps
// its blanks).
using EngineCommandHandler = void (*)(Engine& engine, const std::string& word, std::string& args);

// The row (1-based, in table order) that a first word selects on the engine; the last row is
// the fall-through to move entry.
int CommandRowOf(const Engine& engine, const std::string& word);
