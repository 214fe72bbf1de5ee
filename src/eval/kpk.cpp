#include "eval/kpk.h"

#include <initializer_list>

#include "board/attacks.h"
#include "core/bits.h"

KpkTable kpkTable;

namespace {

// The strong side is White here, its pawn on files a-d; everything else is mirrored first.
int PawnIndex(Square pawn) { return (RankOf(pawn) - 1) * 4 + FileOf(pawn); }

Bitboard KingMoves(Square s) { return PseudoAttacks[King][s]; }

// The pawn has just promoted on q and Black is to move: a win when some promotion leaves a
// piece Black cannot take and Black is not stalemated. A minor piece never wins against a
// bare king, so the queen and the rook are all there is to try (the rook wins where the
// queen would stalemate).
bool PromotionWins(Square wk, Square bk, Square q) {
  if ((KingMoves(bk) & SquareBB[q]) && !(KingMoves(wk) & SquareBB[q])) return false;
  const Bitboard occ = SquareBB[wk] | SquareBB[q];  // without the black king: lines run past it
  const Bitboard rook = RookAttacks(q, occ);
  for (Bitboard attacks : {rook | BishopAttacks(q, occ), rook}) {
    const Bitboard escapes = KingMoves(bk) & ~KingMoves(wk) & ~SquareBB[wk] & ~SquareBB[q] & ~attacks;
    if (escapes || (attacks & SquareBB[bk])) return true;
  }
  return false;
}

// Wins are the least fixed point of "White has a move into a lost Black position" and
// "every Black move leads to a won White position"; whatever is not proven won is drawn.
// A pawn square's positions depend only on themselves (king moves) and on pawn squares
// further up (pushes), so the squares are solved from rank 7 down.
void SolvePawnSquare(Square psq) {
  const int pi = PawnIndex(psq);
  Bitboard* winW = kpkTable.winStrongToMove[pi];
  Bitboard* winB = kpkTable.winWeakToMove[pi];
  const Bitboard pawn = SquareBB[psq];
  const Bitboard pawnAttacks = PawnAttacks[White][psq];

  // Black king squares where a pawn move wins, for each White king square.
  Bitboard pushWins[64];
  for (Square wk = 0; wk < 64; ++wk) {
    pushWins[wk] = 0;
    winW[wk] = winB[wk] = 0;
    if (wk == psq) continue;
    const Square to = psq + 8;
    if (to == wk) continue;
    if (RankOf(psq) == 6) {
      for (Square bk = 0; bk < 64; ++bk)
        if (bk != to && Distance[wk][bk] > 1 && PromotionWins(wk, bk, to)) pushWins[wk] |= SquareBB[bk];
    } else {
      pushWins[wk] = kpkTable.winWeakToMove[PawnIndex(to)][wk] & ~SquareBB[to];
      if (RankOf(psq) == 1 && to + 8 != wk)
        pushWins[wk] |= kpkTable.winWeakToMove[PawnIndex(to + 8)][wk] & ~SquareBB[to] & ~SquareBB[to + 8];
    }
  }

  for (bool changed = true; changed;) {
    changed = false;
    for (Square wk = 0; wk < 64; ++wk) {
      if (wk == psq) continue;
      // Black king squares of legal positions with White to move (Black not in check).
      const Bitboard valid = ~(KingMoves(wk) | SquareBB[wk] | pawn | pawnAttacks);
      Bitboard win = pushWins[wk];
      for (Bitboard m = KingMoves(wk) & ~pawn; m;) {
        const Square to = PopLowest(m);
        win |= winB[to] & ~(KingMoves(to) | SquareBB[to]);
      }
      win &= valid;
      if (win != winW[wk]) {
        winW[wk] = win;
        changed = true;
      }
    }
    for (Square wk = 0; wk < 64; ++wk) {
      if (wk == psq) continue;
      Bitboard lost = 0;
      for (Bitboard b = ~(KingMoves(wk) | SquareBB[wk] | pawn); b;) {
        const Square bk = PopLowest(b);
        const Bitboard moves = KingMoves(bk) & ~KingMoves(wk) & ~pawnAttacks;
        if (moves & pawn) continue;  // takes the undefended pawn: a draw
        if (!moves) {
          if (pawnAttacks & SquareBB[bk]) lost |= SquareBB[bk];  // mated; else stalemate
          continue;
        }
        if (!(moves & ~winW[wk])) lost |= SquareBB[bk];
      }
      if (lost != winB[wk]) {
        winB[wk] = lost;
        changed = true;
      }
    }
  }
}

}  // namespace

void InitKpk() {
  if (kpkTable.built) return;
  for (int rank = 6; rank >= 1; --rank)
    for (int file = 0; file < 4; ++file) SolvePawnSquare(rank * 8 + file);
  kpkTable.built = true;
}

bool KpkIsWin(Square strongKing, Square pawn, Square weakKing, bool strongToMove) {
  if (!kpkTable.built) InitKpk();
  if (FileOf(pawn) > 3) {
    strongKing ^= 7;
    pawn ^= 7;
    weakKing ^= 7;
  }
  const int pi = PawnIndex(pawn);
  const Bitboard set = strongToMove ? kpkTable.winStrongToMove[pi][strongKing] : kpkTable.winWeakToMove[pi][strongKing];
  return (set & SquareBB[weakKing]) != 0;
}
