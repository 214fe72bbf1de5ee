// Piece terms of the full evaluation; each loop also extends the attack information.
#pragma once
#include "eval/common.h"

// In this order, after InitAttackInfo: later loops read what earlier ones added.
TermScores EvaluateKnights();
TermScores EvaluateBishops();
TermScores EvaluateRooks();
TermScores EvaluateQueens();
