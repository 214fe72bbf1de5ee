/*
 * Keeps a worker's move-ordering statistics: a best move's entries are raised, those of the other
 * moves tried are lowered, and quiet best moves also become killers and counter moves. All table
 * updates run through Gravity, which pulls an entry towards zero before adding the bonus.
 * Continuation scores are reached through the contHist pointers on the search stack, so
 * ClearHistory has to set these again after wiping the stack.
 */
#include "search/history.h"

#include <cstdlib>
#include <cstring>

#include "board/position.h"
#include "board/queries.h"
#include "search/worker.h"

namespace {

constexpr int HistoryDivisor = 16384;
constexpr int ContinuationDivisor = 49152;

// Bonuses stay below the history's bound of 16384 (the specified search's reach 32 * 400 =
// 12800, the network's at most 120 * 57 = 6840), so an entry never passes its bound; with
// |entry| <= 49152 the product fits in 32 bits.
inline void Gravity(int32_t& entry, int bonus, int divisor) {
  // With entry 8192, bonus 400 and divisor 16384 the pull is 200, giving 8392; at 16384 the pull
  // equals the bonus and the entry stands still.
  entry -= entry * std::abs(bonus) / divisor;
  entry += bonus;
}

}  // namespace

// The loop does not skip best, so captures must not contain it; a quiet or zero best leaves only
// the penalties.
void Worker::UpdateCaptureStats(Move best, int depth, const Move* captures, int count) {
  const int bonus = params->tables.StatBonus[depth];
  if (best != 0 && !IsQuiet(best)) Gravity(CaptureEntry(best), bonus, HistoryDivisor);
  for (int i = 0; i < count; ++i) Gravity(CaptureEntry(captures[i]), -bonus, HistoryDivisor);
}

void Worker::PointStackAtSharedBlock() {
  for (StackEntry& e : SearchStack.entry) e.contHist = SharedContinuation();
}

void Worker::UpdateHistory(Piece pc, Square to, int bonus) { Gravity(History[pc][to], bonus, HistoryDivisor); }

void Worker::UpdateContinuation(int ply, Piece pc, Square to, int bonus) {
  // From the root, ply 1, this reaches plies 0, -1 and -3, all inside the stack; plies without a
  // move are skipped.
  for (int k : {1, 2, 4}) {
    StackEntry& e = SearchStack[ply - k];
    if (e.currentMove != 0) Gravity((*e.contHist)[pc][to], bonus, ContinuationDivisor);
  }
}

void Worker::UpdateCurrentContinuation(int ply, Piece pc, Square to, int bonus) {
  Gravity((*SearchStack[ply].contHist)[pc][to], bonus, ContinuationDivisor);
}

void Worker::UpdateQuietStats(Move move, Move previousMove, int depth, int ply, const Move* quiets,
                      int count, int diff) {
  // Without this test a repeated killer would fill both slots and push out the second one.
  if (Killers[ply][0] != move) {
    Killers[ply][1] = Killers[ply][0];
    Killers[ply][0] = move;
  }

  const StatBonusTable& statBonus = params->tables.StatBonus;
  const int bonus = diff > 80 ? statBonus[depth + 1] : statBonus[depth];
  const Square to = ToOf(move);
  // The mover is read from its from-square, so the move must not be on the board at this point.
  const Piece pc = pos.PieceOn(FromOf(move));
  UpdateHistory(pc, to, bonus);
  UpdateContinuation(ply, pc, to, bonus);

  for (int i = 0; i < count; ++i) {
    const Move q = quiets[i];
    if (q == move) continue;
    const Piece qpc = pos.PieceOn(FromOf(q));
    UpdateHistory(qpc, ToOf(q), -bonus);
    UpdateContinuation(ply, qpc, ToOf(q), -bonus);
  }

  if (previousMove != 0) {
    const Square prevTo = ToOf(previousMove);
    // The previous move has been played, so its piece is found on its to-square.
    CounterMoves[pos.PieceOn(prevTo)][prevTo] = move;
  }
}

// Scores of 256 - i fall with the index, so the others keep their order: A, B, C with best C
// becomes C, A, B. If best is not in the range, nothing moves.
void PromoteRootMove(MoveEntry* list, Move best, int first, int last) {
  for (int i = first; i <= last; ++i) list[i].score = list[i].move == best ? 1048576 : 256 - i;
  // Insertion sort, descending and stable: only the best move travels.
  for (int i = first + 1; i <= last; ++i) {
    const MoveEntry e = list[i];
    int j = i - 1;
    while (j >= first && list[j].score < e.score) {
      list[j + 1] = list[j];
      --j;
    }
    list[j + 1] = e;
  }
}

void Worker::ClearHistory() {
  std::memset(History, 0, sizeof History);
  std::memset(CounterMoves, 0, sizeof CounterMoves);
  std::memset(CaptureHistory, 0, sizeof CaptureHistory);
  std::memset(Killers, 0, sizeof Killers);
  std::memset(ContinuationHistory, 0, sizeof(PieceToHistory) * 16 * 64);
  // This also nulls every contHist, so the stack must be pointed at the shared block afterwards,
  // not before.
  std::memset(&SearchStack, 0, sizeof SearchStack);
  PointStackAtSharedBlock();
}

void Worker::ResetRootStackKeys() {
  SearchStack[-1].positionKey = 0;
  SearchStack[0].positionKey = 0;
  SearchStack[1].positionKey = RepetitionKey(pos);
}

