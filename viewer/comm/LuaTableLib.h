#pragma once

struct lua_State;

namespace krv {

class TEvalBudget;

// Replaces, in the table library at the top of L's stack, the functions whose C loops
// run over a count that the expression chooses (insert, remove, move, sort, concat,
// unpack). Counts that no table within the memory limit can have are refused, and the
// work of the others is charged to budget, one step per element (sort: n log n, before
// it starts), so a loop of such calls ends in time like any other. budget must outlive
// the state.
void InstallTableLib(lua_State* L, TEvalBudget& budget);

}  // namespace krv
