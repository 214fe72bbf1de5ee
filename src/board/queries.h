// Check info, legality, gives-check and static exchange queries on the global position.
#pragma once
#include "board/movegen.h"

void ComputeCheckInfo(CheckInfo& ci);
bool IsLegal(Move m, Bitboard pinned);
bool IsPseudoLegal(Move m);
bool GivesCheck(Move m, const CheckInfo& ci);
int SeeValueOf(Move m);
int SeeSign(Move m);
