// The search's tunable numbers and the tables built from them, in two sets: the specified set
// (the hand evaluation's search, fixed) and the network's set (its own values, tuned for the
// network; "setoption" changes it between searches). A search reads the set its workers
// were handed when it started, so nothing changes under a running search.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "search/history.h"

// Margins and reductions by [improving][depth] (and [move number] for the reductions), and
// the history bonus by depth.
struct SearchTables {
  int ReverseFutilityMargin[2][17];
  int FutilityMargin[17];
  int FutilityMoveCount[2][17];
  int8_t Reductions[2][129][257];
  StatBonusTable StatBonus;
};

// The names are the options that set the network's numbers (and the tuner's file's names).
struct SearchParams {
  int AspirationWindow;
  int AspirationGrowth;
  int RazorMargin;
  int ReverseFutilityMargin;
  int ReverseFutilityImproving;
  int ReverseFutilityDepth;
  int FutilityMarginBase;
  int FutilityMarginPerDepth;
  int NullMoveReductionBase;
  int NullMoveEvalDivisor;
  int NullMoveMarginBase;
  int NullMoveMarginPerDepth;
  int ProbCutMargin;
  int ProbCutImproving;
  int LmrBase;
  int LmrDivisor;
  int LmrHistoryDivisor;
  int MoveCountBase;
  int SeeQuietMargin;
  int SeeCaptureMargin;
  int QuiescenceFutilityMargin;
  int HistoryBonusScale;
  int SingularDepth;
  int SingularMargin;  // sixteenths of a unit a ply below the table's score
  int ProbCutDepth;
  int IirDepth;        // the network search's alone, as are the three below
  int DeeperMargin;
  int DeeperPerDepth;
  int DoubleMargin;    // a singular move this far below the bound is extended twice
  // The network set grows its history bonus with the depth, not its square (deep nodes
  // would otherwise rewrite the history outright).
  bool linearHistoryBonus = false;
  // Built from the numbers above (BuildSearchTables), again whenever one of them changes.
  SearchTables tables;
};

// A tunable number: its name, its field, the specified value, the network set's value and
// the range a setting is clamped into.
struct TunableParam {
  const char* name;
  int SearchParams::*field;
  int specified, network, min, max;
};
std::span<const TunableParam> TunableParams();

const SearchParams& SpecifiedParams();
// The program engine's network set (ProgramEngine() alone uses it; each engine has its own).
SearchParams& ProgramNetworkParams();
// The set a search that starts now uses: the engine's network set with EvalNetwork on.
inline const SearchParams& ParamsInForce(bool network, const SearchParams& networkSet) {
  return network ? networkSet : SpecifiedParams();
}

// Sets the network's number of that name (any case), clamped into its range, and rebuilds
// the network's tables. False when no number has the name. Never during a search.
bool SetNetworkParam(SearchParams& set, std::string_view name, int64_t value);
// Puts the network's numbers back to their own values.
void ResetNetworkParams(SearchParams& set);

void BuildSearchTables(SearchParams& p);
// Both sets at start-up.
void InitSearchTables();
