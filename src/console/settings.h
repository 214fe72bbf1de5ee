// The settings read from Tuvrik.ini at start-up, each a global named after its key.
#pragma once
#include <iosfwd>
#include <string>

extern int HASH_SIZE;                    // transposition table, megabytes (power of two)
extern int MOVE_OVERHEAD;                // milliseconds kept back per move for communication
extern int DEFAULT_MOVE_TIME;            // seconds the console's "move" thinks
extern int MIN_TIME_TO_SHOW_STATS;       // ms of search before intermediate info lines
extern int MIN_TIME_TO_SHOW_MOVE_STATS;  // ms of search before current-move info lines
extern int TESTSUITE_ITERATIONS;         // iterations a test-suite solution must hold

// Puts every setting back to its start value.
void ResetSettings();

using SettingsReport = void (*)(const std::string& message);
// Resizes the table and returns the megabytes it really got (less when memory is short).
using SettingsResize = int (*)(int megabytes);

// Applies the settings lines of `in`. Messages go to `report`; a new HASH_SIZE resizes the
// table through `resize` at once, and the size it got becomes the setting.
void ApplySettings(std::istream& in, SettingsReport report, SettingsResize resize);
// Reads the file at `path` when it is a regular file; anything else leaves the settings alone.
void ReadSettingsFile(const std::string& path, SettingsReport report, SettingsResize resize);
// Tuvrik.ini in the current directory, messages through SendLine, resizing through InitHash.
void ReadSettings();
// InitHash with the size it got, as a SettingsResize.
int ResizeHashTable(int megabytes);
