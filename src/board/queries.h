// Check info, legality, gives-check and static exchange queries on the global position.
#pragma once
#include "board/movegen.h"

void ComputeCheckInfo(CheckInfo& ci);
bool IsLegal(Move m, Bitboard pinned);
bool IsPseudoLegal(Move m);
// True when m is one of the legal moves of the position (by the full list: not for hot paths).
bool IsLegalMove(Move m);
bool GivesCheck(Move m, const CheckInfo& ci);
int SeeValueOf(Move m);
int SeeSign(Move m);
