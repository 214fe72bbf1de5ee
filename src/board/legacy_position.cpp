/*
 * Gives each thread its own position and ply counters.
 */
#include "board/legacy_position.h"

thread_local constinit Position pos{};
thread_local constinit int searchPly = 0;
thread_local constinit int selDepth = 0;
