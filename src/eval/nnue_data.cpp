// The built-in network: the repository's network file, compiled into the program as it stands.
#include "eval/nnue_data.h"

asm(".section .rodata\n"
    ".balign 64\n"
    ".globl tuvrik_network_block\n"
    "tuvrik_network_block:\n"
    ".incbin \"" TUVRIK_NETWORK_FILE "\"\n"
    ".globl tuvrik_network_block_end\n"
    "tuvrik_network_block_end:\n"
    ".byte 0\n"
    ".previous\n");
