#include "board/queries.h"

#include "board/attacks.h"
#include "board/castling.h"
#include "board/zobrist.h"
#include "core/bits.h"

namespace {

inline Bitboard AttacksOf(PieceType pt, Square s, Bitboard occ) {
  switch (pt) {
    case Knight: return PseudoAttacks[Knight][s];
    case Bishop: return BishopAttacks(s, occ);
    case Rook: return RookAttacks(s, occ);
    case Queen: return BishopAttacks(s, occ) | RookAttacks(s, occ);
    case King: return PseudoAttacks[King][s];
    default: return 0;
  }
}

inline bool AttackedBy(const Position& pos, Color them, Square s, Bitboard occ) {
  return (pos.AttackersTo(s, occ) & pos.colorBB[them]) != 0;
}

// Would one of `side`'s sliders see the king on `ksq` over `occ`?
inline bool SliderSees(const Position& pos, Color side, Square ksq, Bitboard occ) {
  const Bitboard own = pos.colorBB[side];
  return (BishopAttacks(ksq, occ) & (pos.TypeBB(Bishop) | pos.TypeBB(Queen)) & own) ||
         (RookAttacks(ksq, occ) & (pos.TypeBB(Rook) | pos.TypeBB(Queen)) & own);
}

}  // namespace

void ComputeCheckInfo(const Position& pos, CheckInfo& ci) {
  const Color us = pos.sideToMove, them = us ^ 1;
  const Square ksq = pos.kingSquare[them];
  ci.discoverers = DiscoveredCheckCandidates(pos, us);
  ci.pinned = PinnedPieces(pos, us);
  ci.kingSquare = ksq;
  ci.checkSquares[Pawn - 1] = PawnAttacks[them][ksq];
  ci.checkSquares[Knight - 1] = PseudoAttacks[Knight][ksq];
  ci.checkSquares[Bishop - 1] = BishopAttacks(ksq, pos.occupied);
  ci.checkSquares[Rook - 1] = RookAttacks(ksq, pos.occupied);
  ci.checkSquares[Queen - 1] = ci.checkSquares[Bishop - 1] | ci.checkSquares[Rook - 1];
  ci.checkSquares[King - 1] = 0;
}

bool IsLegal(const Position& pos, Move m, Bitboard pinned) {
  const Color us = pos.sideToMove, them = us ^ 1;
  const Square from = FromOf(m), to = ToOf(m);
  const Square ksq = pos.kingSquare[us];

  // The evasion generator has already kept the king off the checking lines, so the king is
  // not lifted here.
  if (from == ksq) {
    // The castling rook is lifted: in Chess960 it may have screened the king's destination.
    if (IsCastling(m, King)) return !AttackedBy(pos, them, to, pos.occupied ^ SquareBB[CastlingRookFrom(pos, m)]);
    return !AttackedBy(pos, them, to, pos.occupied);
  }

  if (IsCapture(m) && pos.board[to] == 0) {
    const Bitboard occ =
        (pos.occupied ^ SquareBB[from] ^ SquareBB[to - PawnPush[us]]) | SquareBB[to];
    return !SliderSees(pos, them, ksq, occ);
  }

  if (pinned & SquareBB[from])
    return (Between[ksq][to] & SquareBB[from]) || (Between[ksq][from] & SquareBB[to]);
  return true;
}

uint64_t RepetitionKeyWithEnPassant(const Position& pos) {
  const Color us = pos.sideToMove, them = us ^ 1;
  const Square ep = pos.epSquare, captured = ep - PawnPush[us];
  const Square ksq = pos.kingSquare[us];
  // A checking knight or pawn is answered by this capture only when it is the pawn taken.
  const Bitboard pawnsAndKnights = pos.TypeBB(Pawn) | pos.TypeBB(Knight);
  if (pos.checkers & pawnsAndKnights & ~SquareBB[captured]) return pos.key ^ ZobristEnPassant[ep];
  for (Bitboard b = PawnAttacks[them][ep] & pos.TypeBB(Pawn) & pos.colorBB[us]; b; b &= b - 1) {
    const Square from = LowestBit(b);
    const Bitboard occ = (pos.occupied ^ SquareBB[from] ^ SquareBB[captured]) | SquareBB[ep];
    if (!SliderSees(pos, them, ksq, occ)) return pos.key;
  }
  return pos.key ^ ZobristEnPassant[ep];
}

bool IsLegalMove(const Position& pos, Move m) {
  MoveList list;
  const int n = GenerateLegal(pos, 0, list);
  for (int i = 0; i < n; ++i)
    if (list[i].move == m) return true;
  return false;
}

bool IsPseudoLegal(const Position& pos, Move m) {
  // Stored moves are 16-bit words; anything above is not a move of ours.
  if (m & ~0xFFFF) return false;
  const Color us = pos.sideToMove, them = us ^ 1;
  const Square from = FromOf(m), to = ToOf(m);
  const Piece piece = pos.board[from];
  const PieceType pt = TypeOf(piece);
  // The rare special moves are checked against the full legal list (a Chess960 king may
  // castle without moving).
  if (IsCastling(m, pt)) return IsLegalMove(pos, m);
  if (from == to) return false;

  if ((pt == Pawn && IsCapture(m) && to == pos.epSquare && pos.board[to] == 0) || IsPromotion(m))
    return IsLegalMove(pos, m);

  if (piece == 0 || ColorOf(piece) != us) return false;
  if (pos.colorBB[us] & SquareBB[to]) return false;
  // A move from a key collision may carry a flag that does not fit the board; making it
  // would capture an empty square or overwrite a piece.
  if (IsCapture(m) != (pos.board[to] != 0)) return false;

  if (pt == Pawn) {
    if (RelativeRank(us, to) == 7) return false;
    if (IsCapture(m)) {
      if (!(PawnAttacks[us][from] & SquareBB[to])) return false;
    } else {
      const Square one = from + PawnPush[us];
      const bool single = to == one && pos.board[to] == 0;
      const bool twice = to == one + PawnPush[us] && RelativeRank(us, from) == 1 &&
                         pos.board[one] == 0 && pos.board[to] == 0;
      if (!single && !twice) return false;
    }
  } else if (!(AttacksOf(pt, from, pos.occupied) & SquareBB[to])) {
    return false;
  }

  if (!pos.checkers) return true;
  if (pt == King) return !AttackedBy(pos, them, to, pos.occupied ^ SquareBB[from]);
  // Against two or more checkers only the king can move.
  if (MoreThanOne(pos.checkers)) return false;
  const Square checker = LowestBit(pos.checkers);
  return to == checker || (Between[pos.kingSquare[us]][checker] & SquareBB[to]);
}

bool GivesCheck(const Position& pos, Move m, const CheckInfo& ci) {
  const Color us = pos.sideToMove;
  const Square from = FromOf(m), to = ToOf(m);
  const PieceType pt = pos.TypeOn(from);
  const Square theirKing = ci.kingSquare;

  if (ci.checkSquares[pt - 1] & SquareBB[to]) return true;
  if (IsCastling(m, pt)) return CastlingGivesCheck(pos, m);

  if ((ci.discoverers & SquareBB[from]) && !(Between[from][theirKing] & SquareBB[to]) &&
      !(Between[to][theirKing] & SquareBB[from]))
    return true;

  if (IsPromotion(m))
    return AttacksOf(PromotionOf(m), to, pos.occupied ^ SquareBB[from]) & SquareBB[theirKing];

  if (IsCapture(m) && pos.board[to] == 0) {
    const Bitboard occ =
        (pos.occupied ^ SquareBB[from] ^ SquareBB[to - PawnPush[us]]) | SquareBB[to];
    return SliderSees(pos, us, theirKing, occ);
  }

  return false;
}

namespace {

// The exchange on the to square after the move's first capture, by least valuable attackers.
int Exchange(const Position& pos, Move m) {
  const Square from = FromOf(m), to = ToOf(m);
  const Color mover = pos.ColorOn(from);
  int gain[40];
  Bitboard occ = pos.occupied ^ SquareBB[from];
  gain[0] = SeeValue[pos.TypeOn(to)];
  if (IsCapture(m) && pos.board[to] == 0) {
    occ ^= SquareBB[to - PawnPush[mover]];
    gain[0] = SeeValue[Pawn];
  }

  const Bitboard diag = pos.TypeBB(Bishop) | pos.TypeBB(Queen);
  const Bitboard orth = pos.TypeBB(Rook) | pos.TypeBB(Queen);
  Bitboard attackers = pos.AttackersTo(to, occ) & occ;
  Color side = mover ^ 1;
  if (!(attackers & pos.colorBB[side])) return gain[0];

  int lastValue = SeeValue[pos.TypeOn(from)];
  int n = 0;
  for (;;) {
    ++n;
    gain[n] = lastValue - gain[n - 1];
    const Bitboard own = attackers & pos.colorBB[side];
    PieceType pt = Pawn;
    Bitboard b = 0;
    for (; pt <= Queen; ++pt)
      if ((b = own & pos.TypeBB(pt))) break;
    if (pt <= Queen) {
      occ ^= b & (0 - b);  // the lowest such attacker
      if (pt == Pawn || pt == Bishop || pt == Queen) attackers |= BishopAttacks(to, occ) & diag;
      if (pt == Rook || pt == Queen) attackers |= RookAttacks(to, occ) & orth;
      attackers &= occ;
    }
    side ^= 1;
    if (!(attackers & pos.colorBB[side])) break;
    // The king may not take while the other side still attacks: drop that capture.
    if (pt > Queen) {
      --n;
      break;
    }
    lastValue = SeeValue[pt];
  }

  while (n > 0) {
    if (-gain[n] < gain[n - 1]) gain[n - 1] = -gain[n];
    --n;
  }
  return gain[0];
}

}  // namespace

int SeeValueOf(const Position& pos, Move m) {
  if (IsCastling(m, pos.TypeOn(FromOf(m)))) return 0;
  return Exchange(pos, m);
}

int SeeSign(const Position& pos, Move m) {
  if (SeeValue[pos.TypeOn(ToOf(m))] >= SeeValue[pos.TypeOn(FromOf(m))]) return 10000;
  return Exchange(pos, m);
}
