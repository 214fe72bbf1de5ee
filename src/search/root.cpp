#include "search/root.h"

#include <cstdio>
#include <algorithm>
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
#include "search/hash.h"
#include "search/history.h"
#include "search/input.h"
#include "search/limits.h"
#include "search/params.h"
#include "search/report.h"
#include "search/score.h"
#include "search/threads.h"
#include "search/worker.h"

namespace {

// Holds the "bestmove" of a search that ended by itself but must wait for the front end:
// until "stop", "ponderhit" or the end of input (and, while pondering, a "go"). Lines are
// answered or kept as during the search, so nothing is lost and nothing runs early.
void WaitForStop(Worker& w) {
  // Stopping the helpers raised the flag; from here on it is the front end's "stop".
  w.stopSearch = false;
  while (!w.stopSearch && !w.request.ponderHit) {
    if (TakeSearchInput(w)) continue;
    if (w.shared.input.closed) return;  // no one left to say "stop"
    WaitForInput(1000);
  }
}

}  // namespace

// The line's second move, or else the table's move for the position after bestMove when it is
// legal there.
Move Worker::ExpectedReply() {
  if (principalVariation.count >= 2 && principalVariation.moves[0] == bestMove)
    return principalVariation.moves[1];
  if (!IsLegalMove(pos, bestMove)) return 0;
  CheckInfo ci;
  ComputeCheckInfo(pos, ci);
  UndoInfo undo;
  SaveState(pos, undo);
  ::MakeMove(pos, bestMove, undo, GivesCheck(pos, bestMove, ci));
  Move reply = 0;
  _hashRec e;
  if (ProbeHash(pos.key, e) && e.move != 0 && IsLegalMove(pos, e.move)) reply = e.move;
  ::UnmakeMove(pos, bestMove, undo);
  return reply;
}

int Worker::RootSearch(int alpha, int beta, int depth, int first, int n, PvLine& pv, Move& passBest) {
  passBest = 0;
  PvLine childPv;
  childPv.count = 0;
  Move quiets[MaxMoves];
  int quietCount = 0;

  const bool main = IsMainThread();
  SearchStack[1].positionKey = RepetitionKey(pos);
  SearchStack[1].doubleExtensions = 0;
  nmpMinPly = 0;
  nmpColor = -1;

  CheckInfo ci;
  ComputeCheckInfo(pos, ci);
  UndoInfo undo;
  SaveState(pos, undo);

  int best = NoScore;
  SearchStack[-1].staticEval = NoScore;
  SearchStack[0].staticEval = NoScore;
  SearchStack[1].staticEval = pos.checkers ? NoScore : Evaluate(pos, eval);
  const bool firstNoisy = !IsQuiet(rootMoves[first].move);
  // Lines after the first (MultiPV) leave the best move and the clock to the first line.
  const bool firstLine = first == 0;

  for (int i = first; i < n; ++i) {
    const int j = i - first;  // the move's place among this line's candidates
    const Move move = rootMoves[i].move;
    const Square from = FromOf(move), to = ToOf(move);
    const Piece pc = pos.board[from];
    searchPly = 0;
    if (main && reports && (MIN_TIME_TO_SHOW_MOVE_STATS < 0 || shared.clock.ElapsedMs() >= MIN_TIME_TO_SHOW_MOVE_STATS))
      shared.out->SendLine("info depth " + std::to_string(iterationDepth) + " currmove " + UciMoveText(pos, move, shared.options.chess960) +
               " currmovenumber " + std::to_string(j + 1));

    const bool givesCheck = GivesCheck(pos, move, ci);
    const int extension = givesCheck && ((ci.discoverers & SquareBB[from]) || SeeSign(pos, move) >= 0) ? 1 : 0;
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
        int r = params->tables.Reductions[1][depth < 128 ? depth : 128][j + 1] - (firstNoisy ? 1 : 2);
        if (TypeOf(pc) != Pawn && TypeOf(pc) != King && SeeValueOf(pos, MakeMoveWord(to, from)) < 0) r -= 2;
        if (r > 0) {
          const int reduced = newDepth - r > 1 ? newDepth - r : 1;
          value = -AlphaBeta(false, -alpha - 1, -alpha, reduced, 2, childPv, false, 0, true);
          full = value > alpha;
        }
      }
      if (full) value = -AlphaBeta(false, -alpha - 1, -alpha, newDepth, 2, childPv, false, 0, true);
      if (value > alpha) {
        if (main && firstLine) limits.timeLimit = limits.maxTime;  // a new best move: take the time to settle it
        value = -AlphaBeta(true, -beta, -alpha, newDepth, 2, childPv, false, 0, false);
      }
    }

    UnmakeMove(move, undo);
    if (StopRequested()) break;

    // A completed root move that is first or beats alpha is the answer if time runs out now.
    if (firstLine && (j == 0 || value > alpha)) {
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

  if (StopRequested()) return 0;
  if (passBest != 0 && IsQuiet(passBest)) UpdateQuietStats(passBest, 0, depth, 1, quiets, quietCount, best - beta);
  return best;
}

namespace {

// Helper threads leave out some depths, each by its own pattern, so that they do not all
// search the same tree in step: helper i skips the depths d where (d + phase) / size is odd.
constexpr int kSkipSize[20] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
constexpr int kSkipPhase[20] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};

}  // namespace

bool Worker::SkipsDepth(int depth) const {
  if (IsMainThread()) return false;
  const int i = (index - 1) % 20;
  return ((depth + kSkipPhase[i]) / kSkipSize[i]) % 2 != 0;
}

// One line of an iteration: the aspiration loop around the root search of the moves from
// rootMoves[pvIndex] on. `score` comes in as the line's score of the iteration before and goes
// out as this one's. False when the search was stopped.
bool Worker::SearchLine(int pvIndex, int lineCount, int& score, PvLine& pv, Move& passBest) {
  const bool main = IsMainThread();
  const bool firstLine = pvIndex == 0;
  const int shown = lineCount > 1 ? pvIndex + 1 : 0;  // " multipv k" only with several lines
  int alpha = NoScore, beta = InfiniteScore, delta = params->AspirationWindow;
  if (iterationDepth >= 5) {
    alpha = score - delta > NoScore ? score - delta : NoScore;
    beta = score + delta < InfiniteScore ? score + delta : InfiniteScore;
  }
  int failHighs = 0;
  bool failedLow = false;
  for (;;) {
    if (failedLow) {
      if (main) SendInfo(*this, score, pv, InfoUpperBound, shown);
      failedLow = false;
    }
    const int depth = iterationDepth - failHighs > 1 ? iterationDepth - failHighs : 1;
    score = RootSearch(alpha, beta, depth, pvIndex, rootMoveCount, pv, passBest);
    if (stopSearch) return false;
    if (passBest != 0) {
      PromoteRootMove(rootMoves, passBest, pvIndex, rootMoveCount - 1);
      if (firstLine) {
        bestMove = passBest;
        bestScore = score;
      }
    }
    if (score <= alpha) {
      failHighs = 0;
      failedLow = true;
      beta = (alpha + beta) / 2;
      alpha = score - delta > NoScore ? score - delta : NoScore;
      if (main && firstLine) limits.timeLimit = limits.maxTime;
    } else if (score >= beta) {
      ++failHighs;
      if (main) SendInfo(*this, score, pv, InfoLowerBound, shown);
      beta = score + delta < InfiniteScore ? score + delta : InfiniteScore;
      if (main && firstLine) limits.timeLimit = limits.maxTime;
    } else {
      break;
    }
    delta += delta / 4 + params->AspirationGrowth;
  }
  return true;
}

// Orders freshLines[0..count-1] by score, their root moves with them (stable: equal scores
// keep their order).
void Worker::SortFreshLines(int count) {
  for (int k = 1; k < count; ++k) {
    const RootLine line = freshLines[k];
    const MoveEntry move = rootMoves[k];
    int i = k - 1;
    for (; i >= 0 && freshLines[i].score < line.score; --i) {
      freshLines[i + 1] = freshLines[i];
      rootMoves[i + 1] = rootMoves[i];
    }
    freshLines[i + 1] = line;
    rootMoves[i + 1] = move;
  }
}

// The reported lines after `done` lines of an iteration have completed (all of them, or fewer
// when it was stopped): those, best first, and then the lines of the iteration before for the
// other root moves, in their order. Line 1 becomes the search's answer.
void Worker::KeepCompletedLines(int done, int count) {
  SortFreshLines(done);
  int kept = 0;
  for (int k = 0; k < count; ++k) {
    bool redone = false;
    for (int i = 0; i < done && !redone; ++i) redone = freshLines[i].move == lines[k].move;
    if (!redone) lines[kept++] = lines[k];
  }
  for (int k = count - 1; k >= done; --k) lines[k] = lines[k - done];
  for (int k = 0; k < done; ++k) lines[k] = freshLines[k];
  if (lines[0].pv.count == 0) return;  // stopped before any line was ever completed
  principalVariation = lines[0].pv;
  bestMove = lines[0].move;
  bestScore = lines[0].score;
}

int Worker::LineCount() const {
  return IsMainThread() && reports ? std::min(shared.options.multiPv, std::max(rootMoveCount, 1)) : 1;
}

void Worker::IterativeDeepening() {
  const bool main = IsMainThread();
  completedResult = {};
  bestMove = 0;
  bestScore = NoScore;
  iterationDepth = 0;
  completedDepth = 0;
  // Emptied once per search, not per pass: a pass stopped during its first move then still
  // reports the line of the last completed iteration.
  principalVariation.count = 0;
  const int lineCount = LineCount();
  // The lines belong to the main thread; with one line they are not used.
  for (int k = 0; lineCount > 1 && k < lineCount; ++k) {
    lines[k].move = 0;
    lines[k].score = NoScore;
    lines[k].depth = 0;
    lines[k].pv.count = 0;
  }
  Move previousBest = 0, passBest = 0;
  int score = NoScore;
  // Helpers deepen until the main thread stops them.
  const int depthLimit = main ? limits.depthLimit : DefaultDepthLimit;

  while (iterationDepth < depthLimit) {
    ++iterationDepth;
    if (SkipsDepth(iterationDepth)) continue;
    if (lineCount == 1) {
      if (!SearchLine(0, 1, score, principalVariation, passBest)) return;
    } else {
      for (int k = 0; k < lineCount; ++k) {
        // Searched on a copy, so that a stop leaves the line of the iteration before intact.
        RootLine& line = freshLines[k];
        line.score = lines[k].score;
        line.pv = lines[k].pv;
        if (!SearchLine(k, lineCount, line.score, line.pv, passBest)) {
          if (k == 0 && lines[0].pv.count == 0) {
            // Nothing completed yet: line 1 is what the stopped pass recorded, as with one line.
            principalVariation = line.pv;
            lines[0] = {bestMove, bestScore, iterationDepth, line.pv};
          }
          KeepCompletedLines(k, lineCount);
          return;
        }
        line.move = rootMoves[k].move;
        line.depth = iterationDepth;
      }
      KeepCompletedLines(lineCount, lineCount);
      score = bestScore;
      passBest = bestMove;
    }
    completedDepth = iterationDepth;
    completedResult = {bestMove, score, iterationDepth, principalVariation};
    if (!main) {
      bestScore = score;
      continue;
    }
    if (lineCount == 1) {
      SendInfo(*this, score, principalVariation, InfoExact);
    } else {
      SendInfo(*this, score, principalVariation, InfoExact, 1);
      for (int k = 1; k < lineCount; ++k) SendInfo(*this, lines[k].score, lines[k].pv, InfoExact, k + 1);
    }
    bestScore = score;
    if (stopSearch) return;  // the test-suite check may have ended the search
    // "go mate N": a proven mate in at most N moves is what was asked for.
    if (request.mateLimit > 0 && score > MateThreshold && (MateScore - score) / 2 <= request.mateLimit) return;

    limits.timeLimit = passBest == previousBest ? limits.baseTime : limits.maxTime;
    previousBest = passBest;
    if (limits.timeLimit != limits.maxTime && shared.clock.ElapsedMs() > 0.7 * limits.timeLimit) return;

    // A mate close to the root will not change with more depth; with several lines the
    // others still may.
    if (lineCount > 1) continue;
    if (score <= 3 - MateScore || score == MateScore - 5 || score == MateScore - 4) return;
    if ((score == MateScore - 3 || score == MateScore - 2) && principalVariation.count > 0 &&
        principalVariation.moves[0] == lastInfoMove)
      return;
  }
}

namespace {

// The answer of the thread that got furthest: a helper's line replaces the main thread's
// when it completed a deeper iteration with a score at least as good, or the same depth with
// a better score. (Measured against the main thread's answer alone in games; see the notes.)
// Returns the depth of the helper's line taken, or -1 when the main thread's stays.
int TakeBestThread(Worker& w) {
  const HelperResult* results = w.pool->Results();
  int depth = w.completedDepth, score = w.bestScore;
  const HelperResult* chosen = nullptr;
  for (int i = 0; i < w.pool->ThreadCount() - 1; ++i) {
    const HelperResult& r = results[i];
    if (r.bestMove == 0 || r.pv.count < 1 || r.pv.moves[0] != r.bestMove) continue;
    if ((r.depth > depth && r.score >= score) || (r.depth == depth && r.score > score)) {
      depth = r.depth;
      score = r.score;
      chosen = &r;
    }
  }
  if (!chosen) return -1;
  w.bestMove = chosen->bestMove;
  w.bestScore = chosen->score;
  w.principalVariation = chosen->pv;
  return chosen->depth;
}

// `depth`: that of a helper's line taken as the answer (-1: the main thread's own).
void SendFinalLines(Worker& w, int depth) {
  const int lineCount = w.LineCount();
  if (lineCount == 1) {
    SendInfo(w, w.bestScore, w.principalVariation, InfoFinal, 0, depth);
    return;
  }
  // Each line shows the depth it last completed, which after a stop may be the iteration
  // before for some of them.
  SendInfo(w, w.bestScore, w.principalVariation, InfoFinal, 1, w.lines[0].depth);
  for (int k = 1; k < lineCount; ++k)
    if (w.lines[k].pv.count > 0) SendInfo(w, w.lines[k].score, w.lines[k].pv, InfoFinal, k + 1, w.lines[k].depth);
}

}  // namespace


void StartSearch(Worker& w, bool untilStop) {
  SearchShared& shared = w.shared;
  Output& out = *shared.out;
  SearchLimits& limits = w.limits;
  SearchRequest& request = w.request;
  ThreadPool& pool = *w.pool;
  // No huge page may be first touched inside the search, where its zeroing costs the clock.
  SettleTablePages();
  PrepareSearch(w);
  w.rootMoveCount = GenerateLegal(w.pos, 0, w.rootMoves);
  const int legalCount = w.rootMoveCount;
  w.RestrictRootMoves();
  w.iterationDepth = 0;

  if (w.rootMoveCount == 0) {
    const std::string info = std::string("info depth 0 score ") + (w.pos.checkers ? "mate" : "cp") + " 0";
    if (untilStop) {
      out.SendText(info + "\r\n");
      WaitForStop(w);
      out.SendLine("bestmove (none)");
    } else {
      out.SendLine(info + "\r\nbestmove (none)");
    }
    ResetSearchRequest(request);  // a request holds for one search
    ReturnHeldLines(shared.input);
    return;
  }
  // A forced move needs no thought, unless the front end wants analysis until it says stop.
  if (legalCount == 1 && !untilStop) limits.timeLimit = limits.maxTime = limits.baseTime = 0;

  w.params = &ParamsInForce(w.eval.useNetwork, *shared.networkParams);
  pool.StartHelpers();
  w.IterativeDeepening();
  // Stopped by a command or a limit, rather than ended by itself.
  const bool stopped = w.stopSearch;
  pool.StopHelpers();
  const int helperDepth = w.LineCount() == 1 && pool.HelpersRan() ? TakeBestThread(w) : -1;
  SendFinalLines(w, helperDepth);
  if (w.bestMove == 0) w.bestMove = w.rootMoves[0].move;
  // A ponder search that ended by itself still waits, unless "ponderhit" has come.
  if (untilStop && !stopped && !request.ponderHit) WaitForStop(w);
  const bool chess960 = shared.options.chess960;
  std::string text = "bestmove " + UciMoveText(w.pos, w.bestMove, chess960);
  if (shared.options.ponder)
    if (const Move reply = w.ExpectedReply()) text += " ponder " + UciMoveText(w.pos, reply, chess960);
  out.SendLine(text);
  ResetSearchRequest(request);
  ReturnHeldLines(shared.input);
}
