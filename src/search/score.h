// The score scale and principal-variation lines.
#pragma once
#include <cstdint>

#include "core/types.h"

// Scores are from the side to move's point of view. Mate at ply p scores MateScore - p.
constexpr int MateScore = 32700;
constexpr int InfiniteScore = 32701;
constexpr int NoScore = -32701;
constexpr int MateThreshold = 32572;  // MateScore - 128: every mate the search can find

constexpr int PvCapacity = 126;
struct PvLine {
  int32_t count;
  int32_t moves[PvCapacity];
};

// line := move followed by child's line. A child count that cannot be real counts as empty,
// and the copy never runs past the end of the line.
inline void UpdatePv(PvLine& line, Move move, const PvLine& child) {
  int n = child.count;
  if (n < 0 || n > 128) n = 0;
  if (n > PvCapacity - 1) n = PvCapacity - 1;
  line.moves[0] = move;
  for (int i = 0; i < n; ++i) line.moves[i + 1] = child.moves[i];
  line.count = n + 1;
}
