// Transitional: the thread's own evaluation state, reached by name until the search worker
// owns it, and the search's make and unmake that record moves in its network log. Code that
// is handed an EvalState does not include this.
#pragma once
#include "board/legacy_position.h"
#include "eval/evalstate.h"
#include "eval/featurelog.h"

extern thread_local constinit EvalState threadEval;

// Start-up work for the main thread: its evaluation tables.
void InitEvaluation();
// Empties the thread's pawn, material and evaluation tables (a new game).
inline void ClearEvalTables() { threadEval.Clear(); }

// The search's make and unmake: they record the move for the network and count the ply.
inline void MakeMove(Move m, UndoInfo& undo, bool givesCheck) {
  FeatureLog* log = threadEval.featureLog;
  if (log) LogMoveFeatures(*log, pos, m);
  MakeMove(pos, m, undo, givesCheck);
  if (++searchPly > selDepth) selDepth = searchPly;
  if (log) LogMoveDone(*log, pos.key);
}
inline void UnmakeMove(Move m, const UndoInfo& undo) {
  if (threadEval.featureLog) LogUndoFeatures(*threadEval.featureLog);
  UnmakeMove(pos, m, undo);
  searchPly--;
}
inline void MakeNullMove() {
  FeatureLog* log = threadEval.featureLog;
  if (log) LogNullMoveFeatures(*log, pos);
  MakeNullMove(pos);
  if (log) LogMoveDone(*log, pos.key);
}
inline void UnmakeNullMove(const UndoInfo& undo) {
  if (threadEval.featureLog) LogUndoFeatures(*threadEval.featureLog);
  UnmakeNullMove(pos, undo);
}
