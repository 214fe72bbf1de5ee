// Named data blocks compiled into the program file ("R11" Zobrist keys, "R17" piece-square values).
#pragma once
#include <cstddef>

// Copies the whole block `name` into `dest` (which must hold `size` bytes). Returns false
// when there is no such block or its size differs.
bool LoadResourceData(const char* name, void* dest, size_t size);
