#include "console/engine.h"
#include "console/mainloop.h"

// One engine on standard input and output.
int main(int argc, char** argv) { return RunProgram(ProgramEngine(), argc, argv); }
