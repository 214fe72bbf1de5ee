// The built-in openings file's bytes (see openings_data.cpp).
#pragma once

extern "C" const char tuvrik_openings_block[];
extern "C" const char tuvrik_openings_block_end[];
