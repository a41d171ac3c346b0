#include "LuaTableLib.h"

#include <chrono>
#include <climits>
#include <lua.hpp>
#include <string>

#include "EvalBudget.h"
#include "LuaStringLib.h"
#include "LuaWrapped.h"

namespace krv {

namespace {

// A real table this long cannot fit the memory limit; only __len can claim it.
constexpr lua_Integer kMaxTableSpan = lua_Integer{1} << 22;

// Upvalues of every function here: 1 the stock function, 2 the budget.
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

// The functions below check their arguments in their own frame, in the stock library's
// order and words: an error raised there carries the caller's position and the name the
// caller used, which a stock function called from here would lose ("bad argument #1 to
// '?'"). Those that can fail after their checks (insert, remove, concat, sort) do their
// work here too.

constexpr int kTabR = 1;  // read
constexpr int kTabW = 2;  // write
constexpr int kTabL = 4;  // length

bool HasField(lua_State* L, const char* key, int n) {
    lua_pushstring(L, key);
    return lua_rawget(L, -n) != LUA_TNIL;
}

// A table, or anything whose metatable gives the operations asked for.
void CheckTab(lua_State* L, int arg, int what) {
    if (lua_type(L, arg) == LUA_TTABLE) return;
    int n = 1;
    if (lua_getmetatable(L, arg) && (!(what & kTabR) || HasField(L, "__index", ++n)) &&
        (!(what & kTabW) || HasField(L, "__newindex", ++n)) &&
        (!(what & kTabL) || HasField(L, "__len", ++n))) {
        lua_pop(L, n);
    } else {
        luaL_checktype(L, arg, LUA_TTABLE);  // raises
    }
}

lua_Integer LengthOf(lua_State* L, int arg, int what) {
    CheckTab(L, arg, what | kTabL);
    return luaL_len(L, arg);
}

int Insert(lua_State* L) {
    const lua_Integer size = LengthOf(L, 1, kTabW);
    if (size > kMaxTableSpan) return luaL_error(L, "table too long");
    const lua_Integer e = size + 1;  // first empty element
    lua_Integer pos = e;
    switch (lua_gettop(L)) {
        case 2:
            break;
        case 3: {
            pos = luaL_checkinteger(L, 2);
            luaL_argcheck(L, static_cast<lua_Unsigned>(pos) - 1u < static_cast<lua_Unsigned>(e), 2,
                          "position out of bounds");
            Charge(L, Span(pos, e));
            for (lua_Integer i = e; i > pos; --i) {
                lua_geti(L, 1, i - 1);
                lua_seti(L, 1, i);
            }
            break;
        }
        default:
            return luaL_error(L, "wrong number of arguments to 'insert'");
    }
    lua_seti(L, 1, pos);
    return 0;
}

int Remove(lua_State* L) {
    const lua_Integer size = LengthOf(L, 1, kTabW);
    if (size > kMaxTableSpan) return luaL_error(L, "table too long");
    lua_Integer pos = luaL_optinteger(L, 2, size);
    if (pos != size) {
        luaL_argcheck(L, static_cast<lua_Unsigned>(pos) - 1u <= static_cast<lua_Unsigned>(size), 1,
                      "position out of bounds");
    }
    Charge(L, Span(pos, size) + 1);
    lua_geti(L, 1, pos);
    for (; pos < size; ++pos) {
        lua_geti(L, 1, pos + 1);
        lua_seti(L, 1, pos);
    }
    lua_pushnil(L);
    lua_seti(L, 1, pos);
    return 1;
}

// move(a1, f, e, t [, a2]) loops e - f + 1 times.
int Move(lua_State* L) {
    const lua_Integer f = luaL_checkinteger(L, 2);
    const lua_Integer e = luaL_checkinteger(L, 3);
    const lua_Integer t = luaL_checkinteger(L, 4);
    const int tt = !lua_isnoneornil(L, 5) ? 5 : 1;
    CheckTab(L, 1, kTabR);
    CheckTab(L, tt, kTabW);
    if (e >= f) {
        luaL_argcheck(L, f > 0 || e < LUA_MAXINTEGER + f, 3, "too many elements to move");
        const lua_Integer n = e - f + 1;
        luaL_argcheck(L, t <= LUA_MAXINTEGER - n + 1, 4, "destination wrap around");
        if (n > kMaxTableSpan) return luaL_error(L, "too many elements to move");
        Charge(L, static_cast<lua_Unsigned>(n));
    }
    return CallWrapped(L);
}

// One element of concat, with the stock library's check.
void AddField(lua_State* L, std::string& out, lua_Integer i) {
    lua_geti(L, 1, i);
    if (!lua_isstring(L, -1))
        luaL_error(L, "invalid value (%s) at index %I in table for 'concat'", luaL_typename(L, -1),
                   i);
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    if (len > kMaxTextBytes - out.size()) luaL_error(L, "%s", kTextTooLong);
    Charge(L, 1 + len / 16);
    out.append(s, len);
    lua_pop(L, 1);
}

// concat(t, sep, i, j): the growing result is checked against the text limit at every
// element, not only when it is complete.
int Concat(lua_State* L) {
    lua_Integer last = LengthOf(L, 1, kTabR);
    size_t lsep = 0;
    const char* sep = luaL_optlstring(L, 2, "", &lsep);
    lua_Integer i = luaL_optinteger(L, 3, 1);
    last = luaL_optinteger(L, 4, last);
    std::string out;
    for (; i < last; ++i) {
        AddField(L, out, i);
        if (lsep > kMaxTextBytes - out.size()) luaL_error(L, "%s", kTextTooLong);
        out.append(sep, lsep);
    }
    if (i == last) AddField(L, out, i);
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

// unpack pushes one value per element.
int Unpack(lua_State* L) {
    lua_Integer i = luaL_optinteger(L, 2, 1);
    const lua_Integer e = lua_isnoneornil(L, 3) ? luaL_len(L, 1) : luaL_checkinteger(L, 3);
    if (i > e) return 0;
    lua_Unsigned n = static_cast<lua_Unsigned>(e) - static_cast<lua_Unsigned>(i);
    if (n >= static_cast<unsigned int>(INT_MAX) || !lua_checkstack(L, static_cast<int>(++n)))
        return luaL_error(L, "too many results to unpack");
    Charge(L, n);
    for (; i < e; ++i) lua_geti(L, 1, i);
    lua_geti(L, 1, e);
    return static_cast<int>(n);
}

// --- sort: the stock library's quicksort, run in this frame so that its errors carry the
// caller's position.

using TIdx = unsigned int;
// Below this many elements the pivot is the middle one.
constexpr TIdx kRandomLimit = 100u;

unsigned int RandomizePivot() {
    const auto t = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    return static_cast<unsigned int>(t ^ (t >> 32));
}

void Set2(lua_State* L, TIdx i, TIdx j) {
    lua_seti(L, 1, i);
    lua_seti(L, 1, j);
}

// a < b, by the order function at index 2 or by "<".
bool SortLess(lua_State* L, int a, int b) {
    if (lua_isnil(L, 2)) return lua_compare(L, a, b, LUA_OPLT) != 0;
    lua_pushvalue(L, 2);
    lua_pushvalue(L, a - 1);  // -1: the function above it
    lua_pushvalue(L, b - 2);  // -2: the function and a
    lua_call(L, 2, 1);
    const bool less = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return less;
}

// With the pivot P at a[up - 1] and on the stack: arranges a[lo .. up] around it and
// returns P's final place.
TIdx Partition(lua_State* L, TIdx lo, TIdx up) {
    TIdx i = lo;      // incremented before its first use
    TIdx j = up - 1;  // decremented before its first use
    for (;;) {
        while (lua_geti(L, 1, ++i), SortLess(L, -1, -2)) {
            if (i == up - 1) luaL_error(L, "invalid order function for sorting");
            lua_pop(L, 1);
        }
        while (lua_geti(L, 1, --j), SortLess(L, -3, -1)) {
            if (j < i) luaL_error(L, "invalid order function for sorting");
            lua_pop(L, 1);
        }
        if (j < i) {
            lua_pop(L, 1);
            Set2(L, up - 1, i);
            return i;
        }
        Set2(L, i, j);
    }
}

TIdx ChoosePivot(TIdx lo, TIdx up, unsigned int rnd) {
    const TIdx r4 = (up - lo) / 4;
    return rnd % (r4 * 2) + (lo + r4);
}

void AuxSort(lua_State* L, TIdx lo, TIdx up, unsigned int rnd) {
    while (lo < up) {
        lua_geti(L, 1, lo);
        lua_geti(L, 1, up);
        if (SortLess(L, -1, -2))
            Set2(L, lo, up);
        else
            lua_pop(L, 2);
        if (up - lo == 1) break;
        TIdx p = up - lo < kRandomLimit || rnd == 0 ? (lo + up) / 2 : ChoosePivot(lo, up, rnd);
        lua_geti(L, 1, p);
        lua_geti(L, 1, lo);
        if (SortLess(L, -2, -1)) {
            Set2(L, p, lo);
        } else {
            lua_pop(L, 1);
            lua_geti(L, 1, up);
            if (SortLess(L, -1, -2))
                Set2(L, p, up);
            else
                lua_pop(L, 2);
        }
        if (up - lo == 2) break;
        lua_geti(L, 1, p);  // the pivot
        lua_pushvalue(L, -1);
        lua_geti(L, 1, up - 1);
        Set2(L, p, up - 1);
        p = Partition(L, lo, up);
        TIdx n = 0;
        // Recurse into the shorter side, loop on the longer one.
        if (p - lo < up - p) {
            AuxSort(L, lo, p - 1, rnd);
            n = p - lo;
            lo = p + 1;
        } else {
            AuxSort(L, p + 1, up, rnd);
            n = up - p;
            up = p - 1;
        }
        if ((up - lo) / 128 > n) rnd = RandomizePivot();  // badly balanced: randomize
    }
}

// sort is charged before it starts: one call over a table that fills the memory limit
// would run for seconds.
int Sort(lua_State* L) {
    const lua_Integer n = LengthOf(L, 1, kTabR | kTabW);
    if (n > 1) {
        luaL_argcheck(L, n < INT_MAX, 1, "array too big");
        if (!lua_isnoneornil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
        lua_settop(L, 2);
        lua_Unsigned log = 1;
        while ((lua_Unsigned{1} << log) < static_cast<lua_Unsigned>(n) && log < 63) ++log;
        Charge(L, static_cast<lua_Unsigned>(n) * log);
        AuxSort(L, 1, static_cast<TIdx>(n), 0);
    }
    return 0;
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
