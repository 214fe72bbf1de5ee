/*
 * Plays and takes back moves by updating a position in place instead of rebuilding it. SaveState
 * must fill the UndoInfo first, since MakeMove compares against its castling rights and adds the
 * move's flags. UnmakeMove puts the pieces back by hand and copies the rest from that record, so
 * unmakes run in the reverse order of the makes. KeyAfter repeats MakeMove's key arithmetic
 * without writing to the position, so a change to one must be matched in the other.
 */
#include "board/makemove.h"

#include "board/castling.h"
#include "board/zobrist.h"
#include "core/bits.h"
#include "board/psqt.h"

namespace {

// The table is indexed by coloured piece, so both sides feed the same running sums.
inline void AddPsq(Position& pos, Piece p, Square s) {
  const PackedScore v = PieceSquareTable[p][s];
  pos.psqMg += MgHalf(v);
  pos.psqEg += EgHalf(v);
}
inline void SubPsq(Position& pos, Piece p, Square s) {
  const PackedScore v = PieceSquareTable[p][s];
  pos.psqMg -= MgHalf(v);
  pos.psqEg -= EgHalf(v);
}

}  // namespace

// Copies what UnmakeMove does not work out from the move. The capture, castle and enPassant flags
// are left for MakeMove to fill.
void SaveState(const Position& pos, UndoInfo& u) {
  u.epSquare = pos.epSquare;
  u.castling = pos.castling;
  u.rule50 = pos.rule50;
  u.checkers = pos.checkers;
  u.captured = pos.captured;
  u.key = pos.key;
  u.pawnKey = pos.pawnKey;
  u.materialKey = pos.materialKey;
  u.nonPawnMaterial[0] = pos.nonPawnMaterial[0];
  u.nonPawnMaterial[1] = pos.nonPawnMaterial[1];
  u.psqMg = pos.psqMg;
  u.psqEg = pos.psqEg;
  u.pliesFromNull = pos.pliesFromNull;
}

// Needs a SaveState of this same position in `u` and a correct `givesCheck`, because the checkers
// are looked up only when it is set. A captured piece comes off first, so that toggling the
// mover's squares afterwards sets the destination bit rather than clearing it.
void MakeMove(Position& pos, Move m, UndoInfo& u, bool givesCheck) {
  const Color us = pos.sideToMove, them = us ^ 1;
  const Square from = FromOf(m), to = ToOf(m);
  const Piece piece = pos.board[from];
  const PieceType type = TypeOf(piece);
  const Piece target = pos.board[to];
  const Bitboard fromTo = SquareBB[from] | SquareBB[to];

  u.capture = IsCapture(m);
  u.enPassant = u.capture && target == 0;
  u.castle = IsCastling(m, type);

  uint64_t key = pos.key ^ ZobristSide;
  pos.rule50++;

  Piece capturedPiece = target;
  if (u.capture) {
    pos.rule50 = 0;
    Square capSq = to;
    if (u.enPassant) {
      // The captured pawn stands behind the destination: White taking on d6 (43) removes the pawn
      // on d5 (35).
      capSq = to - PawnPush[us];
      capturedPiece = pos.board[capSq];
    }
    const PieceType capType = TypeOf(capturedPiece);
    if (capType == Pawn)
      pos.pawnKey ^= PieceKey(them, Pawn, capSq);
    else
      pos.nonPawnMaterial[them] -= NonPawnValue[capType];
    pos.board[capSq] = 0;
    pos.pieceBB[capType - 1] ^= SquareBB[capSq];
    pos.colorBB[them] ^= SquareBB[capSq];
    pos.occupied ^= SquareBB[capSq];
    // Counted after the removal, so the key swaps the old count's entry for the new one: losing
    // one of two rooks gives left = 1 and toggles entries 1 and 2.
    const int left = PopCount(pos.PiecesOf(them, capType));
    pos.materialKey ^= MaterialKey(them, capType, left) ^ MaterialKey(them, capType, left + 1);
    SubPsq(pos, capturedPiece, capSq);
    key ^= PieceKey(them, capType, capSq);
  }

  if (pos.epSquare != NoSquare) {
    key ^= ZobristEnPassant[pos.epSquare];
    pos.epSquare = NoSquare;
  }

  // Both squares count: a king or rook leaving home gives up its own rights, and a capture on a
  // rook's home square can cost the opponent one.
  pos.castling &= pos.castlingRightsKept[from] & pos.castlingRightsKept[to];
  if (pos.castling != u.castling) key ^= CastlingKey(pos, u.castling) ^ CastlingKey(pos, pos.castling);

  if (u.castle) {
    // Both are lifted before either is put down: in Chess960 the king may stay where it is,
    // or king and rook may swap squares.
    const Square rookFrom = CastlingRookFrom(pos, m), rookTo = CastlingRookTo(m);
    const Piece rook = MakePiece(us, Rook);
    capturedPiece = 0;  // the king's destination may hold its own rook
    // XOR, unlike `fromTo`, gives an empty set when the king stays put. If a king on f1 and a rook
    // on g1 swap, the two sets are equal and cancel, leaving occupancy unchanged.
    const Bitboard kingBB = SquareBB[from] ^ SquareBB[to];
    const Bitboard rookBB = SquareBB[rookFrom] ^ SquareBB[rookTo];
    pos.board[from] = pos.board[rookFrom] = 0;
    pos.board[to] = piece;
    pos.board[rookTo] = rook;
    pos.colorBB[us] ^= kingBB ^ rookBB;
    pos.occupied ^= kingBB ^ rookBB;
    pos.pieceBB[Rook - 1] ^= rookBB;
    pos.kingSquare[us] = to;
    SubPsq(pos, piece, from);
    AddPsq(pos, piece, to);
    SubPsq(pos, rook, rookFrom);
    AddPsq(pos, rook, rookTo);
    key ^= PieceKey(us, King, from) ^ PieceKey(us, King, to) ^ PieceKey(us, Rook, rookFrom) ^
           PieceKey(us, Rook, rookTo);
  } else {
    pos.board[from] = 0;
    pos.board[to] = piece;
    pos.colorBB[us] ^= fromTo;
    pos.occupied ^= fromTo;
    if (type == King)
      pos.kingSquare[us] = to;
    else
      pos.pieceBB[type - 1] ^= fromTo;
    SubPsq(pos, piece, from);
    AddPsq(pos, piece, to);
    key ^= PieceKey(us, type, from) ^ PieceKey(us, type, to);
  }

  if (type == Pawn) {
    pos.rule50 = 0;
    pos.pawnKey ^= PieceKey(us, Pawn, from) ^ PieceKey(us, Pawn, to);
    // For a pawn only a double step gives 16: e2 (12) to e4 (28) sets e3 (20). The square is
    // recorded whether or not an enemy pawn can capture there.
    if ((from ^ to) == 16) {
      pos.epSquare = from + PawnPush[us];
      key ^= ZobristEnPassant[pos.epSquare];
    } else if (IsPromotion(m)) {
      const PieceType promo = PromotionOf(m);
      const Piece newPiece = MakePiece(us, promo);
      pos.pieceBB[Pawn - 1] ^= SquareBB[to];
      pos.pieceBB[promo - 1] ^= SquareBB[to];
      pos.board[to] = newPiece;
      pos.pawnKey ^= PieceKey(us, Pawn, to);
      const int pawnsLeft = PopCount(pos.PiecesOf(us, Pawn));
      pos.materialKey ^= MaterialKey(us, Pawn, pawnsLeft) ^ MaterialKey(us, Pawn, pawnsLeft + 1);
      // Already includes the new piece, hence count - 1 for the old total.
      const int count = PopCount(pos.PiecesOf(us, promo));
      pos.materialKey ^= MaterialKey(us, promo, count) ^ MaterialKey(us, promo, count - 1);
      pos.nonPawnMaterial[us] += NonPawnValue[promo];
      SubPsq(pos, piece, to);  // zero on the last rank, kept for symmetry with the table
      AddPsq(pos, newPiece, to);
      key ^= PieceKey(us, Pawn, to) ^ PieceKey(us, promo, to);
    }
  }

  pos.key = key;
  pos.gamePly++;
  pos.sideToMove = them;
  // Kept in the position, not in `u`, whose `captured` holds the value from before this move.
  pos.captured = capturedPiece;
  pos.pliesFromNull++;
  pos.checkers = givesCheck ? pos.AttackersTo(pos.kingSquare[them], pos.occupied) & pos.colorBB[us] : 0;
}

void UnmakeMove(Position& pos, Move m, const UndoInfo& u) {
  // Flipped first so that `us` is again the side that made the move.
  pos.sideToMove ^= 1;
  const Color us = pos.sideToMove, them = us ^ 1;
  const Square from = FromOf(m), to = ToOf(m);
  Piece piece = pos.board[to];
  PieceType type = TypeOf(piece);
  const Bitboard fromTo = SquareBB[from] | SquareBB[to];

  if (u.castle) {
    const Square rookFrom = CastlingRookFrom(pos, m), rookTo = CastlingRookTo(m);
    const Bitboard kingBB = SquareBB[from] ^ SquareBB[to];
    const Bitboard rookBB = SquareBB[rookFrom] ^ SquareBB[rookTo];
    pos.board[to] = pos.board[rookTo] = 0;
    pos.board[from] = piece;
    pos.board[rookFrom] = MakePiece(us, Rook);
    pos.colorBB[us] ^= kingBB ^ rookBB;
    pos.occupied ^= kingBB ^ rookBB;
    pos.pieceBB[Rook - 1] ^= rookBB;
    pos.kingSquare[us] = from;
  } else {
    // The piece found on `to` is the promoted one; it turns back into a pawn before the common
    // code moves it.
    if (IsPromotion(m)) {
      pos.pieceBB[type - 1] ^= SquareBB[to];
      pos.pieceBB[Pawn - 1] ^= SquareBB[to];
      piece = MakePiece(us, Pawn);
      type = Pawn;
    }

    pos.board[to] = 0;
    pos.board[from] = piece;
    pos.colorBB[us] ^= fromTo;
    pos.occupied ^= fromTo;
    if (type == King)
      pos.kingSquare[us] = from;
    else
      pos.pieceBB[type - 1] ^= fromTo;
  }

  // Done after the mover has left, since an ordinary capture puts the piece back on the square
  // just emptied.
  if (u.capture) {
    const Square capSq = u.enPassant ? to - PawnPush[us] : to;
    // Must be read before `pos.captured` is overwritten below.
    const Piece cap = pos.captured;
    pos.board[capSq] = cap;
    pos.pieceBB[TypeOf(cap) - 1] |= SquareBB[capSq];
    pos.colorBB[them] |= SquareBB[capSq];
    pos.occupied |= SquareBB[capSq];
  }

  pos.epSquare = u.epSquare;
  pos.castling = u.castling;
  pos.rule50 = u.rule50;
  pos.checkers = u.checkers;
  pos.captured = u.captured;
  pos.key = u.key;
  pos.pawnKey = u.pawnKey;
  pos.materialKey = u.materialKey;
  pos.nonPawnMaterial[0] = u.nonPawnMaterial[0];
  pos.nonPawnMaterial[1] = u.nonPawnMaterial[1];
  pos.psqMg = u.psqMg;
  pos.psqEg = u.psqEg;
  pos.pliesFromNull = u.pliesFromNull;
  pos.gamePly--;
}

uint64_t KeyAfter(const Position& pos, Move m) {
  const Color us = pos.sideToMove, them = us ^ 1;
  const Square from = FromOf(m), to = ToOf(m);
  const PieceType pt = pos.TypeOn(from);
  uint64_t key = pos.key ^ ZobristSide ^ PieceKey(us, pt, from) ^ PieceKey(us, pt, to);
  if (pos.epSquare != NoSquare) key ^= ZobristEnPassant[pos.epSquare];
  const int rights = pos.castling & pos.castlingRightsKept[from] & pos.castlingRightsKept[to];
  if (rights != pos.castling) key ^= CastlingKey(pos, pos.castling) ^ CastlingKey(pos, rights);
  // A castling king's destination may hold its own rook: that is no capture.
  if (IsCastling(m, pt))
    return key ^ PieceKey(us, Rook, CastlingRookFrom(pos, m)) ^ PieceKey(us, Rook, CastlingRookTo(m));
  if (pos.board[to])
    key ^= PieceKey(them, pos.TypeOn(to), to);
  else if (IsCapture(m))
    key ^= PieceKey(them, Pawn, to - PawnPush[us]);  // en passant
  // The pawn was keyed onto `to` above, so a promotion cancels that term and adds the new piece.
  if (pt == Pawn) {
    if (to - from == 16 || from - to == 16)
      key ^= ZobristEnPassant[from + PawnPush[us]];
    else if (IsPromotion(m))
      key ^= PieceKey(us, Pawn, to) ^ PieceKey(us, PromotionOf(m), to);
  }
  return key;
}

// The caller saves the state first. The fields not written here, such as rule50, gamePly and
// checkers, keep their values, so UnmakeNullMove need not restore them.
void MakeNullMove(Position& pos) {
  if (pos.epSquare != NoSquare) {
    pos.key ^= ZobristEnPassant[pos.epSquare];
    pos.epSquare = NoSquare;
  }
  pos.key ^= ZobristSide;
  pos.pliesFromNull = 0;
  pos.sideToMove ^= 1;
}

void UnmakeNullMove(Position& pos, const UndoInfo& u) {
  pos.sideToMove ^= 1;
  pos.epSquare = u.epSquare;
  pos.key = u.key;
  pos.pliesFromNull = u.pliesFromNull;
}
