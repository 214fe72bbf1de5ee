// Transitional: the thread's own position, ply counters and network log, reached by name
// until the search worker owns them. Code that is handed a position does not include this.
#pragma once
#include "board/featurelog.h"
#include "board/makemove.h"

extern thread_local constinit Position pos;
// The search's ply counter and its high-water mark.
extern thread_local constinit int searchPly;
extern thread_local constinit int selDepth;
// Null while this thread has never evaluated with the network: making moves then records
// nothing.
extern thread_local constinit FeatureLog* featureLog;

inline bool EnsureFeatureLog(int hidden) { return EnsureFeatureLog(featureLog, hidden); }
inline void ReleaseFeatureLog() { ReleaseFeatureLog(featureLog); }

// The search's make and unmake: they record the move for the network and count the ply.
inline void MakeMove(Move m, UndoInfo& undo, bool givesCheck) {
  if (featureLog) LogMoveFeatures(*featureLog, pos, m);
  MakeMove(pos, m, undo, givesCheck);
  if (++searchPly > selDepth) selDepth = searchPly;
  if (featureLog) LogMoveDone(*featureLog, pos.key);
}
inline void UnmakeMove(Move m, const UndoInfo& undo) {
  if (featureLog) LogUndoFeatures(*featureLog);
  UnmakeMove(pos, m, undo);
  searchPly--;
}
inline void MakeNullMove() {
  if (featureLog) LogNullMoveFeatures(*featureLog, pos);
  MakeNullMove(pos);
  if (featureLog) LogMoveDone(*featureLog, pos.key);
}
inline void UnmakeNullMove(const UndoInfo& undo) {
  if (featureLog) LogUndoFeatures(*featureLog);
  UnmakeNullMove(pos, undo);
}
