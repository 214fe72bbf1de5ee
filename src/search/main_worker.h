// Transitional, for the tests and benchmarks alone: the program engine's main worker by the
// names its state had as a thread's globals, until they are handed an engine (TestEngine) or a
// worker. The program never uses these: its main runs the program engine, and every command
// works on the engine it is given. search/main_worker.cpp also defines the other old names
// on the program engine that the headers declare "for the tests" (MainTable(), MainShared(),
// MainPool(), the old free calls of the console and the tools), and wires the board's
// SetBoard to the program engine's game; the program links none of it.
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
