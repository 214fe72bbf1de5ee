// The built-in network file's bytes (see nnue_data.cpp).
#pragma once

extern "C" const unsigned char tuvrik_network_block[];
extern "C" const unsigned char tuvrik_network_block_end[];
