#include "search/root.h"

#include <cstdio>
#include <cstdlib>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/queries.h"
#include "core/pages.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/timer.h"
#include "eval/evaluate.h"
#include "search/history.h"
#include "search/report.h"
#include "search/search.h"
#include "search/threads.h"

namespace {

inline bool IsQuiet(Move m) { return (m & 0xF000) == 0; }

// Holds the "bestmove" of an unlimited search that ended by itself until the front end says
// "stop"; "isready" is still answered and "quit" still ends the program. Any other command
// ends the wait as a "stop" would and is left for the input loop, so nothing is lost.
void WaitForStop() {
  for (;;) {
    const size_t n = InputWaiting();
    if (n == 0) {
      if (InputEnded()) {
        inputClosed = true;
        return;
      }
      WaitForInput(1000);
      continue;
    }
    const std::string text = ReadInput(n);
    const std::string line = ToLower(text);
    if (line == "stop") return;
    if (line == "quit" || line == "q") {
      ConsoleFlush();
      std::fflush(stdout);
      std::exit(0);
    }
    if (line == "isready") {
      SendLine("readyok");
      continue;
    }
    if (!line.empty()) {
      UnreadInput(text);
      return;
    }
  }
}

}  // namespace

int RootSearch(int alpha, int beta, int depth, int n, PvLine& pv, Move& passBest) {
  passBest = 0;
  PvLine childPv;
  childPv.count = 0;
  Move quiets[MaxMoves];
  int quietCount = 0;

  const bool main = IsMainThread();
  SearchStack[1].positionKey = pos.key;
  nmpMinPly = 0;
  nmpColor = -1;

  CheckInfo ci;
  ComputeCheckInfo(ci);
  UndoInfo undo;
  SaveState(undo);

  int best = NoScore;
  SearchStack[-1].staticEval = NoScore;
  SearchStack[0].staticEval = NoScore;
  SearchStack[1].staticEval = pos.checkers ? NoScore : Evaluate();
  const bool firstNoisy = !IsQuiet(rootMoves[0].move);

  for (int j = 0; j < n; ++j) {
    const Move move = rootMoves[j].move;
    const Square from = FromOf(move), to = ToOf(move);
    const Piece pc = pos.board[from];
    searchPly = 0;
    if (main && (MIN_TIME_TO_SHOW_MOVE_STATS < 0 || ElapsedMs() >= MIN_TIME_TO_SHOW_MOVE_STATS))
      SendLine("info depth " + std::to_string(iterationDepth) + " currmovenumber " + std::to_string(j + 1) +
               " info currmove " + UciMoveText(move));

    const bool givesCheck = GivesCheck(move, ci);
    const int extension = givesCheck && ((ci.discoverers & SquareBB[from]) || SeeSign(move) >= 0) ? 1 : 0;
    const int newDepth = depth - 1 + extension;

    MakeMove(move, undo, givesCheck);
    SearchStack[1].moveNumber = j + 1;
    SearchStack[1].contHist = &ContinuationHistory[pos.board[to]][to];
    SearchStack[1].currentMove = move;

    int value;
    if (j == 0) {
      value = -AlphaBeta(true, -beta, -alpha, newDepth, 2, childPv, false, 0, false);
    } else {
      bool full = true;
      value = NoScore;
      if (depth >= 3 && j >= 3 && IsQuiet(move)) {
        int r = Reductions[1][depth < 128 ? depth : 128][j + 1] - (firstNoisy ? 1 : 2);
        if (TypeOf(pc) != Pawn && TypeOf(pc) != King && SeeValueOf(MakeMoveWord(to, from)) < 0) r -= 2;
        if (r > 0) {
          const int reduced = newDepth - r > 1 ? newDepth - r : 1;
          value = -AlphaBeta(false, -alpha - 1, -alpha, reduced, 2, childPv, false, 0, true);
          full = value > alpha;
        }
      }
      if (full) value = -AlphaBeta(false, -alpha - 1, -alpha, newDepth, 2, childPv, false, 0, true);
      if (value > alpha) {
        if (main) limits.timeLimit = limits.maxTime;  // a new best move: take the time to settle it
        value = -AlphaBeta(true, -beta, -alpha, newDepth, 2, childPv, false, 0, false);
      }
    }

    UnmakeMove(move, undo);
    if (stopSearch) break;

    // A completed root move that is first or beats alpha is the answer if time runs out now.
    if (j == 0 || value > alpha) {
      bestScore = value;
      bestMove = move;
      pv.count = 1;
      pv.moves[0] = move;
    }
    if (value > best) {
      best = value;
      if (value > alpha) {
        passBest = move;
        UpdatePv(pv, move, childPv);
        if (value >= beta) break;
        alpha = value;
      }
    }
    if (IsQuiet(move) && move != passBest && quietCount < MaxMoves) quiets[quietCount++] = move;
  }

  if (stopSearch) return 0;
  if (passBest != 0 && IsQuiet(passBest)) UpdateQuietStats(passBest, 0, depth, 1, quiets, quietCount, best - beta);
  return best;
}

namespace {

// Helper threads leave out some depths, each by its own pattern, so that they do not all
// search the same tree in step: helper i skips the depths d where (d + phase) / size is odd.
constexpr int kSkipSize[20] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
constexpr int kSkipPhase[20] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};

bool SkipsDepth(int depth) {
  if (IsMainThread()) return false;
  const int i = (threadIndex - 1) % 20;
  return ((depth + kSkipPhase[i]) / kSkipSize[i]) % 2 != 0;
}

}  // namespace

void IterativeDeepening() {
  const bool main = IsMainThread();
  bestMove = 0;
  bestScore = NoScore;
  iterationDepth = 0;
  completedDepth = 0;
  // Emptied once per search, not per pass: a pass stopped during its first move then still
  // reports the line of the last completed iteration.
  principalVariation.count = 0;
  Move previousBest = 0, passBest = 0;
  int alpha = NoScore, beta = InfiniteScore, score = NoScore, delta = 21;
  // Helpers deepen until the main thread stops them.
  const int depthLimit = main ? limits.depthLimit : DefaultDepthLimit;

  while (iterationDepth < depthLimit) {
    ++iterationDepth;
    if (SkipsDepth(iterationDepth)) continue;
    if (iterationDepth >= 5) {
      delta = 21;
      alpha = score - 21 > NoScore ? score - 21 : NoScore;
      beta = score + 21 < InfiniteScore ? score + 21 : InfiniteScore;
    }
    int failHighs = 0;
    bool failedLow = false;
    for (;;) {
      if (failedLow) {
        if (main) SendInfo(score, principalVariation, InfoUpperBound);
        failedLow = false;
      }
      const int depth = iterationDepth - failHighs > 1 ? iterationDepth - failHighs : 1;
      score = RootSearch(alpha, beta, depth, rootMoveCount, principalVariation, passBest);
      if (stopSearch) return;
      if (passBest != 0) {
        bestMove = passBest;
        PromoteRootMove(rootMoves, passBest, 0, rootMoveCount - 1);
        bestScore = score;
      }
      if (score <= alpha) {
        failHighs = 0;
        failedLow = true;
        beta = (alpha + beta) / 2;
        alpha = score - delta > NoScore ? score - delta : NoScore;
        if (main) limits.timeLimit = limits.maxTime;
      } else if (score >= beta) {
        ++failHighs;
        if (main) SendInfo(score, principalVariation, InfoLowerBound);
        beta = score + delta < InfiniteScore ? score + delta : InfiniteScore;
        if (main) limits.timeLimit = limits.maxTime;
      } else {
        break;
      }
      delta += delta / 4 + 10;
    }
    completedDepth = iterationDepth;
    if (!main) {
      bestScore = score;
      continue;
    }
    SendInfo(score, principalVariation, InfoExact);
    bestScore = score;
    if (stopSearch) return;  // the test-suite check may have ended the search

    limits.timeLimit = passBest == previousBest ? limits.baseTime : limits.maxTime;
    previousBest = passBest;
    if (limits.timeLimit != limits.maxTime && ElapsedMs() > 0.7 * limits.timeLimit) return;

    // A mate close to the root will not change with more depth.
    if (score <= -32697 || score == 32695 || score == 32696) return;
    if ((score == 32697 || score == 32698) && principalVariation.count > 0 &&
        principalVariation.moves[0] == lastInfoMove)
      return;
  }
}

void StartSearch(bool untilStop) {
  // No huge page may be first touched inside the search, where its zeroing costs the clock.
  SettleTablePages();
  PrepareSearch();
  rootMoveCount = GenerateLegal(0, rootMoves);
  iterationDepth = 0;

  if (rootMoveCount == 0) {
    const std::string info = std::string("info depth 0 score ") + (pos.checkers ? "mate" : "cp") + " 0";
    if (untilStop) {
      SendText(info + "\r\n");
      WaitForStop();
      SendLine("bestmove (none)");
    } else {
      SendLine(info + "\r\nbestmove (none)");
    }
    return;
  }
  // A forced move needs no thought, unless the front end wants analysis until it says stop.
  if (rootMoveCount == 1 && !untilStop) limits.timeLimit = limits.maxTime = limits.baseTime = 0;

  StartHelpers();
  IterativeDeepening();
  // Stopped by a command or a limit, rather than ended by itself.
  const bool stopped = stopSearch;
  StopHelpers();
  SendInfo(bestScore, principalVariation, InfoFinal);
  if (bestMove == 0) bestMove = rootMoves[0].move;
  if (untilStop && !stopped) WaitForStop();
  SendLine("bestmove " + UciMoveText(bestMove));
}
