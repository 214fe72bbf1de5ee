// The built-in openings: the repository's openings file, compiled into the program as it
// stands, so that datagen finds them wherever the program is.
#include "learn/openings_data.h"

asm(".section .rodata\n"
    ".globl tuvrik_openings_block\n"
    "tuvrik_openings_block:\n"
    ".incbin \"" TUVRIK_OPENINGS_FILE "\"\n"
    ".globl tuvrik_openings_block_end\n"
    "tuvrik_openings_block_end:\n"
    ".byte 0\n"
    ".previous\n");
