// Staged move pickers of the alpha-beta search, the quiescence search and ProbCut. Each call
// hands out the next move of the node at `ply` (0 when there is none); the picker's state
// lives in SearchStack[ply], and the caller sets its pickStage to 0 before the first call.
// The move arguments passed by reference are the caller's: a picker that finds such a move
// unplayable in the position sets it to 0.
#pragma once
#include "board/movegen.h"
#include "core/types.h"

// Order: TT move, winning and equal captures (MVV-LVA), killer 1, killer 2, counter move,
// quiets sorted by StatScore down to -4000 * depth and then the rest as generated, and last
// the losing captures, the last one set aside first. In check: TT move, then the evasions
// sorted. Once skipQuiets is set no more quiet moves come out.
Move NextMove(MoveEntry* list, Move& ttMove, Move& killer1, Move& killer2, Move& counterMove,
              int ply, int depth, bool skipQuiets);

// TT move, captures (from quiescence depth -5 on only recaptures on the previous move's
// square), then at quiescence depth 0 the quiet checks. In check: TT move, then the evasions.
Move NextQuiescenceMove(MoveEntry* list, const CheckInfo& ci, Move& ttMove, int ply, int qdepth,
                        Move previousMove);

// Captures whose exchange value reaches the threshold: the TT move first, then MVV-LVA order.
Move NextProbCutMove(MoveEntry* list, Move& ttMove, int ply, int threshold);
