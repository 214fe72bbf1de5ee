// The engine's settings, each a global named after its key in Tuvrik.ini. They live here so
// every unit can read them; the console reads the file and the UCI options change them.
#pragma once

constexpr int DefaultHashMegabytes = 128;  // HASH_SIZE at start and after ResetSettings
extern int HASH_SIZE;                    // transposition table, megabytes (power of two)
extern int MOVE_OVERHEAD;                // milliseconds kept back per move for communication
extern int DEFAULT_MOVE_TIME;            // seconds the console's "move" thinks
extern int MIN_TIME_TO_SHOW_STATS;       // ms of search before intermediate info lines
extern int MIN_TIME_TO_SHOW_MOVE_STATS;  // ms of search before current-move info lines
extern int TESTSUITE_ITERATIONS;         // iterations a test-suite solution must hold

// Puts every setting back to its start value.
void ResetSettings();
