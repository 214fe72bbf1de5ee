// Games as PGN: the current game written out (tags, SAN movetext, result) and a PGN file's
// first game read in with its whole history, so take-backs and repetitions work after it.
#pragma once
#include <string>

// The current game from the position it started in: the seven tags (and SetUp/FEN, Variant
// when they apply), the moves in SAN with numbers, and the result ("*" while it goes on).
class Engine;
std::string GameToPgn(Engine& engine);
// Makes the first game of a PGN text the current game. "" when it was loaded; otherwise the
// reason, and the current game is as it was.
std::string LoadPgnGame(Engine& engine, const std::string& text);

// Reads a whole regular file (FIFOs, devices and directories are refused, so nothing
// blocks): "" or the reason it cannot be read.
std::string ReadRegularFile(const std::string& path, std::string& content);
// Writes a regular file, created or replaced: "" or the reason it cannot be written.
std::string WriteRegularFile(const std::string& path, const std::string& content);

// «savepgn [file]»: the game to the file, or to the output without one.
void SavePgnCommand(Engine& engine, const std::string& word, std::string& args);
// «loadpgn <file>»: the file's first game becomes the current game.
void LoadPgnCommand(Engine& engine, const std::string& word, std::string& args);
