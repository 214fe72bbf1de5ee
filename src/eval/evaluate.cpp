#include "eval/evaluate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "board/position.h"
#include "core/bits.h"
#include "eval/attackinfo.h"
#include "eval/common.h"
#include "eval/evalstate.h"
#include "eval/kingsafety.h"
#include "eval/material.h"
#include "eval/nnue.h"
#include "eval/pawns.h"
#include "eval/pieces.h"

namespace {

inline uint64_t EvalCacheKey(const Position& pos) {
  return pos.key ^ (static_cast<uint64_t>(pos.rule50) * 0x9E3779B97F4A7C15ULL);
}

constexpr int kTempo = 28;

constexpr int Sign(int x) { return (x > 0) - (x < 0); }

// The scale factor when the material entry leaves it at normal.
int DefaultScale(const Position& pos, EvalState& ev, Color strong) {
  const Color weak = strong ^ 1;
  const Bitboard bishops = pos.TypeBB(Bishop);
  const Bitboard wb = pos.PiecesOf(White, Bishop), bb = pos.PiecesOf(Black, Bishop);
  if (wb && bb && !MoreThanOne(wb) && !MoreThanOne(bb) &&
      ((bishops & DarkSquares) && (bishops & LightSquares))) {
    if (pos.nonPawnMaterial[White] == 825 && pos.nonPawnMaterial[Black] == 825)
      return 18 + 4 * PopCount(ev.currentPawns->passedPawns[strong]);
    return 22 + 3 * PopCount(pos.colorBB[strong]);
  }
  const Bitboard strongPawns = pos.PiecesOf(strong, Pawn);
  if (pos.nonPawnMaterial[White] == 1276 && pos.nonPawnMaterial[Black] == 1276 &&
      PopCount(strongPawns) - PopCount(pos.PiecesOf(weak, Pawn)) <= 1 &&
      // One wing only: a side without pawns has none on either wing and does not qualify
      // (rule 4 then gives the same 36).
      (!(strongPawns & KingSide) != !(strongPawns & QueenSide)) &&
      (PseudoAttacks[King][pos.kingSquare[weak]] & pos.PiecesOf(weak, Pawn)))
    return 36;
  const Bitboard queens = pos.TypeBB(Queen);
  if (queens && !MoreThanOne(queens)) {
    const Color noQueen = (queens & pos.colorBB[White]) ? Black : White;
    return 37 + 3 * PopCount(pos.colorBB[noQueen] & (pos.TypeBB(Bishop) | pos.TypeBB(Knight)));
  }
  return std::min(64, 36 + 7 * PopCount(strongPawns));
}

// The part of the lazy-exit threshold that grows with the material on the board.
int LazyMargin(const Position& pos) { return (pos.nonPawnMaterial[White] + pos.nonPawnMaterial[Black]) / 64; }

// As LazyExit, on the score being summed (its halves read as the packed form would), with the
// margin above added to the threshold.
bool LazyExitAt(Score score, int threshold) {
  const int mg = MgWrapped(score), eg = EgWrapped(score);
  return std::abs(mg + eg) / 2 > threshold;
}

}  // namespace

int CachedEvaluate(const Position& pos, EvalState& ev) {
  const uint64_t key = EvalCacheKey(pos);
  EvalCacheEntry& e = ev.evalCache[key & (EvalCacheSize - 1)];
  if (e.key == key) return e.value;
  const int v = Evaluate(pos, ev);
  e.key = key;
  e.value = v;
  return v;
}

bool LazyExit(const Position& pos, const EvalState& ev, int threshold) {
  return LazyExitAt(Widen(ev.evalScore), threshold + LazyMargin(pos));
}

int ScaleAndTaper(const Position& pos, EvalState& ev, PackedScore score) {
  const int complexity =
      9 * PopCount(ev.currentPawns->passedPawns[White] | ev.currentPawns->passedPawns[Black]) - 80;
  int mg = MgHalf(score), eg = EgHalf(score);
  const int mgShift = Sign(mg) * std::max(std::min(complexity + 50, 0), -std::abs(mg));
  const int egShift = Sign(eg) * std::max(complexity, -std::abs(eg));
  mg += mgShift;
  eg += egShift;

  const Color strong = eg > 0 ? White : Black;
  int sf = EndgameScale(pos, ev, strong);
  if (sf == ScaleNormal) sf = DefaultScale(pos, ev, strong);
  const int phase = ev.currentMaterial->phase;
  return (mg * phase + eg * (128 - phase) * sf / 64) / 128;
}

int Evaluate(const Position& pos, EvalState& ev) {
  // Both table entries are wanted at once: start the two loads together.
  __builtin_prefetch(&ev.pawnTable[pos.pawnKey & (PawnTableSize - 1)]);
  const MaterialEntry* me = ProbeMaterial(pos, ev);
  // Known endings answer at once, already from the side to move's view.
  if (me->specialEval) return me->specialEval(pos, ev);
  if (ev.useNetwork) return NetworkEvaluate(pos, ev) * std::max(0, 100 - pos.rule50) / 100;

  const PawnEntry* pe = ProbePawns(pos, ev);
  Score score = S(pos.psqMg + me->imbalance, pos.psqEg + me->imbalance) + Widen(pe->structureScore[White]) -
                Widen(pe->structureScore[Black]);

  const int margin = LazyMargin(pos);
  if (!LazyExitAt(score, 1300 + margin)) {
    InitAttackInfo(pos, ev);
    // Each side's piece loops read only that side's attack maps, so White's may all run first.
    score += PieceScore<White>(pos, ev) - PieceScore<Black>(pos, ev);
    score += KingScore<White>(pos, ev) - KingScore<Black>(pos, ev);
    score += PassedPawnScore<White>(pos, ev) - PassedPawnScore<Black>(pos, ev);
    if (!LazyExitAt(score, 1150 + margin)) {
      score += ThreatScore<White>(pos, ev) - ThreatScore<Black>(pos, ev);
      if (SpaceCounts(pos)) score += SpaceScore<White>(pos, ev) - SpaceScore<Black>(pos, ev);
    }
  }
  ev.evalScore = Narrow(score);

  int v = ScaleAndTaper(pos, ev, ev.evalScore);
  v = v / 16 * 16;
  v = pos.sideToMove == White ? v + kTempo : -v + kTempo;
  // Damped as the fifty-move count rises; past 100 plies the factor stays 0, so the value
  // never changes sign.
  return v * std::max(0, 100 - pos.rule50) / 100;
}
