// A search thread's own state and the search routines that use it. The thread pool owns one
// worker per search thread (worker 0 is the main thread's); the console, the tools and the
// tests are handed one. What the workers share is elsewhere and says so: the transposition
// table, the limits and stop flag of the current search, the options, the game's keys, the
// network's weights and the tables built at start-up.
#pragma once
#include <cstdint>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "core/types.h"
#include "eval/evalstate.h"
#include "eval/featurelog.h"
#include "search/counters.h"
#include "search/hash.h"
#include "search/history.h"
#include "search/limits.h"
#include "search/params.h"
#include "search/score.h"

// A worker's answer after its last search: its best move with the score and line of the
// deepest iteration it completed.
struct HelperResult {
  Move bestMove;
  int score;
  int depth;
  PvLine pv;
};

// A line of a MultiPV search: its root move, and its score and moves as the iteration `depth`
// completed them.
struct RootLine {
  Move move;
  int score;
  int depth;
  PvLine pv;
};

class ThreadPool;

// The game keys of a worker that is given none: a search from a position with no game before.
inline const std::vector<uint64_t> NoGameKeys;

class Worker {
 public:
  // `pool`: the pool the worker belongs to (none for one that searches alone, as a datagen
  // game's does).
  Worker(int index, SearchShared& shared, TranspositionTable& table, ThreadPool* pool = nullptr)
      : limits(shared.limits),
        request(shared.request),
        stopSearch(shared.stop),
        tt(&table),
        index(index),
        shared(shared),
        pool(pool) {}
  ~Worker() { Release(); }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // The tables that are too big to sit in the object (evaluation caches, continuation
  // history); false when one cannot be had. A second call keeps what it has.
  bool Allocate();
  void Release();

  // The worker that leads its search (no helper): it keeps the depth limit, the lines and the
  // clock.
  bool IsMainThread() const { return index == 0; }

  // The search's make and unmake: they record the move in the network's log (once the network
  // has been used here) and count the ply.
  void MakeMove(Move m, UndoInfo& undo, bool givesCheck) {
    FeatureLog* log = eval.featureLog;
    if (log) LogMoveFeatures(*log, pos, m);
    ::MakeMove(pos, m, undo, givesCheck);
    if (++searchPly > selDepth) selDepth = searchPly;
    if (log) LogMoveDone(*log, pos.key);
  }
  void UnmakeMove(Move m, const UndoInfo& undo) {
    if (eval.featureLog) LogUndoFeatures(*eval.featureLog);
    ::UnmakeMove(pos, m, undo);
    searchPly--;
  }
  void MakeNullMove() {
    FeatureLog* log = eval.featureLog;
    if (log) LogNullMoveFeatures(*log, pos);
    ::MakeNullMove(pos);
    if (log) LogMoveDone(*log, pos.key);
  }
  void UnmakeNullMove(const UndoInfo& undo) {
    if (eval.featureLog) LogUndoFeatures(*eval.featureLog);
    ::UnmakeNullMove(pos, undo);
  }

  // Keeps the ply counters of code that makes moves with the search's make outside a search
  // (listing moves with their values): they are as they were when it ends.
  class PlyGuard {
   public:
    explicit PlyGuard(Worker& w) : w_(w), ply_(w.searchPly), deepest_(w.selDepth) {}
    ~PlyGuard() {
      w_.searchPly = ply_;
      w_.selDepth = deepest_;
    }
    PlyGuard(const PlyGuard&) = delete;
    PlyGuard& operator=(const PlyGuard&) = delete;

   private:
    Worker& w_;
    int ply_, deepest_;
  };

  bool StopRequested() const { return stopSearch.load(std::memory_order_relaxed); }
  void PrefetchHash(_hash key) const { tt->Prefetch(key); }
  bool ProbeHash(_hash key, _hashRec& found) { return tt->Probe(key, found, limits.hashAge); }
  void StoreHash(_hash key, int value, int depth, int bound, Move move, int eval) {
    tt->Store(key, value, depth, bound, move, eval, limits.hashAge);
  }

  void CountNode() {
    counters.nodes.store(counters.nodes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    --counters.pollCountdown;
  }

  // The searches (search.cpp, root.cpp).
  int AlphaBeta(bool pvNode, int alpha, int beta, int depth, int ply, PvLine& pvOut, bool skipPruning,
                Move excludedMove, bool cutNode);
  int Quiescence(bool pvNode, int alpha, int beta, int qdepth, int ply, PvLine& pvOut);
  // Searches rootMoves[first..n-1] (first > 0: a later MultiPV line, which leaves the best
  // move and the clock alone).
  int RootSearch(int alpha, int beta, int depth, int first, int n, PvLine& pv, Move& passBest);
  void IterativeDeepening();
  // After IterativeDeepening: the best move, score and line of the deepest iteration it
  // completed (a helper's answer).
  HelperResult CompletedResult() const { return completedResult; }
  // The reply the engine expects to bestMove, 0 when none is known.
  Move ExpectedReply();
  // Lines the search reports: the MultiPV setting, at most one per root move; helpers search
  // one line.
  int LineCount() const;
  // Keeps only the requested root moves in rootMoves[0..rootMoveCount-1], in their order; all
  // of them when none of the requested moves is there.
  void RestrictRootMoves();

  // Staged move pickers (movepick.cpp): each call hands out the next move of the node at
  // `ply` (0 when there is none); the picker's state lives in SearchStack[ply], and the caller
  // sets its pickStage to 0 before the first call. The move arguments passed by reference are
  // the caller's: a picker that finds such a move unplayable in the position sets it to 0.
  // Order: TT move, winning and equal captures (MVV-LVA), killer 1, killer 2, counter move,
  // quiets sorted by StatScore down to -4000 * depth and then the rest as generated, and last
  // the losing captures, the last one set aside first. In check: TT move, then the evasions
  // sorted. Once skipQuiets is set no more quiet moves come out.
  Move NextMove(MoveEntry* list, Move& ttMove, Move& killer1, Move& killer2, Move& counterMove, int ply,
                int depth, bool skipQuiets);
  // TT move, captures (from quiescence depth -5 on only recaptures on the previous move's
  // square), then at quiescence depth 0 the quiet checks. In check: TT move, then the evasions.
  Move NextQuiescenceMove(MoveEntry* list, const CheckInfo& ci, Move& ttMove, int ply, int qdepth,
                          Move previousMove);
  // Captures whose exchange value reaches the threshold: the TT move first, then MVV-LVA order.
  Move NextProbCutMove(MoveEntry* list, Move& ttMove, int ply, int threshold);

  // Move-ordering statistics (history.cpp). Gravity updates: move the entry towards the sign
  // of the bonus, more slowly the nearer it is to the bound, so it never passes the bound.
  void UpdateHistory(Piece pc, Square to, int bonus);
  void UpdateContinuation(int ply, Piece pc, Square to, int bonus);
  void UpdateCurrentContinuation(int ply, Piece pc, Square to, int bonus);
  // The network search's capture statistics: a bonus for the capture that was best, the same
  // penalty for the captures tried before the best move.
  void UpdateCaptureStats(Move best, int depth, const Move* captures, int count);
  // The capture history entry of a capture or promotion in the current position.
  int32_t& CaptureEntry(Move m) { return CaptureHistory[pos.PieceOn(FromOf(m))][ToOf(m)][pos.TypeOn(ToOf(m))]; }
  // History plus the continuation entries of the moves one, two and four plies back.
  int StatScore(int ply, Piece pc, Square to) const {
    return History[pc][to] + (*SearchStack[ply - 1].contHist)[pc][to] + (*SearchStack[ply - 2].contHist)[pc][to] +
           (*SearchStack[ply - 4].contHist)[pc][to];
  }
  // Learns from a quiet best move (not on the board): killers, history and continuation bonus
  // for it, the same penalty for quiets[0..count-1] tried before it, and the counter move.
  // diff is the best score minus beta.
  void UpdateQuietStats(Move move, Move previousMove, int depth, int ply, const Move* quiets, int count,
                        int diff);
  PieceToHistory* SharedContinuation() const { return &ContinuationHistory[0][0]; }
  // Zeroes every statistics table and the search stack (new game).
  void ClearHistory();
  // After a position is set: plies -1 and 0 hold no position and ply 1 the current key. The
  // game's earlier positions are kept apart, in gameKeys.
  void ResetRootStackKeys();

  // Shared with the other workers of the search (see SearchShared and TranspositionTable).
  SearchLimits& limits;
  SearchRequest& request;
  std::atomic<bool>& stopSearch;
  TranspositionTable* tt;
  // A leading worker that reports prints the search's lines and reads the input while it
  // searches (the engine's main worker); one that does not (a datagen game's) prints nothing,
  // reads nothing and stops at its own node limit.
  bool reports = true;
  // The game's positions before the root, for the repetition rule (shared with the game,
  // read-only during the search).
  const std::vector<uint64_t>* gameKeys = &NoGameKeys;
  // The numbers the search uses, chosen as it starts (ParamsInForce); the set outlives it.
  const SearchParams* params = &SpecifiedParams();

  // The position and its ply counters.
  Position pos{};
  int searchPly = 0;  // plies from the root of the search
  int selDepth = 0;   // the deepest ply this search reached
  EvalState eval;

  // Move ordering. History: quiet-move success by [piece code on the from-square][to-square],
  // kept within +-16384. ContinuationHistory: [piece code, to-square] of an earlier move
  // selects a block, indexed by [piece code, to-square] of the current move, kept within
  // +-49152; block [0][0] is the shared one used wherever there is no earlier move (4 MB, so
  // allocated apart). CounterMoves: the last quiet best reply by [piece code on the previous
  // move's to-square][that square]. Killers: two quiet best moves per ply (slot 0 the newer).
  PieceToHistory History{};
  PieceToHistory (*ContinuationHistory)[64] = nullptr;
  Move CounterMoves[16][64]{};
  // Capture success by [piece code][to-square][captured type], within +-16384; only the
  // network search keeps and reads it.
  int32_t CaptureHistory[16][64][8]{};
  Move Killers[KillerPlies][2]{};
  SearchStackTable SearchStack{};
  // Null-move verification: null moves by nmpColor are refused below nmpMinPly (0: none).
  int nmpMinPly = 0;
  int nmpColor = -1;

  ThreadCounters counters{0, 16383};

  // What the last search left: it survives until the next search.
  Move bestMove = 0;
  int iterationDepth = 0;
  int completedDepth = 0;  // deepest iteration finished
  int rootMoveCount = 0;
  int bestScore = NoScore;
  PvLine principalVariation{};
  MoveList rootMoves{};
  // The answer as the deepest completed iteration left it: a stop inside an iteration leaves
  // bestMove, bestScore and principalVariation with what a pass had found so far, which may
  // be a bound or a single move.
  HelperResult completedResult{};
  // The main thread's MultiPV lines: those of the last completed iteration, in order (what a
  // stop reports), and those the current iteration has completed so far.
  RootLine lines[MaxMultiPv];
  RootLine freshLines[MaxMultiPv];

  // What it printed last (a line the same as the last is not printed again).
  int lastInfoDepth = 0;
  int lastInfoMove = 0;
  int lastInfoScore = 0;

  const int index;  // 0: the worker that leads its search
  // The rest of what the search shares (options, clock, input, output), and the pool; read
  // when the search starts, checks its limits and prints, never per node (so they sit apart
  // from the fields the search reads at every node).
  SearchShared& shared;
  ThreadPool* pool;

 private:
  // The periodic check: input and clock for the reporting worker, the node limit otherwise.
  void CheckLimits();
  void PrefetchEntries();
  void PrefetchPawnEntry();
  bool HasLegalMove();
  bool IsRepetition(int ply);
  int StaticEvaluation(int ply, int ttEval);
  bool SkipsDepth(int depth) const;
  bool SearchLine(int pvIndex, int lineCount, int& score, PvLine& pv, Move& passBest);
  void SortFreshLines(int count);
  void KeepCompletedLines(int done, int count);
  void ScoreCaptures(MoveEntry* list, int count);
  void GenerateScoredCaptures(MoveEntry* list, StackEntry& st);
  void GenerateScoredEvasions(MoveEntry* list, StackEntry& st);
  Move NextEvasion(MoveEntry* list, StackEntry& st, Move ttMove);
  Move FirstEvasion(MoveEntry* list, StackEntry& st, Move ttMove);
  bool PlayableQuiet(Move m);
  void PointStackAtSharedBlock();
};
