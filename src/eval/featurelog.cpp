/*
 * Keeps the moves' record for the network's first layer and owns the memory of its accumulators. A
 * make pushes a step while the board still shows the position before the move, LogMoveDone then
 * stores the new key in that same step, and an unmake just moves log.top back, so makes and
 * unmakes must pair up.
 */
#include "eval/featurelog.h"

#include <cstdlib>
#include <new>

#include "board/attacks.h"
#include "board/castling.h"
#include "board/position.h"

namespace {

// The next step; past the end the log starts again at 0, where its parent no longer matches
// the position stored below it, so the evaluation refreshes.
inline FeatureStep& PushStep(FeatureLog& log, const Position& pos) {
  log.top = log.top + 1 < FeatureLogSteps ? log.top + 1 : 0;
  FeatureStep& s = log.steps[log.top];
  s.parentKey = pos.key;
  s.key = 0;
  s.computed[0] = s.computed[1] = false;
  // The slot may still hold an earlier line's step, and Add and Remove append at these counts into
  // arrays of two.
  s.added = s.removed = 0;
  return s;
}

inline void Remove(FeatureStep& s, Piece p, Square sq) {
  s.remove[s.removed++] = {static_cast<uint8_t>(p), static_cast<uint8_t>(sq)};
}
inline void Add(FeatureStep& s, Piece p, Square sq) {
  s.add[s.added++] = {static_cast<uint8_t>(p), static_cast<uint8_t>(sq)};
}

}  // namespace

void LogMoveFeatures(FeatureLog& log, const Position& pos, Move m) {
  FeatureStep& s = PushStep(log, pos);
  const Color us = pos.sideToMove;
  const Square from = FromOf(m), to = ToOf(m);
  const Piece piece = pos.board[from];
  if (IsCastling(m, TypeOf(piece))) {
    const Piece rook = MakePiece(us, Rook);
    Remove(s, piece, from);
    Remove(s, rook, CastlingRookFrom(pos, m));
    Add(s, piece, to);
    Add(s, rook, CastlingRookTo(m));
    return;
  }
  // The mover and at most one captured piece come off, which fills no more than the two remove
  // slots.
  Remove(s, piece, from);
  if (pos.board[to])
    Remove(s, pos.board[to], to);
  else if (IsCapture(m))
    Remove(s, MakePiece(us ^ 1, Pawn), to - PawnPush[us]);  // en passant
  Add(s, IsPromotion(m) ? MakePiece(us, PromotionOf(m)) : piece, to);
}

// A step without changes, so that the matching undo has one to drop.
void LogNullMoveFeatures(FeatureLog& log, const Position& pos) { PushStep(log, pos); }

void LogUndoFeatures(FeatureLog& log) {
  if (log.top > 0)
    --log.top;
  else
    log.steps[0].computed[0] = log.steps[0].computed[1] = false;  // the step below was overwritten
}

bool EnsureFeatureLog(FeatureLog*& log, int hidden) {
  if (log && log->hidden == hidden) return true;
  ReleaseFeatureLog(log);
  log = new (std::nothrow) FeatureLog;
  if (!log) return false;
  const size_t bytes = sizeof(int16_t) * FeatureLogSteps * 2 * static_cast<size_t>(hidden);
  // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding up to 64.
  log->accumulators = static_cast<int16_t*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64));
  if (!log->accumulators) {
    delete log;
    log = nullptr;
    return false;
  }
  log->hidden = hidden;
  log->top = 0;
  // The fresh memory is uninitialised, so no step may claim an accumulator yet.
  for (FeatureStep& s : log->steps) s.computed[0] = s.computed[1] = false;
  return true;
}

void ReleaseFeatureLog(FeatureLog*& log) {
  if (!log) return;
  std::free(log->accumulators);
  delete log;
  log = nullptr;
}
