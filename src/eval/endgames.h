// Specialised evaluations of well-known endings and the pawns-against-king scaling.
#pragma once
#include "core/types.h"

struct Position;
struct EvalState;

// Values from the side to move's view; `strong` is the side with the extra material.
template <Color strong> int EvaluateKXK(const Position& pos, EvalState& ev);
template <Color strong> int EvaluateKBNK(const Position& pos, EvalState& ev);
template <Color strong> int EvaluateKNNK(const Position& pos, EvalState& ev);
template <Color strong> int EvaluateKPK(const Position& pos, EvalState& ev);
template <Color strong> int EvaluateKRKP(const Position& pos, EvalState& ev);
template <Color strong> int EvaluateKRKB(const Position& pos, EvalState& ev);
template <Color strong> int EvaluateKRKN(const Position& pos, EvalState& ev);
template <Color strong> int EvaluateKQKP(const Position& pos, EvalState& ev);
template <Color strong> int EvaluateKQKR(const Position& pos, EvalState& ev);
template <Color strong> int EvaluateKNNKP(const Position& pos, EvalState& ev);

// Answers 0 (draw) or 255 (no opinion) for kings and pawns only, the other side pawnless.
template <Color c> int ScalePawnsVsKing(const Position& pos, EvalState& ev);

int PushToEdge(Square s);
int PushClose(Square a, Square b);
int PushAway(Square a, Square b);
// How far the weak king has been driven toward a mating corner of the bishop's colour:
// 20 in those two corners, 6 in the other two, 0 in the centre. `sq` is the weak king's
// square with its file mirrored when the bishop stands on a light square.
int KbnkCornerMeasure(Square sq);
