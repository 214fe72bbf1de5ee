// The fixed benchmark: five tactical and endgame positions searched to fixed depths.
#pragma once
#include <functional>
#include <string>

// The "bench" / "be" command. The positions are set up and searched through `execute`, the
// command dispatcher, exactly as a front end would send them.
// `pool` is the engine's (its main worker, shared state and output).
class ThreadPool;
void BenchCommand(ThreadPool& pool, const std::function<void(const std::string&)>& execute);
