#include "eval/endgames.h"

#include <algorithm>

#include "board/position.h"
#include "core/bits.h"
#include "eval/common.h"
#include "eval/evalstate.h"
#include "eval/kpk.h"
#include "eval/material.h"

int PushToEdge(Square s) {
  const int f = std::min(FileOf(s), 7 - FileOf(s));
  const int r = std::min(RankOf(s), 7 - RankOf(s));
  return 90 - 7 * f * f / 2 - 7 * r * r / 2;
}
int PushClose(Square a, Square b) { return 140 - 20 * Distance[a][b]; }
int PushAway(Square a, Square b) { return 20 * Distance[a][b] - 20; }

// Two parts: how far the king is from the long diagonal of the other colour (the ridge
// between the two good corners, 0..7, counted double) and how central it stands (0..6).
// So the measure rises from the centre to every edge and along each edge toward a good
// corner, which is the way the mating technique herds the king.
int KbnkCornerMeasure(Square sq) {
  const int f = FileOf(sq), r = RankOf(sq);
  const int ridge = f + r - 7 < 0 ? 7 - f - r : f + r - 7;
  const int centre = std::min(f, 7 - f) + std::min(r, 7 - r);
  return 2 * ridge - centre + 6;
}

namespace {

template <Color strong>
int FromSideToMove(const Position& pos, int r) {
  return pos.sideToMove == strong ? r : -r;
}

Square OnlySquare(const Position& pos, Color c, PieceType t) { return LowestBit(pos.PiecesOf(c, t)); }

}  // namespace

template <Color strong>
int EvaluateKXK(const Position& pos, EvalState&) {
  constexpr Color weak = Opponent(strong);
  const Square sk = pos.kingSquare[strong], wk = pos.kingSquare[weak];
  int r = pos.nonPawnMaterial[strong] + 206 * PopCount(pos.PiecesOf(strong, Pawn)) + PushToEdge(wk) + PushClose(sk, wk);
  const Bitboard bishops = pos.PiecesOf(strong, Bishop);
  if (pos.PiecesOf(strong, Queen) || pos.PiecesOf(strong, Rook) || (bishops && pos.PiecesOf(strong, Knight)) ||
      ((bishops & DarkSquares) && (bishops & LightSquares)))
    r = std::min(r + 10000, 31743);
  return FromSideToMove<strong>(pos, r);
}

template <Color strong>
int EvaluateKBNK(const Position& pos, EvalState&) {
  constexpr Color weak = Opponent(strong);
  const Square sk = pos.kingSquare[strong], wk = pos.kingSquare[weak];
  const bool darkBishop = (pos.PiecesOf(strong, Bishop) & DarkSquares) != 0;
  const Square sq = darkBishop ? wk : wk ^ 7;
  return FromSideToMove<strong>(pos, 13520 + PushClose(sk, wk) + 420 * KbnkCornerMeasure(sq));
}

template <Color strong>
int EvaluateKNNK(const Position&, EvalState&) {
  return 0;
}

template <Color strong>
int EvaluateKPK(const Position& pos, EvalState&) {
  constexpr Color weak = Opponent(strong);
  // Seen from the strong side: Black's squares are flipped so that its pawn moves up.
  constexpr int flip = strong == White ? 0 : 56;
  const Square pawn = OnlySquare(pos, strong, Pawn);
  if (!KpkIsWin(pos.kingSquare[strong] ^ flip, pawn ^ flip, pos.kingSquare[weak] ^ flip, pos.sideToMove == strong))
    return 0;
  return FromSideToMove<strong>(pos, 10206 + RelativeRank(strong, pawn));
}

template <Color strong>
int EvaluateKRKP(const Position& pos, EvalState&) {
  constexpr Color weak = Opponent(strong);
  const Square sk = pos.kingSquare[strong], wk = pos.kingSquare[weak];
  const Square rq = OnlySquare(pos, strong, Rook), p = OnlySquare(pos, weak, Pawn);
  const Square queening = FileOf(p) + (weak == White ? 56 : 0);
  const Square front = p + PawnPush[weak];
  const int weakToMove = pos.sideToMove == weak ? 1 : 0;
  int r;
  if (PawnMasks.forwardFile[strong][sk] & SquareBB[p])
    r = 1380 - Distance[sk][p];
  else if (Distance[wk][p] >= 3 + weakToMove && Distance[wk][rq] >= 3)
    r = 1380 - Distance[sk][p];
  else if (RelativeRank(strong, wk) <= 2 && Distance[wk][p] == 1 && RelativeRank(strong, sk) >= 3 &&
           Distance[sk][p] > 2 + weakToMove)
    r = 80 - 8 * Distance[sk][p];
  else
    r = 200 - 8 * (Distance[sk][front] - Distance[wk][front] - Distance[p][queening]);
  return FromSideToMove<strong>(pos, r);
}

template <Color strong>
int EvaluateKRKB(const Position& pos, EvalState&) {
  return FromSideToMove<strong>(pos, PushToEdge(pos.kingSquare[Opponent(strong)]));
}

template <Color strong>
int EvaluateKRKN(const Position& pos, EvalState&) {
  const Square wk = pos.kingSquare[Opponent(strong)];
  return FromSideToMove<strong>(pos, PushToEdge(wk) + PushAway(wk, OnlySquare(pos, Opponent(strong), Knight)));
}

template <Color strong>
int EvaluateKQKP(const Position& pos, EvalState&) {
  constexpr Color weak = Opponent(strong);
  const Square sk = pos.kingSquare[strong], wk = pos.kingSquare[weak];
  const Square p = OnlySquare(pos, weak, Pawn);
  int r = PushClose(sk, wk);
  // A rook or bishop pawn on its seventh with its king beside it draws against the queen.
  const Bitboard drawingFiles = FileBB(0) | FileBB(2) | FileBB(5) | FileBB(7);
  if (!(RelativeRank(weak, p) == 6 && Distance[wk][p] == 1 && (drawingFiles & SquareBB[p]))) r += 2476;
  return FromSideToMove<strong>(pos, r);
}

template <Color strong>
int EvaluateKQKR(const Position& pos, EvalState&) {
  const Square sk = pos.kingSquare[strong], wk = pos.kingSquare[Opponent(strong)];
  return FromSideToMove<strong>(pos, 1302 + PushToEdge(wk) + PushClose(sk, wk));
}

template <Color strong>
int EvaluateKNNKP(const Position& pos, EvalState&) {
  constexpr Color weak = Opponent(strong);
  const Square wk = pos.kingSquare[weak];
  return FromSideToMove<strong>(pos, 206 + 2 * PushToEdge(wk) - 10 * RelativeRank(weak, OnlySquare(pos, weak, Pawn)));
}

template <Color c>
int ScalePawnsVsKing(const Position& pos, EvalState&) {
  const Bitboard pawns = pos.PiecesOf(c, Pawn);
  if (pawns & ~(FileABB | FileHBB)) return ScaleNone;
  // Rook pawns only: drawn when the defending king stands in front of every one of them,
  // on its file or the next and strictly nearer to their promotion square.
  const Square k = pos.kingSquare[Opponent(c)];
  const Bitboard path = (FileBB(FileOf(k)) | PawnMasks.adjacentFiles[FileOf(k)]) &
                        PawnMasks.forwardRanks[Opponent(c)][RankOf(k)];
  return (pawns & ~path) ? ScaleNone : ScaleDraw;
}

#define TUVRIK_BOTH_COLOURS(f) \
  template int f<White>(const Position& pos, EvalState& ev);     \
  template int f<Black>(const Position& pos, EvalState& ev);
TUVRIK_BOTH_COLOURS(EvaluateKXK)
TUVRIK_BOTH_COLOURS(EvaluateKBNK)
TUVRIK_BOTH_COLOURS(EvaluateKNNK)
TUVRIK_BOTH_COLOURS(EvaluateKPK)
TUVRIK_BOTH_COLOURS(EvaluateKRKP)
TUVRIK_BOTH_COLOURS(EvaluateKRKB)
TUVRIK_BOTH_COLOURS(EvaluateKRKN)
TUVRIK_BOTH_COLOURS(EvaluateKQKP)
TUVRIK_BOTH_COLOURS(EvaluateKQKR)
TUVRIK_BOTH_COLOURS(EvaluateKNNKP)
TUVRIK_BOTH_COLOURS(ScalePawnsVsKing)
#undef TUVRIK_BOTH_COLOURS
