/*
 * Records piece changes per ply in a thread's FeatureLog and manages that log's memory. A move
 * pushes a step before the board changes, LogMoveDone later stores the new key in it, and an undo
 * steps back. EnsureFeatureLog must have succeeded before anything is logged, as the logging
 * functions use featureLog without a null test.
 */
#include "board/featurelog.h"

#include <cstdlib>
#include <new>

#include "board/attacks.h"
#include "board/castling.h"
#include "board/position.h"

thread_local constinit FeatureLog* featureLog = nullptr;

namespace {

// The next step; past the end the log starts again at 0, where its parent no longer matches
// the position stored below it, so the evaluation refreshes.
inline FeatureStep& PushStep() {
  FeatureLog& log = *featureLog;
  log.top = log.top + 1 < FeatureLogSteps ? log.top + 1 : 0;
  FeatureStep& s = log.steps[log.top];
  // Read from pos, so the push must come before the move alters pos.key.
  s.parentKey = pos.key;
  s.key = 0;
  s.computed[0] = s.computed[1] = false;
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

void LogMoveFeatures(Move m) {
  FeatureStep& s = PushStep();
  const Color us = pos.sideToMove;
  const Square from = FromOf(m), to = ToOf(m);
  const Piece piece = pos.board[from];
  // Handled first because the king's destination may hold its own rook, which would otherwise be
  // logged as captured.
  if (IsCastling(m, TypeOf(piece))) {
    const Piece rook = MakePiece(us, Rook);
    Remove(s, piece, from);
    Remove(s, rook, CastlingRookFrom(m));
    Add(s, piece, to);
    Add(s, rook, CastlingRookTo(m));
    return;
  }
  Remove(s, piece, from);
  if (pos.board[to])
    Remove(s, pos.board[to], to);
  else if (IsCapture(m))
    Remove(s, MakePiece(us ^ 1, Pawn), to - PawnPush[us]);  // en passant
  Add(s, IsPromotion(m) ? MakePiece(us, PromotionOf(m)) : piece, to);
}

void LogNullMoveFeatures() { PushStep(); }

void LogUndoFeatures() {
  FeatureLog& log = *featureLog;
  if (log.top > 0)
    --log.top;
  else
    log.steps[0].computed[0] = log.steps[0].computed[1] = false;  // the step below was overwritten
}

// Keeps the existing log when the size matches. Otherwise the old one is freed first, so a failed
// allocation leaves featureLog null.
bool EnsureFeatureLog(int hidden) {
  if (featureLog && featureLog->hidden == hidden) return true;
  ReleaseFeatureLog();
  FeatureLog* log = new (std::nothrow) FeatureLog;
  if (!log) return false;
  const size_t bytes = sizeof(int16_t) * FeatureLogSteps * 2 * static_cast<size_t>(hidden);
  log->accumulators = static_cast<int16_t*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64));
  if (!log->accumulators) {
    delete log;
    return false;
  }
  log->hidden = hidden;
  log->top = 0;
  // Plain new leaves the steps uninitialised, so the flags are cleared before one can be read.
  for (FeatureStep& s : log->steps) s.computed[0] = s.computed[1] = false;
  featureLog = log;
  return true;
}

void ReleaseFeatureLog() {
  if (!featureLog) return;
  std::free(featureLog->accumulators);
  delete featureLog;
  featureLog = nullptr;
}
