// Check info, legality, gives-check and static exchange queries on a position.
#pragma once
#include "board/movegen.h"

void ComputeCheckInfo(const Position& pos, CheckInfo& ci);
bool IsLegal(const Position& pos, Move m, Bitboard pinned);
bool IsPseudoLegal(const Position& pos, Move m);
// True when m is one of the legal moves of the position (by the full list: not for hot paths).
bool IsLegalMove(const Position& pos, Move m);
bool GivesCheck(const Position& pos, Move m, const CheckInfo& ci);
int SeeValueOf(const Position& pos, Move m);
int SeeSign(const Position& pos, Move m);

// The key that tells positions apart for the repetition rule. A double step always puts its
// en-passant square into the position's key, but two positions are the same for the rule when
// they have the same moves, so the square counts only when a legal capture there exists.
uint64_t RepetitionKeyWithEnPassant(const Position& pos);
inline uint64_t RepetitionKey(const Position& pos) {
  return pos.epSquare < 0 ? pos.key : RepetitionKeyWithEnPassant(pos);
}
