// The UCI commands: identification, options, positions and searches.
#pragma once
#include <string>

void UciCommand(const std::string& word, std::string& args);
void SetOptionCommand(const std::string& word, std::string& args);
void PositionCommand(const std::string& word, std::string& args);
void GoCommand(const std::string& word, std::string& args);
