// Transitional: the main worker's state by the names it had as a thread's globals, for the
// console, the tools and the tests until they are handed the engine's worker. The search and
// everything below it never include this.
#pragma once
#include "search/threads.h"
#include "search/worker.h"

extern Position& pos;
extern int& searchPly;
extern int& selDepth;
extern EvalState& threadEval;
extern PieceToHistory& History;
extern Move (&CounterMoves)[16][64];
extern Move (&Killers)[KillerPlies][2];
extern SearchStackTable& SearchStack;
extern ThreadCounters& counters;
extern Move& bestMove;
extern int& iterationDepth;
extern int& completedDepth;
extern int& rootMoveCount;
extern int& bestScore;
extern PvLine& principalVariation;
extern MoveList& rootMoves;
extern int& lastInfoDepth;
extern int& lastInfoMove;
extern int& lastInfoScore;

// Start-up work: the main worker's tables.
inline void InitEvaluation() { MainWorker().Allocate(); }

inline void ClearHistory() { MainWorker().ClearHistory(); }
inline void ClearEvalTables() { MainWorker().eval.Clear(); }
inline void ResetRootStackKeys() { MainWorker().ResetRootStackKeys(); }
inline void IterativeDeepening() { MainWorker().IterativeDeepening(); }

inline void MakeMove(Move m, UndoInfo& undo, bool givesCheck) { MainWorker().MakeMove(m, undo, givesCheck); }
inline void UnmakeMove(Move m, const UndoInfo& undo) { MainWorker().UnmakeMove(m, undo); }
inline void MakeNullMove() { MainWorker().MakeNullMove(); }
inline void UnmakeNullMove(const UndoInfo& undo) { MainWorker().UnmakeNullMove(undo); }
