// Piece terms of the full evaluation; each loop also extends the attack information.
#pragma once
#include "eval/common.h"

struct Position;
struct EvalState;

// In this order, after InitAttackInfo: later loops read what earlier ones added.
TermScores EvaluateKnights(const Position& pos, EvalState& ev);
TermScores EvaluateBishops(const Position& pos, EvalState& ev);
TermScores EvaluateRooks(const Position& pos, EvalState& ev);
TermScores EvaluateQueens(const Position& pos, EvalState& ev);

// The four loops of one side in the order above, its mobility included (and not stored in
// the attack information, which only the four functions above sum): a side's loops read only
// its own attack maps, so all of one side may run before the other.
template <Color c>
Score PieceScore(const Position& pos, EvalState& ev);
