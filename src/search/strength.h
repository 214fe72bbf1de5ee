// Playing strength below the engine's best (UCI_LimitStrength, UCI_Elo): the search is given
// fewer nodes, so it sees less far ahead and misses what a player of that rating misses.
#pragma once
#include <cstdint>

constexpr int MinStrengthElo = 1350;
constexpr int MaxStrengthElo = 2850;

struct SearchShared;
// Each engine's own (SearchOptions): off, full strength, and nothing below changes any
// search; the rating, MinStrengthElo..MaxStrengthElo.

// The nodes a move may take at this rating (before the small variation each move gets).
int64_t StrengthNodes(int elo);
// Called as a search starts: with the strength limited, a search with a limit of its own
// (a clock, depth or nodes; not an analysis or a ponder search, which wait for "stop") gets
// at most the rating's nodes.
void ApplyStrengthLimit(SearchShared& shared);
