// King safety, threats and space: the terms that need the complete attack information.
#pragma once
#include "eval/common.h"

PackedScore EvaluateKing(Color c);
// The penalty for a king danger count; nothing up to 100.
PackedScore KingDangerPenalty(int danger);
TermScores EvaluateThreats();
TermScores EvaluateSpace();

// The same terms for one side, as the driver sums them (the space gate is the caller's).
template <Color c>
Score KingScore();
template <Color c>
Score ThreatScore();
template <Color c>
Score SpaceScore();
// True when the total non-pawn material lets the space term count.
bool SpaceCounts();
