// The network evaluation ("EvalNetwork"): one hidden layer per side over the pieces, its first
// layer kept incrementally per ply (see eval/featurelog.h). Off by default; the hand
// evaluation is then all there is.
#pragma once
#include <string>

#include "eval/netfile.h"

struct Position;
struct EvalState;

// What «uci» shows as EvalFile's default.
constexpr const char* BuiltInNetworkName = "<built-in>";

// A network in use: each engine has its own, and its workers read it through their EvalState
// (never while it changes: it is installed between searches).
struct Network {
  NetworkData data;
  bool ready = false;
  std::string name = BuiltInNetworkName;
  unsigned id = 0;  // a number no other network installed in this process has had
};

// The program engine's network (ProgramEngine() alone uses it; every engine has its own).
Network& ProgramNetwork();

// The built-in network, compiled into the program; true once it (or a loaded file) is in use.
bool InitNetwork(Network& net);
// Installs the built-in network again: "" or why it cannot be read.
std::string LoadBuiltInNetwork(Network& net);
// Loads a network file in place of the current one: "" on success, else why it was refused
// (the current network then stays).
std::string LoadNetworkFile(Network& net, const std::string& path);

// The network's value of the position from the side to move's view, in the hand evaluation's
// units, before the fifty-move damping; never beyond +-NetMaxValue, whatever the file holds.
int NetworkEvaluate(const Position& pos, EvalState& ev);

// For tests: the value from a full refresh that leaves the log alone; whether the plain code is
// used in place of the vector code; and whether the log's accumulator at its top equals a
// full refresh (computing it first).
int NetworkEvaluateFromScratch(Network& net, const Position& pos);
void SetNetworkPlainCode(bool plain);
bool NetworkAccumulatorIsExact(const Position& pos, EvalState& ev);
