// King safety, threats and space: the terms that need the complete attack information.
#pragma once
#include "eval/common.h"

PackedScore EvaluateKing(Color c);
// The penalty for a king danger count; nothing up to 100.
PackedScore KingDangerPenalty(int danger);
TermScores EvaluateThreats();
TermScores EvaluateSpace();
