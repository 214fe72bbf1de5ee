// The network evaluation's incremental first layer, the moves' side of it: a search thread's
// log of which pieces each move took off and put on, one step per ply, next to the
// accumulators the evaluation keeps for those plies. The search's make records; the
// evaluation computes an accumulator when it needs one, from the nearest ancestor it has.
#pragma once
#include <cstdint>

#include "board/position.h"
#include "core/types.h"

struct PieceChange {
  uint8_t piece, square;
};

struct FeatureStep {
  uint64_t parentKey;  // the key of the position the step's move was made from
  uint64_t key;        // the key of the position after it: the one the accumulator is for
  bool computed[2];    // each perspective's accumulator, which may be made apart from the other
  uint8_t added, removed;
  PieceChange add[2], remove[2];
};

constexpr int FeatureLogSteps = 512;

struct FeatureLog {
  int top = 0;
  int hidden = 0;
  unsigned network = 0;  // which network the stored accumulators belong to
  int16_t* accumulators = nullptr;  // [FeatureLogSteps][2 perspectives][hidden]
  FeatureStep steps[FeatureLogSteps];
};

// Called by the search's make before the board changes, and by the null move and the
// unmakes; the moves call LogMoveDone once the new key is known.
void LogMoveFeatures(FeatureLog& log, const Position& pos, Move m);
void LogNullMoveFeatures(FeatureLog& log, const Position& pos);
void LogUndoFeatures(FeatureLog& log);
inline void LogMoveDone(FeatureLog& log, uint64_t key) { log.steps[log.top].key = key; }

// A log for `hidden` units per perspective in `log` (a new one when the size differs);
// false when there is no memory for it, leaving `log` null.
bool EnsureFeatureLog(FeatureLog*& log, int hidden);
void ReleaseFeatureLog(FeatureLog*& log);
