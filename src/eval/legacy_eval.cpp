/*
 * Defines each thread's evaluation state and allocates the calling thread's tables.
 */
#include "eval/legacy_eval.h"

thread_local constinit EvalState threadEval{};

void InitEvaluation() { threadEval.Allocate(); }
