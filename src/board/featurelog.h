// The board's side of the network evaluation's incremental first layer: a per-thread log of
// which pieces each move took off and put on, one step per ply, next to the accumulators the
// evaluation keeps for those plies. The board only records; the evaluation computes an
// accumulator when it needs one, from the nearest ancestor it already has.
#pragma once
#include <cstdint>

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

// Null while this thread has never evaluated with the network: making moves then records
// nothing.
extern thread_local constinit FeatureLog* featureLog;

// Called by MakeMove before the board changes, and by the null move and the unmakes; the
// moves call LogMoveDone once the new key is known.
void LogMoveFeatures(Move m);
void LogNullMoveFeatures();
void LogUndoFeatures();
inline void LogMoveDone(uint64_t key) { featureLog->steps[featureLog->top].key = key; }

// A log for `hidden` units per perspective on this thread (a new one when the size differs);
// false when there is no memory for it.
bool EnsureFeatureLog(int hidden);
void ReleaseFeatureLog();
