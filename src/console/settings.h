// Reading Tuvrik.ini at start-up into the settings.
#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "core/settings.h"

using SettingsReport = void (*)(const std::string& message);
// Resizes the table and returns the megabytes it really got (less when memory is short).
using SettingsResize = std::function<int(int megabytes)>;

// Applies the settings lines of `in`. Messages go to `report`; a new HASH_SIZE resizes the
// table through `resize` at once, and the size it got becomes the setting.
void ApplySettings(std::istream& in, SettingsReport report, SettingsResize resize);
// Reads the file at `path` when it is a regular file; anything else leaves the settings alone.
void ReadSettingsFile(const std::string& path, SettingsReport report, SettingsResize resize);
// Tuvrik.ini in the current directory, messages on the engine's output, resizing its table
// (the engine's hash-size setting is HASH_SIZE's).
class Engine;
void ReadSettings(Engine& engine);
// The table is sized in powers of two: the largest one not above v (MinHashMegabytes <= v <= MaxHashMegabytes).
int RoundDownToPowerOfTwo(int64_t v);
