// King safety, threats and space: the terms that need the complete attack information.
#pragma once
#include "eval/common.h"

struct Position;
struct EvalState;

PackedScore EvaluateKing(const Position& pos, EvalState& ev, Color c);
// The penalty for a king danger count; nothing up to 100.
PackedScore KingDangerPenalty(int danger);
TermScores EvaluateThreats(const Position& pos, EvalState& ev);
TermScores EvaluateSpace(const Position& pos, EvalState& ev);

// The same terms for one side, as the driver sums them (the space gate is the caller's).
template <Color c>
Score KingScore(const Position& pos, EvalState& ev);
template <Color c>
Score ThreatScore(const Position& pos, EvalState& ev);
template <Color c>
Score SpaceScore(const Position& pos, EvalState& ev);
// True when the total non-pawn material lets the space term count.
bool SpaceCounts(const Position& pos);
