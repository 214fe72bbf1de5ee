#include <cstdlib>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/queries.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "search/counters.h"
#include "search/hash.h"
#include "search/history.h"
#include "search/input.h"
#include "search/limits.h"
#include "search/params.h"
#include "search/score.h"
#include "search/threads.h"
#include "search/worker.h"

namespace {

// Futility values by piece code; the king and the empty square count nothing.
constexpr int FutilityPieceValue[16] = {0, 206, 854, 915, 1380, 2682, 0, 0,
                                        0, 206, 854, 915, 1380, 2682, 0, 0};

}  // namespace

void Worker::CheckLimits() {
  if (!IsMainThread()) {
    CheckHelperLimits(*this);
  } else if (reports) {
    PollInput(*this);
  } else if (limits.timeLimit < 0 ||
             static_cast<int64_t>(counters.nodes.load(std::memory_order_relaxed)) >= limits.nodeLimit) {
    stopSearch = true;
  }
}

// After a move the child evaluates soon: the hand evaluation reads its pawn entry (the
// network reads none).
inline void Worker::PrefetchPawnEntry() {
  if (!eval.useNetwork) PrefetchPawns(eval, pos.pawnKey);
}

// After a move: the child probes the table and evaluates soon, so both loads start now.
inline void Worker::PrefetchEntries() {
  PrefetchHash(pos.key);
  PrefetchPawnEntry();
}

inline bool Worker::HasLegalMove() {
  MoveEntry list[MaxMoves];
  return GenerateLegal(pos, 0, list) > 0;
}

// A draw by repetition, looking back an even number of plies within the reversible window
// (it ends at the last capture, pawn move or null move). Meeting the root or a position of
// the tree again is a draw at once: the side that could repeat can repeat again. The game's
// positions before the root are history, so a repeat of one of those is a draw only when it
// is the position's third occurrence. The stack and the game hold repetition keys (an
// en-passant square only where it can be taken).
inline bool Worker::IsRepetition(int ply) {
  const uint64_t key = SearchStack[ply].positionKey;
  const int window = pos.rule50 < pos.pliesFromNull ? pos.rule50 : pos.pliesFromNull;
  const int lowest = ply - window;
  int i = ply - 2;
  for (; i >= 1; i -= 2) {
    if (i < lowest) return false;
    if (SearchStack[i].positionKey == key) return true;
  }
  // Ply p <= 0 is the game's key at count - 1 + p.
  const std::vector<uint64_t>& gameKeys = *this->gameKeys;
  const int count = static_cast<int>(gameKeys.size());
  const int oldest = lowest > 1 - count ? lowest : 1 - count;
  bool seen = false;
  for (; i >= oldest; i -= 2)
    if (gameKeys[count - 1 + i] == key) {
      if (seen) return true;
      seen = true;
    }
  return false;
}

// The static evaluation of a node not in check, cheapest source first: the table entry, the
// parent's value after a null move (only the side to move changed), the stack entry of the
// same position, and only then the evaluation itself. Kept in the stack entry.
inline int Worker::StaticEvaluation(int ply, int ttEval) {
  StackEntry& ss = SearchStack[ply];
  int v;
  if (ttEval != NoScore)
    v = ttEval;
  else if (SearchStack[ply - 1].currentMove == 0)
    v = 33 - SearchStack[ply - 1].staticEval;
  else if (ss.evalKey == pos.key)
    v = ss.staticEval;
  else
    v = CachedEvaluate(pos, eval);
  ss.staticEval = v;
  ss.evalKey = pos.key;
  return v;
}

namespace {

inline int ClampDepthIndex(int d) { return d < 0 ? 0 : d > 128 ? 128 : d; }
inline int ClampMoveIndex(int m) { return m < 1 ? 1 : m > 256 ? 256 : m; }
inline int Reduction(const SearchTables& t, int improving, int depth, int moveCount) {
  return t.Reductions[improving][ClampDepthIndex(depth)][ClampMoveIndex(moveCount)];
}

}  // namespace

int Worker::Quiescence(bool pvNode, int alpha, int beta, int qdepth, int ply, PvLine& pvOut) {
  CountNode();
  StackEntry& ss = SearchStack[ply];
  ss.positionKey = RepetitionKey(pos);
  ss.currentMove = 0;

  int oldAlpha = alpha;
  PvLine childPv;
  childPv.count = 0;
  if (pvNode) pvOut.count = 0;

  const bool inCheck = pos.checkers != 0;
  if (ply >= 127 || (pos.rule50 >= 100 && (!inCheck || HasLegalMove())) || IsRepetition(ply))
    return ply >= 127 && !inCheck ? Evaluate(pos, eval) : 0;

  const int ttDepthWanted = (inCheck || qdepth >= 0) ? 0 : -1;
  Move ttMove = 0;
  int ttValue = NoScore, bound = 0, ttEval = NoScore;
  _hashRec e;
  const bool ttHit = ProbeHash(pos.key, e);
  if (ttHit) {
    ttMove = e.move;
    ttValue = ValueFromHash(e.value, ply);
    bound = e.typ & BoundMask;
    ttEval = e.eval;
    if (!pvNode && e.depth >= ttDepthWanted && ttValue != NoScore &&
        (((bound & 1) && ttValue >= beta) || ((bound & 2) && ttValue <= alpha)))
      return ttValue;
  }

  int best, futilityBase, evalToStore;
  if (!inCheck) {
    const int staticEval = StaticEvaluation(ply, ttEval);

    best = staticEval;
    if (ttHit && ttValue != NoScore) {
      if ((bound & 2) && ttValue < best) best = ttValue;
      if ((bound & 1) && ttValue > best) best = ttValue;
    }
    if (best > alpha) {
      if (best >= beta) return best;
      alpha = best;
    }
    futilityBase = best + params->QuiescenceFutilityMargin;
    evalToStore = staticEval;
  } else {
    best = NoScore;
    ss.staticEval = NoScore;
    ss.evalKey = pos.key;
    futilityBase = NoScore;
    evalToStore = NoScore;
  }

  CheckInfo ci;
  ComputeCheckInfo(pos, ci);
  UndoInfo undo;
  SaveState(pos, undo);
  ss.pickStage = 0;
  Move bestMoveHere = 0;
  const Color us = pos.sideToMove;
  const Move previousMove = SearchStack[ply - 1].currentMove;

  MoveEntry list[MaxMoves];
  while (Move move = NextQuiescenceMove(list, ci, ttMove, ply, qdepth, previousMove)) {
    const bool givesCheck = GivesCheck(pos, move, ci);
    const Square from = FromOf(move), to = ToOf(move);

    if (!inCheck && !givesCheck && futilityBase > -MateThreshold &&
        !(pos.TypeOn(from) == Pawn && RelativeRank(us, to) >= 4) && pos.nonPawnMaterial[us] > 0) {
      int futilityValue = futilityBase + FutilityPieceValue[pos.board[to]];
      if (pos.board[to] == 0 && IsCapture(move)) futilityValue += 206;
      if (futilityValue <= alpha) {
        if (futilityValue > best) best = futilityValue;
        continue;
      }
      if (futilityBase <= alpha && SeeValueOf(pos, move) <= 0) {
        if (futilityBase > best) best = futilityBase;
        continue;
      }
    }
    if (!inCheck && SeeSign(pos, move) < 0) continue;
    // The child's table entry is a memory load away: start it before the move is made.
    PrefetchHash(KeyAfter(pos, move));
    if (!IsLegal(pos, move, ci.pinned)) continue;

    MakeMove(move, undo, givesCheck);
    PrefetchPawnEntry();
    ss.currentMove = move;
    const int value = -Quiescence(pvNode, -beta, -alpha, qdepth - 1, ply + 1, childPv);
    UnmakeMove(move, undo);

    if (value > best) {
      best = value;
      if (value > alpha) {
        if (pvNode) UpdatePv(pvOut, move, childPv);
        if (pvNode && value < beta) {
          bestMoveHere = move;
          alpha = value;
          continue;
        }
        StoreHash(pos.key, ValueToHash(value, ply), ttDepthWanted, LowerBound, move, evalToStore);
        return value;
      }
    }
  }

  if (inCheck && best == NoScore) return ply - MateScore;
  const int resultBound = (pvNode && best > oldAlpha) ? ExactBound : UpperBound;
  StoreHash(pos.key, ValueToHash(best, ply), ttDepthWanted, resultBound, bestMoveHere, evalToStore);
  return best;
}

int Worker::AlphaBeta(bool pvNode, int alpha, int beta, int depth, int ply, PvLine& pvOut, bool skipPruning,
              Move excludedMove, bool cutNode) {
  if (depth < 1) return Quiescence(pvNode, alpha, beta, 0, ply, pvOut);

  CountNode();
  const SearchParams& sp = *params;
  StackEntry& ss = SearchStack[ply];
  ss.currentMove = 0;
  ss.contHist = SharedContinuation();
  ss.moveNumber = 0;
  ss.positionKey = RepetitionKey(pos);
  ss.doubleExtensions = SearchStack[ply - 1].doubleExtensions;
  Killers[ply + 2][0] = Killers[ply + 2][1] = 0;
  pvOut.count = 0;

  if (counters.pollCountdown < 1) {
    counters.pollCountdown = limits.pollInterval;
    CheckLimits();
  }

  const bool inCheck = pos.checkers != 0;
  if (StopRequested() || ply >= 127 || (pos.rule50 >= 100 && (!inCheck || HasLegalMove())) ||
      IsRepetition(ply))
    return ply >= 127 && !inCheck ? Evaluate(pos, eval) : 0;

  // Mate distance: no line from here can beat a mate already found nearer the root.
  if (alpha < ply - MateScore) alpha = ply - MateScore;
  if (beta > MateScore - ply) beta = MateScore - ply;
  if (alpha >= beta) return alpha;

  const Move previousMove = SearchStack[ply - 1].currentMove;
  const Square prevTo = ToOf(previousMove);

  // The singular test searches the same node without one move; its results must not mix
  // with the node's own entry, so it probes under a key of its own.
  const uint64_t probeKey =
      excludedMove == 0
          ? pos.key
          : pos.key ^ static_cast<uint64_t>(static_cast<int64_t>(
                          static_cast<int32_t>(static_cast<uint32_t>(excludedMove) << 16)));
  Move ttMove = 0;
  int ttValue = NoScore, bound = 0, ttDepth = -128, ttEval = NoScore;
  bool ttHit = false;
  {
    _hashRec e;
    if (ProbeHash(probeKey, e)) {
      ttHit = true;
      ttMove = e.move;
      ttValue = ValueFromHash(e.value, ply);
      bound = e.typ & BoundMask;
      ttDepth = e.depth;
      ttEval = e.eval;
      if (!pvNode && ttDepth >= depth && ttValue != NoScore &&
          (((bound & 1) && ttValue >= beta) || ((bound & 2) && ttValue <= alpha))) {
        if (ttMove != 0) {
          const Piece pc = pos.board[FromOf(ttMove)];
          const Square to = ToOf(ttMove);
          if (ttValue < beta) {
            if (IsQuiet(ttMove)) {
              UpdateHistory(pc, to, -sp.tables.StatBonus[depth]);
              UpdateCurrentContinuation(ply, pc, to, -sp.tables.StatBonus[depth]);
            }
          } else {
            if (IsQuiet(ttMove)) UpdateQuietStats(ttMove, previousMove, depth, ply, nullptr, 0, 0);
            if (SearchStack[ply - 1].moveNumber < 3 && previousMove != 0 && IsQuiet(previousMove))
              UpdateContinuation(ply - 1, pos.board[prevTo], prevTo, -sp.tables.StatBonus[depth + 1]);
          }
        }
        return ttValue;
      }
    }
  }

  UndoInfo undo;
  SaveState(pos, undo);
  CheckInfo ci;
  ComputeCheckInfo(pos, ci);
  const Color us = pos.sideToMove;

  int staticEval, eval = NoScore, improving;
  if (inCheck) {
    staticEval = NoScore;
    improving = 0;
    ss.staticEval = NoScore;
    ss.evalKey = pos.key;
  } else {
    staticEval = StaticEvaluation(ply, ttEval);

    eval = staticEval;
    if (ttHit && ttValue != NoScore) {
      if ((bound & 2) && ttValue < eval)
        eval = ttValue;
      else if ((bound & 1) && ttValue > eval)
        eval = ttValue;
    }
    const int before = SearchStack[ply - 2].staticEval;
    improving = (staticEval < before && staticEval != NoScore && before != NoScore) ? 0 : 1;

    if (!skipPruning && pos.nonPawnMaterial[us] > 0) {
      // Razoring.
      if (depth < 2 && eval <= alpha - sp.RazorMargin) return Quiescence(beta - alpha > 1, alpha, beta, 0, ply, pvOut);

      // Reverse futility.
      if (!pvNode && depth < sp.ReverseFutilityDepth && eval - sp.tables.ReverseFutilityMargin[improving][depth] >= beta) return eval;

      // Null move, verified at high depth.
      if (!pvNode && excludedMove == 0 && eval >= beta && eval >= staticEval &&
          staticEval >= beta - sp.NullMoveMarginPerDepth * depth + sp.NullMoveMarginBase && (ply >= nmpMinPly || us != nmpColor)) {
        const int margin = (eval - beta) / sp.NullMoveEvalDivisor;
        const int R = depth / 4 + sp.NullMoveReductionBase + (margin < 2 ? margin : 2);
        MakeNullMove();
        ss.contHist = SharedContinuation();
        ss.currentMove = 0;
        ss.moveNumber = 0;
        const int d = depth - R;
        int value = d < 1 ? -Quiescence(false, -beta, -alpha, 0, ply + 1, pvOut)
                          : -AlphaBeta(false, -beta, -alpha, d, ply + 1, pvOut, true, 0, !cutNode);
        UnmakeNullMove(undo);
        if (value >= beta) {
          if (value > MateThreshold) value = beta;  // a mate found by passing is not trusted
          if (depth < 12 || nmpMinPly != 0) return value;
          nmpMinPly = ply + 3 * d / 4;
          nmpColor = us;
          const int v = d < 1 ? Quiescence(false, alpha, beta, 0, ply, pvOut)
                              : AlphaBeta(false, alpha, beta, d, ply, pvOut, true, 0, false);
          nmpMinPly = 0;
          nmpColor = -1;
          if (v >= beta) return value;
        }
      }

      // ProbCut: a good capture that beats beta by a margin at a shallow search is trusted.
      if (!pvNode && depth >= sp.ProbCutDepth && std::abs(beta) < MateThreshold) {
        int probBeta = beta + (improving ? sp.ProbCutImproving : sp.ProbCutMargin);
        if (probBeta > MateScore) probBeta = MateScore;
        ss.pickStage = 0;
        Move ttMoveCopy = ttMove;
        const int threshold = probBeta - staticEval;
        const int limit = cutNode ? 4 : 2;
        int tried = 0;
        MoveEntry list[MaxMoves];
        while (tried < limit) {
          const Move move = NextProbCutMove(list, ttMoveCopy, ply, threshold);
          if (move == 0) break;
          if (move == excludedMove || !IsLegal(pos, move, ci.pinned)) continue;
          ++tried;
          MakeMove(move, undo, GivesCheck(pos, move, ci));
          PrefetchEntries();
          const Square to = ToOf(move);
          ss.currentMove = move;
          ss.contHist = &ContinuationHistory[pos.board[to]][to];
          ss.moveNumber = 0;
          int value = -Quiescence(false, -probBeta, -probBeta + 1, 0, ply + 1, pvOut);
          if (value >= probBeta)
            value = -AlphaBeta(false, -probBeta, -probBeta + 1, depth - 4, ply + 1, pvOut, false, 0, !cutNode);
          UnmakeMove(move, undo);
          if (value >= probBeta) return value;
        }
      }

      // Internal iterative deepening: find a move to try first.
      if (!this->eval.useNetwork && depth >= 8 && ttMove == 0) {
        const int v = AlphaBeta(pvNode, alpha, beta, depth - 7, ply, pvOut, true, excludedMove, cutNode);
        if (v != NoScore) {
          _hashRec e;
          if (ProbeHash(probeKey, e)) {
            ttHit = true;
            ttMove = e.move;
            ttValue = ValueFromHash(e.value, ply);
            bound = e.typ & BoundMask;
            ttDepth = e.depth;
          }
        }
      }
    }
  }

  // The network search reduces a node that has no move to try first instead, once it is
  // likely to matter (a PV or expected cut node): the next iteration finds one cheaply.
  if (this->eval.useNetwork && depth >= sp.IirDepth && ttMove == 0 && excludedMove == 0 && (pvNode || cutNode))
    --depth;

  // The move loop.
  pvOut.count = 0;
  PvLine childPv;
  childPv.count = 0;
  ss.pickStage = 0;
  Move bestMoveHere = 0;
  int moveCount = 0, quietCount = 0;
  int bestScoreHere = NoScore;
  Move quiets[MaxMoves];
  Move captures[32];
  int captureCount = 0;

  const bool singularCandidate = depth >= sp.SingularDepth && ttMove != 0 && std::abs(ttValue) < MateThreshold &&
                                 excludedMove == 0 && (bound & 1) && ttDepth >= depth - 3;
  Move killer1 = Killers[ply][0], killer2 = Killers[ply][1];
  Move counterMove = previousMove != 0 ? CounterMoves[pos.board[prevTo]][prevTo] : 0;
  const bool ttCapture = !IsQuiet(ttMove);
  const bool likelyPv = (ttHit && bound == ExactBound) || pvNode;
  const bool exactNonPv = likelyPv && !pvNode;
  bool skipQuiets = false, moveCountPruning = false, singularQuiet = false;

  MoveEntry list[MaxMoves];
  while (Move move = NextMove(list, ttMove, killer1, killer2, counterMove, ply, depth, skipQuiets)) {
    if (move == excludedMove || !IsLegal(pos, move, ci.pinned)) continue;
    // The child's table entry is a memory load away: start it while the move is weighed.
    PrefetchHash(KeyAfter(pos, move));

    ++moveCount;
    const Square from = FromOf(move), to = ToOf(move);
    const Piece pc = pos.board[from];
    const bool givesCheck = GivesCheck(pos, move, ci);
    const bool quiet = IsQuiet(move);
    int extension = 0;
    int newDepth = depth - 1;

    // Pruning at shallow depth.
    if (bestScoreHere > -MateThreshold && pos.nonPawnMaterial[us] > 0) {
      moveCountPruning = depth < 16 && moveCount >= sp.tables.FutilityMoveCount[improving][depth];
      if (quiet && !givesCheck) {
        if (moveCountPruning) {
          skipQuiets = true;
          continue;
        }
        int lmrDepth = newDepth - Reduction(sp.tables, improving, depth, moveCount);
        if (lmrDepth < 0) lmrDepth = 0;
        if (lmrDepth < 3 && (*SearchStack[ply - 1].contHist)[pc][to] < 0 &&
            (*SearchStack[ply - 2].contHist)[pc][to] < 0)
          continue;
        if (lmrDepth < 7 && !inCheck && staticEval + sp.tables.FutilityMargin[lmrDepth] <= alpha) continue;
        if (SeeSign(pos, move) < -sp.SeeQuietMargin * lmrDepth * lmrDepth) continue;
      } else if (SeeSign(pos, move) < -sp.SeeCaptureMargin * depth) {
        continue;
      }
    }

    // Extensions.
    if (singularCandidate && move == ttMove) {
      const int sBeta = ttValue - sp.SingularMargin * depth / 16;
      const int savedStage = ss.pickStage;
      const int v = AlphaBeta(false, sBeta - 1, sBeta, depth / 2, ply, pvOut, true, move, cutNode);
      ss.pickStage = savedStage;
      if (v < sBeta) {
        extension = 1;
        singularQuiet = !ttCapture;
        if (this->eval.useNetwork && !pvNode && v < sBeta - sp.DoubleMargin && ss.doubleExtensions < 6)
          extension = 2;
      } else if (sBeta >= beta) {
        return sBeta;  // several moves beat beta: cut without searching the TT move
      } else if (this->eval.useNetwork && (ttValue >= beta || cutNode)) {
        extension = -1;  // another move holds the bound nearly as well: the TT move gets less
      }
    } else if (givesCheck && ((ci.discoverers & SquareBB[from]) || SeeSign(pos, move) >= 0)) {
      extension = 1;
    }
    newDepth = depth - 1 + extension;

    MakeMove(move, undo, givesCheck);
    PrefetchEntries();
    ss.currentMove = move;
    ss.contHist = &ContinuationHistory[pos.board[to]][to];
    ss.moveNumber = moveCount;
    ss.doubleExtensions += extension == 2;

    int value = NoScore;
    if (pvNode && moveCount == 1) {
      value = -AlphaBeta(true, -beta, -alpha, newDepth, ply + 1, childPv, false, 0, false);
    } else {
      bool full = true;
      if (depth >= 3 && moveCount > 1 && (quiet || moveCountPruning)) {
        int r = Reduction(sp.tables, improving, depth, moveCount);
        if (likelyPv) r -= 2;
        if (singularQuiet) r -= 1;
        if (SearchStack[ply - 1].moveNumber > 15) r -= 1;
        if (quiet) {
          if (ttCapture) r += 1;
          if (moveCountPruning && !exactNonPv) r += 1;
          if (cutNode) {
            r += 2;
          } else if (TypeOf(pc) != Pawn && TypeOf(pc) != King && SeeValueOf(pos, MakeMoveWord(to, from)) < 0) {
            r -= 2;  // the move takes the piece out of an exchange it would lose
          }
          int a = (StatScore(ply, pc, to) - 4096) / sp.LmrHistoryDivisor;
          if (a < -2) a = -2;
          if (a > 2) a = 2;
          r -= a;
        } else {
          r = givesCheck ? 0 : 1;
        }
        if (r > 0) {
          const int reduced = newDepth - r > 1 ? newDepth - r : 1;
          value = -AlphaBeta(false, -alpha - 1, -alpha, reduced, ply + 1, childPv, false, 0, true);
          full = value > alpha;
          // The network search lets the reduced result set the re-search's depth: a clear
          // fail high goes a ply deeper, one that barely beats the best so far a ply shallower.
          if (full && this->eval.useNetwork && reduced < newDepth) {
            if (value > alpha + sp.DeeperMargin + sp.DeeperPerDepth * (newDepth - reduced)) ++newDepth;
            else if (bestScoreHere != NoScore && value < bestScoreHere + newDepth) --newDepth;
            full = newDepth > reduced;
          }
        }
      }
      if (full) value = -AlphaBeta(false, -alpha - 1, -alpha, newDepth, ply + 1, childPv, false, 0, !cutNode);
      if (pvNode && value > alpha && value < beta)
        value = -AlphaBeta(true, -beta, -alpha, newDepth, ply + 1, childPv, false, 0, false);
    }

    UnmakeMove(move, undo);
    ss.doubleExtensions -= extension == 2;
    if (StopRequested()) break;

    if (value > bestScoreHere) {
      bestScoreHere = value;
      if (value > alpha) {
        bestMoveHere = move;
        if (pvNode) UpdatePv(pvOut, move, childPv);
        if (!pvNode || value >= beta) break;
        alpha = value;
      }
    }
    if (quiet && move != bestMoveHere && quietCount < MaxMoves) quiets[quietCount++] = move;
    else if (!quiet && move != bestMoveHere && captureCount < 32 && this->eval.useNetwork) captures[captureCount++] = move;
  }

  if (StopRequested()) return 0;

  if (moveCount == 0) {
    bestScoreHere = excludedMove != 0 ? alpha : inCheck ? ply - MateScore : 0;
  } else if (bestMoveHere != 0) {
    if (IsQuiet(bestMoveHere))
      UpdateQuietStats(bestMoveHere, previousMove, depth, ply, quiets, quietCount, bestScoreHere - beta);
    if (this->eval.useNetwork) UpdateCaptureStats(bestMoveHere, depth, captures, captureCount);
    if (SearchStack[ply - 1].moveNumber == 1 && previousMove != 0 && IsQuiet(previousMove))
      UpdateContinuation(ply - 1, pos.board[prevTo], prevTo, -sp.tables.StatBonus[depth + 1]);
  } else if ((depth >= 3 || pvNode) && previousMove != 0 && IsQuiet(previousMove)) {
    UpdateContinuation(ply - 1, pos.board[prevTo], prevTo, sp.tables.StatBonus[depth]);
  }

  if (excludedMove == 0) {
    const int resultBound = bestScoreHere >= beta              ? LowerBound
                            : (pvNode && bestMoveHere != 0) ? ExactBound
                                                            : UpperBound;
    StoreHash(pos.key, ValueToHash(bestScoreHere, ply), depth, resultBound, bestMoveHere, staticEval);
  }
  return bestScoreHere;
}
