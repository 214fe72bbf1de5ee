#include "board/movegen.h"

#include "board/attacks.h"
#include "board/castling.h"
#include "core/bits.h"

// The staged generators and GenerateLegal share one body per stage. The legal variant drops
// the moves the legality filter would drop at the place they would be written, so both write
// their moves in exactly the same order and GenerateLegal needs no scratch list. A sink
// decides what happens to the moves: written to a list, or only counted (perft's last ply).

namespace {

// Our own pieces that stand alone between a slider of `sliderSide` and the king on `ksq`.
inline Bitboard SliderBlockers(const Position& pos, Square ksq, Color sliderSide, Color ownSide) {
  const Bitboard diag = (pos.TypeBB(Bishop) | pos.TypeBB(Queen)) & pos.colorBB[sliderSide];
  const Bitboard orth = (pos.TypeBB(Rook) | pos.TypeBB(Queen)) & pos.colorBB[sliderSide];
  Bitboard snipers = (PseudoAttacks[Bishop][ksq] & diag) | (PseudoAttacks[Rook][ksq] & orth);
  Bitboard result = 0;
  while (snipers) {
    const Bitboard b = Between[ksq][PopLowest(snipers)] & pos.occupied;
    if (b && !MoreThanOne(b)) result |= b & pos.colorBB[ownSide];
  }
  return result;
}

// Is `s` attacked by side `them` over `occ`? Cheap tests first; sliders only when an empty
// board ray can reach.
inline bool AttackedBy(const Position& pos, Color them, Square s, Bitboard occ) {
  const Bitboard theirs = pos.colorBB[them];
  if (PawnAttacks[them ^ 1][s] & pos.TypeBB(Pawn) & theirs) return true;
  if (PseudoAttacks[Knight][s] & pos.TypeBB(Knight) & theirs) return true;
  if (PseudoAttacks[King][s] & SquareBB[pos.kingSquare[them]]) return true;
  const Bitboard diag = (pos.TypeBB(Bishop) | pos.TypeBB(Queen)) & theirs;
  if ((PseudoAttacks[Bishop][s] & diag) && (BishopAttacks(s, occ) & diag)) return true;
  const Bitboard orth = (pos.TypeBB(Rook) | pos.TypeBB(Queen)) & theirs;
  return (PseudoAttacks[Rook][s] & orth) && (RookAttacks(s, occ) & orth);
}

// What the legal variant needs to know; ignored by the pseudo-legal one.
struct LegalInfo {
  Bitboard pinned;
  Square ksq;
};

template <PieceType Pt>
inline Bitboard AttacksFrom(Square s, Bitboard occ) {
  if constexpr (Pt == Knight || Pt == King) return PseudoAttacks[Pt][s];
  else if constexpr (Pt == Bishop) return BishopAttacks(s, occ);
  else if constexpr (Pt == Rook) return RookAttacks(s, occ);
  else return BishopAttacks(s, occ) | RookAttacks(s, occ);
}

template <int D>
constexpr Bitboard Shift(Bitboard b) {
  if constexpr (D > 0) return b << D;
  else return b >> -D;
}

template <Color Us>
struct PawnGeometry {
  static constexpr int Up = Us == White ? 8 : -8;
  static constexpr int UpA = Us == White ? 7 : -9;  // forward and towards file a
  static constexpr int UpH = Us == White ? 9 : -7;  // forward and towards file h
  static constexpr Bitboard Rank7 = Us == White ? RankBB(6) : RankBB(1);   // before promotion
  static constexpr Bitboard Rank3 = Us == White ? RankBB(2) : RankBB(5);   // after a first step
  static constexpr Bitboard Rank6 = Us == White ? RankBB(5) : RankBB(2);   // en-passant squares
};

inline MoveEntry* Put(MoveEntry* out, Move m) {
  out->move = m;
  return out + 1;
}

// How the capture flag is set: never (quiets), always (captures onto enemy pieces), or from
// the board (evasions, whose target set mixes empty squares and the checker).
enum FlagMode { NoFlag, WithFlag, FlagFromBoard };

template <FlagMode Mode>
inline Move CaptureFlagFor(const int32_t* board, Square to) {
  if constexpr (Mode == NoFlag) return 0;
  else if constexpr (Mode == WithFlag) return CaptureFlag;
  else return board[to] ? CaptureFlag : 0;
}

struct ListSink {
  MoveEntry* out;
  const int32_t* board;  // the position's squares, for the evasions' capture flags

  void Add(Move m) { out = Put(out, m); }
  template <FlagMode Mode>
  void Piece(Square from, Bitboard to) {
    while (to) {
      const Square t = PopLowest(to);
      out = Put(out, from | (t << 6) | CaptureFlagFor<Mode>(board, t));
    }
  }
  // One move per square of `to`, each from to - D.
  template <int D>
  void Pawns(Bitboard to, Move flags) {
    while (to) {
      const Square t = PopLowest(to);
      out = Put(out, (t - D) | (t << 6) | flags);
    }
  }
  template <int D>
  void Promotions(Bitboard to, Move flags) {
    while (to) {
      const Square t = PopLowest(to);
      const Move m = (t - D) | (t << 6) | flags;
      out = Put(out, m | (Queen << 12));
      out = Put(out, m | (Knight << 12));
      out = Put(out, m | (Rook << 12));
      out = Put(out, m | (Bishop << 12));
    }
  }
  template <int D>
  void QueenPromotions(Bitboard to) {
    while (to) {
      const Square t = PopLowest(to);
      out = Put(out, (t - D) | (t << 6) | (Queen << 12));
    }
  }
  template <int D>
  void UnderPromotions(Bitboard to) {
    while (to) {
      const Square t = PopLowest(to);
      const Move m = (t - D) | (t << 6);
      out = Put(out, m | (Knight << 12));
      out = Put(out, m | (Rook << 12));
      out = Put(out, m | (Bishop << 12));
    }
  }
};

struct CountSink {
  int n = 0;

  void Add(Move) { ++n; }
  template <FlagMode>
  void Piece(Square, Bitboard to) { n += PopCount(to); }
  template <int D>
  void Pawns(Bitboard to, Move) { n += PopCount(to); }
  template <int D>
  void Promotions(Bitboard to, Move) { n += 4 * PopCount(to); }
  template <int D>
  void QueenPromotions(Bitboard to) { n += PopCount(to); }
  template <int D>
  void UnderPromotions(Bitboard to) { n += 3 * PopCount(to); }
};

// Pinned pawns among `pawns` that may not step in direction D: the step leaves the pin line.
// `pawns` must already be restricted to pawns whose step stays on the board.
template <int D>
inline Bitboard PinnedStuck(Bitboard pawns, const LegalInfo& li) {
  Bitboard b = pawns & li.pinned, stuck = 0;
  while (b) {
    const Square s = PopLowest(b);
    if (!(Line[li.ksq][s] & SquareBB[s + D])) stuck |= SquareBB[s];
  }
  return stuck;
}

// The pawns of `pawns` that may step in direction D (all of them in the pseudo-legal variant).
template <bool Legal, int D>
inline Bitboard Movable(Bitboard pawns, const LegalInfo& li) {
  if constexpr (Legal) {
    if (pawns & li.pinned) pawns &= ~PinnedStuck<D>(pawns, li);
  }
  return pawns;
}

// En passant in the legal variant: after the capture no enemy slider may see our king.
template <Color Us>
inline bool EnPassantSafe(const Position& pos, Square from, Square to) {
  constexpr Color Them = Us ^ 1;
  const Square ksq = pos.kingSquare[Us];
  const Bitboard occ =
      (pos.occupied ^ SquareBB[from] ^ SquareBB[to - PawnGeometry<Us>::Up]) | SquareBB[to];
  const Bitboard theirs = pos.colorBB[Them];
  return !(BishopAttacks(ksq, occ) & (pos.TypeBB(Bishop) | pos.TypeBB(Queen)) & theirs) &&
         !(RookAttacks(ksq, occ) & (pos.TypeBB(Rook) | pos.TypeBB(Queen)) & theirs);
}

// A made-up FEN may name an en-passant square that is occupied or on the wrong rank; only a
// real one takes part.
template <Color Us>
inline Bitboard EnPassantBB(const Position& pos) {
  return SquareBB[pos.epSquare] & PawnGeometry<Us>::Rank6 & ~pos.occupied;
}

// Non-promoting pawn captures in direction D onto `target` or the en-passant square.
template <Color Us, bool Legal, int D, class Sink>
inline void PawnCaptures(const Position& pos, Sink& sink, Bitboard pawns, Bitboard target, const LegalInfo& li) {
  constexpr Bitboard Edge = D == PawnGeometry<Us>::UpA ? NotFileA : NotFileH;
  const Bitboard reach = Shift<D>(Movable<Legal, D>(pawns & Edge, li));
  Bitboard to = reach & target;
  const Bitboard ep = reach & EnPassantBB<Us>(pos);
  if (ep && (!Legal || EnPassantSafe<Us>(pos, pos.epSquare - D, pos.epSquare))) to |= ep;
  sink.template Pawns<D>(to, CaptureFlag);
}

// The squares each of our pieces attacks, worked out once for the capture and the quiet
// stage: knights, bishops, rooks, queens in generation order, then the king. In the legal
// variant a pinned piece keeps to its pin line and the king to squares not attacked.
struct PieceTargets {
  int count;
  Square from[16];
  Bitboard attacks[16];
  Bitboard king;
};

template <bool Legal, PieceType Pt>
inline void CollectOf(const Position& pos, PieceTargets& pt, Color us, const LegalInfo& li) {
  Bitboard b = pos.PiecesOf(us, Pt);
  const Bitboard occ = pos.occupied;
  while (b) {
    const Square from = PopLowest(b);
    Bitboard a = AttacksFrom<Pt>(from, occ);
    if constexpr (Legal) {
      if (li.pinned & SquareBB[from]) a &= Line[li.ksq][from];
    }
    pt.from[pt.count] = from;
    pt.attacks[pt.count++] = a;
  }
}

// The castling right at index i: its path empty and no square the king crosses attacked. The
// legal variant also checks the destination, with the castling rook lifted (in Chess960 that
// rook may have screened it from an enemy rook or queen on the first rank).
template <Color Us, bool Legal>
inline bool CanCastle(const Position& pos, int i, Bitboard occ) {
  if (occ & pos.castlingEmpty[i]) return false;
  for (Bitboard b = pos.castlingKingPass[i]; b;)
    if (AttackedBy(pos, Us ^ 1, PopLowest(b), occ)) return false;
  if constexpr (Legal) {
    const Square kingTo = (Us == White ? 0 : 56) + (i & 1 ? 2 : 6);
    return !AttackedBy(pos, Us ^ 1, kingTo, occ ^ SquareBB[pos.castlingRookSquare[i]]);
  }
  return true;
}

template <bool Legal>
inline void CollectTargets(const Position& pos, PieceTargets& pt, Color us, const LegalInfo& li) {
  pt.count = 0;
  CollectOf<Legal, Knight>(pos, pt, us, li);
  CollectOf<Legal, Bishop>(pos, pt, us, li);
  CollectOf<Legal, Rook>(pos, pt, us, li);
  CollectOf<Legal, Queen>(pos, pt, us, li);
  Bitboard k = PseudoAttacks[King][pos.kingSquare[us]] & ~pos.colorBB[us];
  if constexpr (Legal) {
    Bitboard b = k;
    while (b) {
      const Square s = PopLowest(b);
      if (AttackedBy(pos, us ^ 1, s, pos.occupied)) k ^= SquareBB[s];
    }
  }
  pt.king = k;
}

template <Color Us, bool Legal, class Sink>
void CaptureStage(const Position& pos, Sink& sink, Bitboard target, const PieceTargets& pt, const LegalInfo& li) {
  using G = PawnGeometry<Us>;
  // Captures land on enemy pieces only, whatever else the caller's target set holds.
  target &= pos.colorBB[Us ^ 1];
  for (int i = 0; i < pt.count; ++i)
    sink.template Piece<WithFlag>(pt.from[i], pt.attacks[i] & target);
  sink.template Piece<WithFlag>(pos.kingSquare[Us], pt.king & target);

  const Bitboard pawns = pos.PiecesOf(Us, Pawn);
  const Bitboard others = pawns & ~G::Rank7;
  PawnCaptures<Us, Legal, G::UpA>(pos, sink, others, target, li);
  PawnCaptures<Us, Legal, G::UpH>(pos, sink, others, target, li);

  const Bitboard promoting = pawns & G::Rank7;
  if (promoting) {
    sink.template Promotions<G::UpA>(
        Shift<G::UpA>(Movable<Legal, G::UpA>(promoting & NotFileA, li)) & target, CaptureFlag);
    sink.template Promotions<G::UpH>(
        Shift<G::UpH>(Movable<Legal, G::UpH>(promoting & NotFileH, li)) & target, CaptureFlag);
    sink.template QueenPromotions<G::Up>(Shift<G::Up>(Movable<Legal, G::Up>(promoting, li)) &
                                         ~pos.occupied);
  }
}

template <Color Us, bool Legal, class Sink>
void QuietStage(const Position& pos, Sink& sink, Bitboard target, const PieceTargets& pt, const LegalInfo& li) {
  using G = PawnGeometry<Us>;
  constexpr int Base = Us == White ? 0 : 56;
  // Quiet moves, pushes above all, go to empty squares whatever the caller's set holds.
  const Bitboard occ = pos.occupied;
  target &= ~occ;
  for (int i = 0; i < pt.count; ++i)
    sink.template Piece<NoFlag>(pt.from[i], pt.attacks[i] & target);
  sink.template Piece<NoFlag>(pos.kingSquare[Us], pt.king & target);

  // King side first; the legal variant also keeps the king off an attacked destination.
  const int rights = pos.castling >> (2 * Us);
  for (int wing = 0; wing < 2; ++wing)
    if ((rights & (1 << wing)) && CanCastle<Us, Legal>(pos, CastlingIndex(Us, wing), occ))
      sink.Add(MakeCastlingMove(pos.kingSquare[Us], Base + (wing ? 2 : 6)));

  const Bitboard pawns = pos.PiecesOf(Us, Pawn);
  const Bitboard single = Shift<G::Up>(Movable<Legal, G::Up>(pawns & ~G::Rank7, li)) & target;
  sink.template Pawns<G::Up>(single, 0);
  sink.template Pawns<2 * G::Up>(Shift<G::Up>(single & G::Rank3) & target, 0);

  const Bitboard promoting = pawns & G::Rank7;
  if (promoting)
    sink.template UnderPromotions<G::Up>(Shift<G::Up>(Movable<Legal, G::Up>(promoting, li)) &
                                         target);
}

template <Color Us, bool Legal, class Sink>
void Evasions(const Position& pos, Sink& sink, const LegalInfo& li) {
  using G = PawnGeometry<Us>;
  const Square ksq = pos.kingSquare[Us];
  const Bitboard checkers = pos.checkers;
  const Bitboard occ = pos.occupied;
  const Bitboard empty = ~occ;

  // The king may take a checker but may not step back along a checking line. Each line is
  // taken without its own checker only: a checker standing on another checker's line (two
  // rooks on the king's rank, one on each side) stays excluded.
  Bitboard excluded = 0;
  Bitboard sliders = checkers & (pos.TypeBB(Bishop) | pos.TypeBB(Rook) | pos.TypeBB(Queen));
  while (sliders) {
    const Square c = PopLowest(sliders);
    excluded |= Line[ksq][c] & ~SquareBB[c];
  }
  Bitboard kingTo = PseudoAttacks[King][ksq] & ~pos.colorBB[Us] & ~excluded;
  if constexpr (Legal) {
    Bitboard b = kingTo;
    while (b) {
      const Square s = PopLowest(b);
      if (AttackedBy(pos, Us ^ 1, s, occ)) kingTo ^= SquareBB[s];
    }
  }
  sink.template Piece<FlagFromBoard>(ksq, kingTo);

  // Against two or more checkers only the king can move.
  if (MoreThanOne(checkers)) return;

  const Square checker = LowestBit(checkers);
  const Bitboard target = Between[ksq][checker] | SquareBB[checker];
  // A pinned piece can never answer a single check, so the legal variant leaves it out.
  const Bitboard movers = Legal ? pos.colorBB[Us] & ~li.pinned : pos.colorBB[Us];
  for (Bitboard b = pos.TypeBB(Knight) & movers; b;) {
    const Square from = PopLowest(b);
    sink.template Piece<FlagFromBoard>(from, PseudoAttacks[Knight][from] & target);
  }
  for (Bitboard b = pos.TypeBB(Bishop) & movers; b;) {
    const Square from = PopLowest(b);
    sink.template Piece<FlagFromBoard>(from, BishopAttacks(from, occ) & target);
  }
  for (Bitboard b = pos.TypeBB(Rook) & movers; b;) {
    const Square from = PopLowest(b);
    sink.template Piece<FlagFromBoard>(from, RookAttacks(from, occ) & target);
  }
  for (Bitboard b = pos.TypeBB(Queen) & movers; b;) {
    const Square from = PopLowest(b);
    sink.template Piece<FlagFromBoard>(
        from, (BishopAttacks(from, occ) | RookAttacks(from, occ)) & target);
  }

  const Bitboard pawns = pos.TypeBB(Pawn) & movers;
  const Bitboard others = pawns & ~G::Rank7;
  const Bitboard checkerBB = SquareBB[checker];
  // Pushes go to empty squares only: the target set holds the checker's square too.
  const Bitboard single = Shift<G::Up>(others) & empty;
  sink.template Pawns<G::Up>(single & target, 0);
  sink.template Pawns<2 * G::Up>(Shift<G::Up>(single & G::Rank3) & empty & target, 0);
  sink.template Pawns<G::UpA>(Shift<G::UpA>(others & NotFileA) & checkerBB, CaptureFlag);
  sink.template Pawns<G::UpH>(Shift<G::UpH>(others & NotFileH) & checkerBB, CaptureFlag);

  // The checker is the pawn that has just stepped twice: take it en passant, capturing pawns
  // in square order.
  if (EnPassantBB<Us>(pos) && pos.epSquare - G::Up == checker) {
    const Square to = pos.epSquare;
    for (Bitboard b = PawnAttacks[Us ^ 1][to] & others; b;) {
      const Square from = PopLowest(b);
      if (!Legal || EnPassantSafe<Us>(pos, from, to)) sink.Add(from | (to << 6) | CaptureFlag);
    }
  }

  const Bitboard promoting = pawns & G::Rank7;
  if (promoting) {
    sink.template Promotions<G::UpA>(Shift<G::UpA>(promoting & NotFileA) & checkerBB,
                                     CaptureFlag);
    sink.template Promotions<G::UpH>(Shift<G::UpH>(promoting & NotFileH) & checkerBB,
                                     CaptureFlag);
    sink.template Promotions<G::Up>(Shift<G::Up>(promoting) & empty & target, 0);
  }
}

template <Color Us, class Sink>
void Legal(const Position& pos, Sink& sink) {
  const LegalInfo li{PinnedPieces(pos, Us), pos.kingSquare[Us]};
  if (pos.checkers) {
    Evasions<Us, true>(pos, sink, li);
  } else {
    PieceTargets pt;
    CollectTargets<true>(pos, pt, Us, li);
    CaptureStage<Us, true>(pos, sink, pos.colorBB[Us ^ 1], pt, li);
    QuietStage<Us, true>(pos, sink, ~pos.occupied, pt, li);
  }
}

template <Color Us>
MoveEntry* PseudoCaptures(const Position& pos, MoveEntry* out, Bitboard target) {
  const LegalInfo li{0, 0};
  PieceTargets pt;
  CollectTargets<false>(pos, pt, Us, li);
  ListSink sink{out, pos.board};
  CaptureStage<Us, false>(pos, sink, target, pt, li);
  return sink.out;
}

template <Color Us>
MoveEntry* PseudoQuiets(const Position& pos, MoveEntry* out, Bitboard target) {
  const LegalInfo li{0, 0};
  PieceTargets pt;
  CollectTargets<false>(pos, pt, Us, li);
  ListSink sink{out, pos.board};
  QuietStage<Us, false>(pos, sink, target, pt, li);
  return sink.out;
}

template <Color Us>
MoveEntry* PseudoEvasions(const Position& pos, MoveEntry* out) {
  const LegalInfo li{0, 0};
  ListSink sink{out, pos.board};
  Evasions<Us, false>(pos, sink, li);
  return sink.out;
}

template <Color Us>
MoveEntry* QuietChecks(const Position& pos, MoveEntry* out, Bitboard target, const CheckInfo& ci) {
  using G = PawnGeometry<Us>;
  const Bitboard occ = pos.occupied;
  const Bitboard empty = ~occ;
  const Square theirKing = ci.kingSquare;
  const Bitboard candidates = ci.discoverers;

  // Discovered checks by pieces: any move of such a piece uncovers the line (or, for a piece
  // of the line's own kind, attacks along it); the king must leave the line.
  Bitboard b = candidates & ~pos.TypeBB(Pawn);
  while (b) {
    const Square from = PopLowest(b);
    Bitboard t;
    switch (pos.TypeOn(from)) {
      case Knight: t = PseudoAttacks[Knight][from]; break;
      case Bishop: t = BishopAttacks(from, occ); break;
      case Rook: t = RookAttacks(from, occ); break;
      case Queen: t = BishopAttacks(from, occ) | RookAttacks(from, occ); break;
      default: t = PseudoAttacks[King][from] & ~PseudoAttacks[Queen][theirKing]; break;
    }
    t &= empty;
    while (t) out = Put(out, from | (PopLowest(t) << 6));
  }

  // Direct checks.
  {
    Bitboard n = pos.PiecesOf(Us, Knight) & ~candidates;
    const Bitboard sq = target & ci.checkSquares[Knight - 1];
    while (n) {
      const Square from = PopLowest(n);
      Bitboard t = PseudoAttacks[Knight][from] & sq;
      while (t) out = Put(out, from | (PopLowest(t) << 6));
    }
  }
  {
    Bitboard s = pos.PiecesOf(Us, Bishop) & ~candidates;
    const Bitboard sq = target & ci.checkSquares[Bishop - 1];
    while (s) {
      const Square from = PopLowest(s);
      if (!(PseudoAttacks[Bishop][from] & sq)) continue;
      Bitboard t = BishopAttacks(from, occ) & sq;
      while (t) out = Put(out, from | (PopLowest(t) << 6));
    }
  }
  {
    Bitboard s = pos.PiecesOf(Us, Rook) & ~candidates;
    const Bitboard sq = target & ci.checkSquares[Rook - 1];
    while (s) {
      const Square from = PopLowest(s);
      if (!(PseudoAttacks[Rook][from] & sq)) continue;
      Bitboard t = RookAttacks(from, occ) & sq;
      while (t) out = Put(out, from | (PopLowest(t) << 6));
    }
  }
  {
    Bitboard s = pos.PiecesOf(Us, Queen);
    const Bitboard sq = target & ci.checkSquares[Queen - 1];
    while (s) {
      const Square from = PopLowest(s);
      if (!(PseudoAttacks[Queen][from] & sq)) continue;
      Bitboard t = (BishopAttacks(from, occ) | RookAttacks(from, occ)) & sq;
      while (t) out = Put(out, from | (PopLowest(t) << 6));
    }
  }

  // Castling that checks, with the rook or by uncovering a line.
  {
    constexpr int Base = Us == White ? 0 : 56;
    const int rights = pos.castling >> (2 * Us);
    for (int wing = 0; wing < 2; ++wing) {
      if (!(rights & (1 << wing)) || !CanCastle<Us, false>(pos, CastlingIndex(Us, wing), occ)) continue;
      const Move m = MakeCastlingMove(pos.kingSquare[Us], Base + (wing ? 2 : 6));
      if (CastlingGivesCheck(pos, m)) out = Put(out, m);
    }
  }

  // Pawn pushes, in four groups: single pushes onto a square that attacks their king, then
  // single pushes of candidates leaving the line (off the king's file, since a push along it
  // keeps the line shut), then the same two kinds of double push. Every square pushed onto
  // or over must be empty. A push can never be in both groups of its kind: the from-square
  // of a direct check is a knight's step from their king, so it lies on no line through it.
  const Bitboard pawns = pos.PiecesOf(Us, Pawn) & ~G::Rank7;
  const Bitboard discoverers = pawns & candidates & ~FileBB(FileOf(theirKing));
  const Bitboard pawnChecks = ci.checkSquares[Pawn - 1];
  const Bitboard single = Shift<G::Up>(pawns) & empty;
  const Bitboard singleDisc = Shift<G::Up>(discoverers) & empty;
  ListSink sink{out, pos.board};
  sink.Pawns<G::Up>(single & pawnChecks, 0);
  sink.Pawns<G::Up>(singleDisc, 0);
  const Bitboard twice = Shift<G::Up>(single & G::Rank3) & empty;
  const Bitboard twiceDisc = Shift<G::Up>(singleDisc & G::Rank3) & empty;
  sink.Pawns<2 * G::Up>(twice & target & pawnChecks, 0);
  sink.Pawns<2 * G::Up>(twiceDisc, 0);
  return sink.out;
}

}  // namespace

Bitboard PinnedPieces(const Position& pos, Color us) {
  return SliderBlockers(pos, pos.kingSquare[us], us ^ 1, us);
}

Bitboard DiscoveredCheckCandidates(const Position& pos, Color us) {
  return SliderBlockers(pos, pos.kingSquare[us ^ 1], us, us);
}

int GenerateLegal(const Position& pos, int start, MoveEntry* list) {
  ListSink sink{list + start, pos.board};
  if (pos.sideToMove == White)
    Legal<White>(pos, sink);
  else
    Legal<Black>(pos, sink);
  return static_cast<int>(sink.out - (list + start));
}

int CountLegalMoves(const Position& pos) {
  CountSink sink;
  if (pos.sideToMove == White)
    Legal<White>(pos, sink);
  else
    Legal<Black>(pos, sink);
  return sink.n;
}

int GenerateCaptures(const Position& pos, int start, Bitboard target, MoveEntry* list) {
  MoveEntry* const first = list + start;
  MoveEntry* out = pos.sideToMove == White ? PseudoCaptures<White>(pos, first, target)
                                           : PseudoCaptures<Black>(pos, first, target);
  return static_cast<int>(out - first);
}

int GenerateQuiets(const Position& pos, int start, Bitboard target, MoveEntry* list) {
  MoveEntry* const first = list + start;
  MoveEntry* out = pos.sideToMove == White ? PseudoQuiets<White>(pos, first, target)
                                           : PseudoQuiets<Black>(pos, first, target);
  return static_cast<int>(out - first);
}

int GenerateEvasions(const Position& pos, int start, MoveEntry* list) {
  MoveEntry* const first = list + start;
  MoveEntry* out = pos.sideToMove == White ? PseudoEvasions<White>(pos, first)
                                           : PseudoEvasions<Black>(pos, first);
  return static_cast<int>(out - first);
}

int GenerateQuietChecks(const Position& pos, int start, Bitboard target, const CheckInfo& ci, MoveEntry* list) {
  MoveEntry* const first = list + start;
  MoveEntry* out = pos.sideToMove == White ? QuietChecks<White>(pos, first, target, ci)
                                           : QuietChecks<Black>(pos, first, target, ci);
  return static_cast<int>(out - first);
}
