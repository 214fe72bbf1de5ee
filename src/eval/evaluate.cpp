#include "eval/evaluate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "board/legacy_position.h"
#include "board/position.h"
#include "core/bits.h"
#include "eval/attackinfo.h"
#include "eval/common.h"
#include "eval/kingsafety.h"
#include "eval/material.h"
#include "eval/nnue.h"
#include "eval/pawns.h"
#include "eval/pieces.h"

thread_local constinit PackedScore evalScore{};

namespace {

// The value depends on the fifty-move count as well as on the position, so both make the key.
struct EvalCacheEntry {
  uint64_t key;
  int32_t value;
};
constexpr int EvalCacheSize = 1 << 14;  // 256 KiB a thread: close to the core
EvalCacheEntry mainEvalCache[EvalCacheSize];
thread_local constinit EvalCacheEntry* evalCache = mainEvalCache;

inline uint64_t EvalCacheKey() {
  return pos.key ^ (static_cast<uint64_t>(pos.rule50) * 0x9E3779B97F4A7C15ULL);
}

constexpr int kTempo = 28;

constexpr int Sign(int x) { return (x > 0) - (x < 0); }

// The scale factor when the material entry leaves it at normal.
int DefaultScale(Color strong) {
  const Color weak = strong ^ 1;
  const Bitboard bishops = pos.TypeBB(Bishop);
  const Bitboard wb = pos.PiecesOf(White, Bishop), bb = pos.PiecesOf(Black, Bishop);
  if (wb && bb && !MoreThanOne(wb) && !MoreThanOne(bb) &&
      ((bishops & DarkSquares) && (bishops & LightSquares))) {
    if (pos.nonPawnMaterial[White] == 825 && pos.nonPawnMaterial[Black] == 825)
      return 18 + 4 * PopCount(currentPawns->passedPawns[strong]);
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
int LazyMargin() { return (pos.nonPawnMaterial[White] + pos.nonPawnMaterial[Black]) / 64; }

// As LazyExit, on the score being summed (its halves read as the packed form would), with the
// margin above added to the threshold.
bool LazyExitAt(Score score, int threshold) {
  const int mg = MgWrapped(score), eg = EgWrapped(score);
  return std::abs(mg + eg) / 2 > threshold;
}

}  // namespace

void InitEvaluation() { MapPawnTable(); }

void ClearEvalTables() {
  std::memset(static_cast<void*>(PawnTable), 0, sizeof(PawnEntry) * PawnTableSize);
  std::memset(static_cast<void*>(MaterialTable), 0, sizeof(MaterialEntry) * MaterialTableSize);
  std::memset(static_cast<void*>(evalCache), 0, sizeof(EvalCacheEntry) * EvalCacheSize);
}

bool AllocateThreadEvalCache() {
  if (evalCache != mainEvalCache) return true;
  EvalCacheEntry* table = new (std::nothrow) EvalCacheEntry[EvalCacheSize]();
  if (!table) return false;
  evalCache = table;
  return true;
}

void ReleaseThreadEvalCache() {
  if (evalCache == mainEvalCache) return;
  delete[] evalCache;
  evalCache = mainEvalCache;
}

int CachedEvaluate() {
  const uint64_t key = EvalCacheKey();
  EvalCacheEntry& e = evalCache[key & (EvalCacheSize - 1)];
  if (e.key == key) return e.value;
  const int v = Evaluate();
  e.key = key;
  e.value = v;
  return v;
}

bool LazyExit(int threshold) { return LazyExitAt(Widen(evalScore), threshold + LazyMargin()); }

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
  // Both table entries are wanted at once: start the two loads together.
  __builtin_prefetch(&PawnTable[pos.pawnKey & (PawnTableSize - 1)]);
  const MaterialEntry* me = ProbeMaterial();
  // Known endings answer at once, already from the side to move's view.
  if (me->specialEval) return me->specialEval();
  if (NetworkEnabled) return NetworkEvaluate() * std::max(0, 100 - pos.rule50) / 100;

  const PawnEntry* pe = ProbePawns();
  Score score = S(pos.psqMg + me->imbalance, pos.psqEg + me->imbalance) + Widen(pe->structureScore[White]) -
                Widen(pe->structureScore[Black]);

  const int margin = LazyMargin();
  if (!LazyExitAt(score, 1300 + margin)) {
    InitAttackInfo();
    // Each side's piece loops read only that side's attack maps, so White's may all run first.
    score += PieceScore<White>() - PieceScore<Black>();
    score += KingScore<White>() - KingScore<Black>();
    score += PassedPawnScore<White>() - PassedPawnScore<Black>();
    if (!LazyExitAt(score, 1150 + margin)) {
      score += ThreatScore<White>() - ThreatScore<Black>();
      if (SpaceCounts()) score += SpaceScore<White>() - SpaceScore<Black>();
    }
  }
  evalScore = Narrow(score);

  int v = ScaleAndTaper(evalScore);
  v = v / 16 * 16;
  v = pos.sideToMove == White ? v + kTempo : -v + kTempo;
  // Damped as the fifty-move count rises; past 100 plies the factor stays 0, so the value
  // never changes sign.
  return v * std::max(0, 100 - pos.rule50) / 100;
}
