// Move-ordering statistics (history, continuation history, counter moves, killers), the
// bonus and capture-ordering tables, and the per-ply search stack the pickers keep state in.
#pragma once
#include <array>
#include <cstdint>

#include "core/types.h"

// One [piece code][to-square] block of scores.
using PieceToHistory = int32_t[16][64];

// Quiet-move success by [piece code on the from-square][to-square], kept within +-16384.
extern thread_local constinit PieceToHistory History;
// Follow-up scores: [piece code, to-square] of an earlier move selects a block, which is then
// indexed by [piece code, to-square] of the current move; kept within +-49152. Block [0][0]
// is the shared one used wherever there is no earlier move. 4 MB per thread, so not in the
// thread's own storage (which is zeroed whole as a thread starts): the main thread's is a
// static table, a helper's is allocated by AllocateThreadHistory.
extern thread_local constinit PieceToHistory (*ContinuationHistory)[64];
// The last quiet best reply, by [piece code on the previous move's to-square][that square].
extern thread_local constinit Move CounterMoves[16][64];
// Two quiet best moves per ply (slot 0 the newer). Plies 1..129; the search clears ply + 2
// at nodes up to ply 127, so 129 is the deepest index it can write.
constexpr int KillerPlies = 130;
extern thread_local constinit Move Killers[KillerPlies][2];

inline PieceToHistory* SharedContinuation() { return &ContinuationHistory[0][0]; }

// A helper thread's start and end: its own continuation table (false when it cannot be had).
bool AllocateThreadHistory();
void ReleaseThreadHistory();

// Bonus by depth: 32 * min(d, 20)^2. The table has 128 entries but the search asks for up to
// depth 128 + 1; every entry from 20 on is the same, so reads are clamped into the table.
struct StatBonusTable {
  int32_t v[128];
  constexpr StatBonusTable() : v() {
    for (int d = 0; d < 128; ++d) {
      const int c = d < 20 ? d : 20;
      v[d] = 32 * c * c;
    }
  }
  constexpr int32_t operator[](int depth) const { return v[depth < 0 ? 0 : depth > 127 ? 127 : depth]; }
};
inline constexpr StatBonusTable StatBonus{};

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
};

// Plies -4..129; the root is ply 1, plies -1 and 0 are the two positions before it, and the
// lowest plies let the pickers look four moves back from the root without a test.
constexpr int StackLowestPly = -4;
constexpr int StackHighestPly = 129;
struct SearchStackTable {
  StackEntry entry[StackHighestPly - StackLowestPly + 1];
  StackEntry& operator[](int ply) { return entry[ply - StackLowestPly]; }
};
extern thread_local constinit SearchStackTable SearchStack;

// Gravity updates: move the entry towards the sign of the bonus, more slowly the nearer it
// is to the bound, so it never passes the bound.
void UpdateHistory(Piece pc, Square to, int bonus);
void UpdateContinuation(int ply, Piece pc, Square to, int bonus);
void UpdateCurrentContinuation(int ply, Piece pc, Square to, int bonus);

// History plus the continuation entries of the moves one, two and four plies back.
inline int StatScore(int ply, Piece pc, Square to) {
  return History[pc][to] + (*SearchStack[ply - 1].contHist)[pc][to] +
         (*SearchStack[ply - 2].contHist)[pc][to] + (*SearchStack[ply - 4].contHist)[pc][to];
}

// Learns from a quiet best move (not on the board): killers, history and continuation bonus
// for it, the same penalty for quiets[0..count-1] tried before it, and the counter move.
// diff is the best score minus beta.
void UpdateQuietStats(Move move, Move previousMove, int depth, int ply, const Move* quiets,
                      int count, int diff);

// Puts best first in list[first..last]; the other moves keep their order.
void PromoteRootMove(MoveEntry* list, Move best, int first, int last);

// Zeroes every statistics table and the search stack (new game).
void ClearHistory();
// Start-up: points every stack entry at the shared continuation block, so the stack is
// usable before the first new game.
void InitOrderingTables();

// After a position is set: plies -1 and 0 hold no position and ply 1 the current key. The
// game's earlier positions are kept apart, in GameKeys.
void ResetRootStackKeys();
