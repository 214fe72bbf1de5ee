/*
 * Gives each thread its own counters, constant-initialised before any use.
 */
#include "search/counters.h"

thread_local constinit ThreadCounters counters = {0, 16383};
