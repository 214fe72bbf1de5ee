// Opening the tools' input files: only a regular file is read, and opening never waits (a
// FIFO or a terminal named by mistake would otherwise hang the engine or swallow its input).
#pragma once
#include <cstdint>
#include <string>

// A descriptor open for reading, and the file's size; -1 when it cannot be opened or is not a
// regular file, with the reason ("cannot open file", "not a regular file").
int OpenRegularFile(const std::string& path, int64_t& size, std::string& reason);

// The whole file, at most maxBytes of it: "" on success, else the reason ("file too large"
// beyond the limit, "cannot read file").
std::string ReadRegularFile(const std::string& path, int64_t maxBytes, std::string& bytes);
