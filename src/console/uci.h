// The UCI commands: identification, options, positions and searches.
#pragma once
#include <string>

class Engine;
void UciCommand(Engine& e, const std::string& word, std::string& args);
void SetOptionCommand(Engine& e, const std::string& word, std::string& args);
void PositionCommand(Engine& e, const std::string& word, std::string& args);
void GoCommand(Engine& e, const std::string& word, std::string& args);
