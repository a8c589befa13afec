#pragma once

// The string library's pattern functions (find, match, gmatch, gsub) for script runs. The interpreter's own ones
// run inside a single C call that no hook can interrupt, so that a pattern that backtracks without end would freeze
// the viewer; these behave the same but call back every so many steps, so that a run's time limit ends them too.

struct lua_State;

namespace skylarq {

/// Called every so many matching steps; raises a Lua error when the run has to end, and returns otherwise.
using PatternBudget = void (*)(lua_State*);

/// Replaces find, match, gmatch and gsub in the global string table (and so in the string methods) of `lua`.
void OpenPatternFunctions(lua_State* lua, PatternBudget budget);

}  // namespace skylarq
