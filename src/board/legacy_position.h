// Transitional: the thread's own position and ply counters, reached by name until the search
// worker owns them. Code that is handed a position does not include this.
#pragma once
#include "board/makemove.h"

extern thread_local constinit Position pos;
// The search's ply counter and its high-water mark.
extern thread_local constinit int searchPly;
extern thread_local constinit int selDepth;
