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

// The key that tells positions apart for the repetition rule. A double step always puts its
// en-passant square into the position's key, but two positions are the same for the rule when
// they have the same moves, so the square counts only when a legal capture there exists.
uint64_t RepetitionKeyWithEnPassant();
inline uint64_t RepetitionKey() {
  return pos.epSquare < 0 ? pos.key : RepetitionKeyWithEnPassant();
}
