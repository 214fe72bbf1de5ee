// The fixed benchmark: five tactical and endgame positions searched to fixed depths.
#pragma once
#include <string>

// The "bench" / "be" command. The positions are set up and searched through `execute`, the
// command dispatcher, exactly as a front end would send them.
void BenchCommand(void (*execute)(const std::string& line));
