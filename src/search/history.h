// The shapes of the move-ordering statistics (each worker keeps its own), the bonus and
// capture-ordering tables, and the per-ply search stack the pickers keep state in.
#pragma once
#include <array>
#include <cstdint>

#include "core/types.h"

// One [piece code][to-square] block of scores.
using PieceToHistory = int32_t[16][64];

// Two quiet best moves per ply are kept as killers, plies 1..129; the search clears ply + 2
// at nodes up to ply 127, so 129 is the deepest index it can write.
constexpr int KillerPlies = 130;

// Bonus by depth: scale * min(d, 20)^2. The table has 128 entries but the search asks for up
// to depth 128 + 1; every entry from 20 on is the same, so reads are clamped into the table.
struct StatBonusTable {
  int32_t v[128];
  constexpr StatBonusTable() : v() {}
  constexpr explicit StatBonusTable(int scale, bool linear = false) : v() {
    for (int d = 0; d < 128; ++d) {
      const int c = d < 20 ? d : 20;
      // Linear: 3 * scale at depth 1, 6 * scale more a ply, level from depth 10 on.
      v[d] = !linear ? scale * c * c : d == 0 ? 0 : scale * (d < 10 ? 6 * d - 3 : 57);
    }
  }
  constexpr int32_t operator[](int depth) const { return v[depth < 0 ? 0 : depth > 127 ? 127 : depth]; }
};

// Capture order by [victim code][mover code]: most valuable victim, then least valuable
// attacker. Codes 7 and 15 hold no piece and count as empty.
inline constexpr std::array<std::array<int32_t, 16>, 16> MvvLva = [] {
  std::array<std::array<int32_t, 16>, 16> t{};
  for (int victim = 0; victim < 16; ++victim)
    for (int mover = 0; mover < 16; ++mover) {
      const int vt = victim & 7, mt = mover & 7;
      t[victim][mover] = 16 * (vt < 7 ? SeeValue[vt] : 0) - (mt < 7 ? SeeValue[mt] : 0);
    }
  return t;
}();

struct StackEntry {
  int32_t pickStage;        // picker stage; the caller sets 0 before the first pick
  int32_t pickCount;        // entries the last generation wrote into the node's list
  int32_t pickIndex;        // next list index to take
  int32_t badCaptureCount;  // losing captures parked at the top of the list
  int32_t lastQuietScore;   // score of the last sorted quiet handed out
  uint64_t positionKey;     // key of the position at this ply (0 = none)
  int32_t staticEval;
  uint64_t evalKey;         // key of the position staticEval belongs to
  Move currentMove;         // move being searched from this ply, 0 for none or a null move
  PieceToHistory* contHist; // continuation block of currentMove, the shared one when none
  int32_t moveNumber;       // 1-based number of currentMove among this node's moves
  int32_t doubleExtensions; // double extensions on the path to this ply (network search)
};

// Plies -4..129; the root is ply 1, plies -1 and 0 are the two positions before it, and the
// lowest plies let the pickers look four moves back from the root without a test.
constexpr int StackLowestPly = -4;
constexpr int StackHighestPly = 129;
struct SearchStackTable {
  StackEntry entry[StackHighestPly - StackLowestPly + 1];
  StackEntry& operator[](int ply) { return entry[ply - StackLowestPly]; }
  const StackEntry& operator[](int ply) const { return entry[ply - StackLowestPly]; }
};
// Puts best first in list[first..last]; the other moves keep their order.
void PromoteRootMove(MoveEntry* list, Move best, int first, int last);

