// Specialised evaluations of well-known endings and the pawns-against-king scaling.
#pragma once
#include "core/types.h"

// Values from the side to move's view; `strong` is the side with the extra material.
template <Color strong> int EvaluateKXK();
template <Color strong> int EvaluateKBNK();
template <Color strong> int EvaluateKNNK();
template <Color strong> int EvaluateKPK();
template <Color strong> int EvaluateKRKP();
template <Color strong> int EvaluateKRKB();
template <Color strong> int EvaluateKRKN();
template <Color strong> int EvaluateKQKP();
template <Color strong> int EvaluateKQKR();
template <Color strong> int EvaluateKNNKP();

// Answers 0 (draw) or 255 (no opinion) for kings and pawns only, the other side pawnless.
template <Color c> int ScalePawnsVsKing();

int PushToEdge(Square s);
int PushClose(Square a, Square b);
int PushAway(Square a, Square b);
// How far the weak king has been driven toward a mating corner of the bishop's colour:
// 20 in those two corners, 6 in the other two, 0 in the centre. `sq` is the weak king's
// square with its file mirrored when the bishop stands on a light square.
int KbnkCornerMeasure(Square sq);
