#include "search/main_worker.h"

Position& pos = MainWorker().pos;
int& searchPly = MainWorker().searchPly;
int& selDepth = MainWorker().selDepth;
EvalState& threadEval = MainWorker().eval;
PieceToHistory& History = MainWorker().History;
Move (&CounterMoves)[16][64] = MainWorker().CounterMoves;
Move (&Killers)[KillerPlies][2] = MainWorker().Killers;
SearchStackTable& SearchStack = MainWorker().SearchStack;
ThreadCounters& counters = MainWorker().counters;
Move& bestMove = MainWorker().bestMove;
int& iterationDepth = MainWorker().iterationDepth;
int& completedDepth = MainWorker().completedDepth;
int& rootMoveCount = MainWorker().rootMoveCount;
int& bestScore = MainWorker().bestScore;
PvLine& principalVariation = MainWorker().principalVariation;
MoveList& rootMoves = MainWorker().rootMoves;
int& lastInfoDepth = MainWorker().lastInfoDepth;
int& lastInfoMove = MainWorker().lastInfoMove;
int& lastInfoScore = MainWorker().lastInfoScore;
