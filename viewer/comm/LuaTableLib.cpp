#include "LuaTableLib.h"

#include <lua.hpp>

#include "EvalBudget.h"
#include "LuaWrapped.h"

namespace krv {

namespace {

// A real table this long cannot fit the memory limit; only __len can claim it.
constexpr lua_Integer kMaxTableSpan = lua_Integer{1} << 22;

// Upvalues of every wrapper: 1 the stock function, 2 the budget.
TEvalBudget& BudgetOf(lua_State* L) {
    return *static_cast<TEvalBudget*>(lua_touserdata(L, lua_upvalueindex(2)));
}

// Charges steps (saturated at what the budget can ever allow); a spent budget ends the
// call with its message.
void Charge(lua_State* L, lua_Unsigned steps) {
    TEvalBudget& budget = BudgetOf(L);
    constexpr auto kMost = static_cast<lua_Unsigned>(TEvalBudget::kStepLimit) + 1;
    if (!budget.Spend(static_cast<long>(steps < kMost ? steps : kMost)))
        luaL_error(L, "%s", budget.Message());
}

// Elements from i to j, both included.
lua_Unsigned Span(lua_Integer i, lua_Integer j) {
    return j < i ? 0 : static_cast<lua_Unsigned>(j) - static_cast<lua_Unsigned>(i) + 1;
}

// insert(t, [pos,] v) and remove(t [, pos]) move the elements from pos up to #t; without
// a position they work at the end.
int InsertOrRemove(lua_State* L, int posArgs) {
    lua_Integer len = 0;
    lua_Unsigned moved = 1;
    if (lua_type(L, 1) == LUA_TTABLE) {
        len = luaL_len(L, 1);
        if (len > kMaxTableSpan) return luaL_error(L, "table too long");
        if (lua_gettop(L) >= posArgs) {
            int ok = 0;
            const lua_Integer pos = lua_tointegerx(L, 2, &ok);
            if (ok) moved = Span(pos, len) + 1;
        }
    }
    const int n = CallWrapped(L);
    Charge(L, moved);
    return n;
}

int Insert(lua_State* L) {
    return InsertOrRemove(L, 3);
}

int Remove(lua_State* L) {
    return InsertOrRemove(L, 2);
}

// move(a1, f, e, ...) loops e - f + 1 times.
int Move(lua_State* L) {
    int fOk = 0, eOk = 0;
    const lua_Integer f = lua_tointegerx(L, 2, &fOk);
    const lua_Integer e = lua_tointegerx(L, 3, &eOk);
    const lua_Unsigned span = fOk && eOk ? Span(f, e) : 0;
    if (span > static_cast<lua_Unsigned>(kMaxTableSpan))
        return luaL_error(L, "too many elements to move");
    const int n = CallWrapped(L);
    Charge(L, span);
    return n;
}

// sort is charged before it starts: one call over a table that fills the memory limit
// would run for seconds.
int Sort(lua_State* L) {
    if (lua_type(L, 1) == LUA_TTABLE) {
        const lua_Integer len = luaL_len(L, 1);
        if (len > 1) {
            lua_Unsigned log = 1;
            while ((lua_Unsigned{1} << log) < static_cast<lua_Unsigned>(len) && log < 63) ++log;
            const lua_Unsigned n = static_cast<lua_Unsigned>(len);
            Charge(L, n > (~lua_Unsigned{0}) / log ? ~lua_Unsigned{0} : n * log);
        }
    }
    return CallWrapped(L);
}

// concat(t, sep, i, j) visits j - i + 1 elements.
int Concat(lua_State* L) {
    lua_Unsigned span = 0;
    if (lua_type(L, 1) == LUA_TTABLE) {
        int iOk = 1, jOk = 1;
        const lua_Integer i = lua_isnoneornil(L, 3) ? 1 : lua_tointegerx(L, 3, &iOk);
        const lua_Integer j = lua_isnoneornil(L, 4) ? luaL_len(L, 1) : lua_tointegerx(L, 4, &jOk);
        if (iOk && jOk) span = Span(i, j);
    }
    const int n = CallWrapped(L);
    Charge(L, span);
    return n;
}

// unpack pushes one value per element.
int Unpack(lua_State* L) {
    const int n = CallWrapped(L);
    Charge(L, static_cast<lua_Unsigned>(n));
    return n;
}

}  // namespace

void InstallTableLib(lua_State* L, TEvalBudget& budget) {
    const int table = lua_absindex(L, -1);
    static const luaL_Reg kWrapped[] = {{"insert", Insert}, {"remove", Remove}, {"move", Move},
                                        {"sort", Sort},     {"concat", Concat}, {"unpack", Unpack}};
    for (const auto& fn : kWrapped) {
        lua_getfield(L, table, fn.name);
        lua_pushlightuserdata(L, &budget);
        lua_pushcclosure(L, fn.func, 2);
        lua_setfield(L, table, fn.name);
    }
}

}  // namespace krv
