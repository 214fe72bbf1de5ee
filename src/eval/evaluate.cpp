#include "eval/evaluate.h"

#include <algorithm>
#include <cstdlib>

#include "board/position.h"
#include "core/bits.h"
#include "eval/attackinfo.h"
#include "eval/common.h"
#include "eval/kingsafety.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/pieces.h"

PackedScore evalScore;

namespace {

constexpr int kTempo = 28;

inline void Add(const TermScores& t) { evalScore += t.side[White] - t.side[Black]; }

constexpr int Sign(int x) { return (x > 0) - (x < 0); }

// The scale factor when the material entry leaves it at normal.
int DefaultScale(Color strong) {
  const Color weak = strong ^ 1;
  const Bitboard bishops = TypeBB(Bishop);
  const Bitboard wb = PiecesOf(White, Bishop), bb = PiecesOf(Black, Bishop);
  if (wb && bb && !MoreThanOne(wb) && !MoreThanOne(bb) &&
      ((bishops & DarkSquares) && (bishops & LightSquares))) {
    if (pos.nonPawnMaterial[White] == 825 && pos.nonPawnMaterial[Black] == 825)
      return 18 + 4 * PopCount(currentPawns->passedPawns[strong]);
    return 22 + 3 * PopCount(pos.colorBB[strong]);
  }
  const Bitboard strongPawns = PiecesOf(strong, Pawn);
  if (pos.nonPawnMaterial[White] == 1276 && pos.nonPawnMaterial[Black] == 1276 &&
      PopCount(strongPawns) - PopCount(PiecesOf(weak, Pawn)) <= 1 &&
      // One wing only: a side without pawns has none on either wing and does not qualify
      // (rule 4 then gives the same 36).
      (!(strongPawns & KingSide) != !(strongPawns & QueenSide)) &&
      (PseudoAttacks[King][pos.kingSquare[weak]] & PiecesOf(weak, Pawn)))
    return 36;
  const Bitboard queens = TypeBB(Queen);
  if (queens && !MoreThanOne(queens)) {
    const Color noQueen = (queens & pos.colorBB[White]) ? Black : White;
    return 37 + 3 * PopCount(pos.colorBB[noQueen] & (TypeBB(Bishop) | TypeBB(Knight)));
  }
  return std::min(64, 36 + 7 * PopCount(strongPawns));
}

}  // namespace

bool LazyExit(int threshold) {
  const int mg = MgHalf(evalScore), eg = EgHalf(evalScore);
  return std::abs(mg + eg) / 2 > threshold + (pos.nonPawnMaterial[White] + pos.nonPawnMaterial[Black]) / 64;
}

int ScaleAndTaper(PackedScore score) {
  const int complexity =
      9 * PopCount(currentPawns->passedPawns[White] | currentPawns->passedPawns[Black]) - 80;
  int mg = MgHalf(score), eg = EgHalf(score);
  const int mgShift = Sign(mg) * std::max(std::min(complexity + 50, 0), -std::abs(mg));
  const int egShift = Sign(eg) * std::max(complexity, -std::abs(eg));
  mg += mgShift;
  eg += egShift;

  const Color strong = eg > 0 ? White : Black;
  int sf = EndgameScale(strong);
  if (sf == ScaleNormal) sf = DefaultScale(strong);
  const int phase = currentMaterial->phase;
  return (mg * phase + eg * (128 - phase) * sf / 64) / 128;
}

int Evaluate() {
  const MaterialEntry* me = ProbeMaterial();
  // Known endings answer at once, already from the side to move's view.
  if (me->specialEval) return me->specialEval();

  evalScore = PackScore(pos.psqMg + me->imbalance, pos.psqEg + me->imbalance);
  const PawnEntry* pe = ProbePawns();
  evalScore += pe->structureScore[White] - pe->structureScore[Black];

  if (!LazyExit(1300)) {
    InitAttackInfo();
    Add(EvaluateKnights());
    Add(EvaluateBishops());
    Add(EvaluateRooks());
    Add(EvaluateQueens());
    evalScore += attackInfo.mobility[White] - attackInfo.mobility[Black];
    const PackedScore whiteKing = EvaluateKing(White);
    const PackedScore blackKing = EvaluateKing(Black);
    evalScore += whiteKing - blackKing;
    Add(EvaluatePassedPawns());
    if (!LazyExit(1150)) {
      Add(EvaluateThreats());
      Add(EvaluateSpace());
    }
  }

  int v = ScaleAndTaper(evalScore);
  v = v / 16 * 16;
  v = pos.sideToMove == White ? v + kTempo : -v + kTempo;
  // Damped as the fifty-move count rises; past 100 plies the factor stays 0, so the value
  // never changes sign.
  return v * std::max(0, 100 - pos.rule50) / 100;
}
