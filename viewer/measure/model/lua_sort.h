#pragma once

// The table library's sort for script runs. The interpreter's own one compares values without a comparator inside a
// single C call that no hook can interrupt, so that sorting a large table could outlast a run's time limit; this one
// sorts the same way but calls back every so many comparisons, so that the time limit ends it too.

#include "viewer/measure/model/lua_patterns.h"

namespace skylarq {

/// Replaces sort in the global table library of `lua`; `budget` is called every so many comparisons.
void OpenSortFunction(lua_State* lua, PatternBudget budget);

}  // namespace skylarq
