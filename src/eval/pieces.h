// Piece terms of the full evaluation; each loop also extends the attack information.
#pragma once
#include "eval/common.h"

// In this order, after InitAttackInfo: later loops read what earlier ones added.
TermScores EvaluateKnights();
TermScores EvaluateBishops();
TermScores EvaluateRooks();
TermScores EvaluateQueens();

// The four loops of one side in the order above, its mobility included (and not stored in
// the attack information, which only the four functions above sum): a side's loops read only
// its own attack maps, so all of one side may run before the other.
template <Color c>
Score PieceScore();
