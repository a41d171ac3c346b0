// The functions a client's expressions call (KRV_READ_TAG and the date, formatting and
// choice functions).
#include <array>
#include <cmath>
#include <cstdio>
#include <exception>
#include <lua.hpp>
#include <string>
#include <string_view>

#include "DateTime.h"
#include "DateTimeFormat.h"
#include "FloatPattern.h"
#include "MyLua.h"

namespace krv {

namespace {

// Host functions run inside Lua frames: a C++ exception must not cross them (the C++
// build of Lua would turn it into a status without a message). Lua errors are not
// std::exception and pass through.
template <lua_CFunction F>
int Guarded(lua_State* L) {
    char msg[256];
    try {
        return F(L);
    } catch (const std::exception& e) {
        std::snprintf(msg, sizeof msg, "%s", e.what());
    }
    return luaL_error(L, "%s", msg);
}

void PushIntegerPart(lua_State* L, double v) {
    const double t = std::trunc(v);
    // Inside the 64-bit range (the upper bound 2^63 itself is outside it).
    if (t >= -9223372036854775808.0 && t < 9223372036854775808.0)
        lua_pushinteger(L, static_cast<lua_Integer>(t));
    else
        lua_pushnumber(L, v);
}

std::tm NowFields() {
    std::tm tm{};
    SplitWireTime(LocalNowSeconds(), tm);
    return tm;
}

}  // namespace

const luaL_Reg TMyLua::kHost[kHostCount] = {
    {"KRV_READ_TAG", Guarded<KRV_READ_TAG>},
    {"KRV_Year", Guarded<KRV_Year>},
    {"KRV_Month", Guarded<KRV_Month>},
    {"KRV_Day", Guarded<KRV_Day>},
    {"KRV_Hour", Guarded<KRV_Hour>},
    {"KRV_Minute", Guarded<KRV_Minute>},
    {"KRV_Second", Guarded<KRV_Second>},
    {"KRV_Now", Guarded<KRV_Now>},
    {"KRV_FormatDateTime", Guarded<KRV_FormatDateTime>},
    {"KRV_IIF", Guarded<KRV_IIF>},
    {"KRV_FORMAT", Guarded<KRV_FORMAT>},
    {"KRV_TONUM", Guarded<KRV_TONUM>},
};

std::span<const char* const> TMyLua::HostNames() {
    static const std::array<const char*, kHostCount> names = [] {
        std::array<const char*, kHostCount> n{};
        for (size_t i = 0; i < kHostCount; ++i) n[i] = kHost[i].name;
        return n;
    }();
    return names;
}

int TMyLua::PushHostFunctions(lua_State* L, uint32_t mask) {
    int n = 0;
    for (size_t i = 0; i < kHostCount; ++i) {
        if (mask & (uint32_t{1} << i)) {
            lua_pushcfunction(L, kHost[i].func);
            ++n;
        }
    }
    return n;
}

// --- functions for expressions

// Texts up to this length are copied without a charge, so the usual tag read makes no
// budget check; a longer one costs a step per 16 bytes, as the string functions count, so
// that a bounded expression reading a long text many times still ends within the limits.
constexpr size_t kFreeTextBytes = 4096;

void TMyLua::ChargeText(lua_State* L, size_t bytes) {
    if (bytes < kFreeTextBytes) return;
    TEvalBudget& budget = Self(L)->fBudget;
    if (!budget.Spend(static_cast<long>(bytes / 16))) luaL_error(L, "%s", budget.Message());
}

int TMyLua::KRV_READ_TAG(lua_State* L) {
    const lua_Integer idx = lua_tointegerx(L, 1, nullptr);
    lua_settop(L, 0);
    TMyLua* self = Self(L);
    if (idx < 0 || static_cast<size_t>(idx) >= self->fTagList.size()) {
        lua_pushnil(L);
        return 1;
    }
    TSVVal1& cell = self->fTagList[static_cast<size_t>(idx)]->cell;
    if (!self->fbActive && cell.fTy != tyNone) {
        // No live subscription: the value is gone (number and text stay as they were).
        cell.fTy = tyNone;
        cell.fbDirty = true;
    }
    switch (cell.fTy) {
        case tySTRING:
            ChargeText(L, cell.fstr.size());
            lua_pushlstring(L, cell.fstr.data(), cell.fstr.size());
            break;
        case tyDouble:
            lua_pushnumber(L, cell.fdbl);
            break;
        case tyInt:
            PushIntegerPart(L, cell.fdbl);
            break;
        default:
            lua_pushnil(L);
            break;
    }
    return 1;
}

int TMyLua::KRV_Year(lua_State* L) {
    lua_pushinteger(L, NowFields().tm_year + 1900);
    return 1;
}

int TMyLua::KRV_Month(lua_State* L) {
    lua_pushinteger(L, NowFields().tm_mon + 1);
    return 1;
}

int TMyLua::KRV_Day(lua_State* L) {
    lua_pushinteger(L, NowFields().tm_mday);
    return 1;
}

int TMyLua::KRV_Hour(lua_State* L) {
    lua_pushinteger(L, NowFields().tm_hour);
    return 1;
}

int TMyLua::KRV_Minute(lua_State* L) {
    lua_pushinteger(L, NowFields().tm_min);
    return 1;
}

int TMyLua::KRV_Second(lua_State* L) {
    lua_pushinteger(L, NowFields().tm_sec);
    return 1;
}

int TMyLua::KRV_Now(lua_State* L) {
    lua_pushinteger(L, LocalNowSeconds());
    return 1;
}

int TMyLua::KRV_FormatDateTime(lua_State* L) {
    std::string out;
    bool ok = false;
    TEvalBudget& budget = Self(L)->fBudget;
    if (lua_type(L, 1) == LUA_TSTRING && lua_type(L, 2) == LUA_TNUMBER) {
        size_t n = 0;
        const char* pattern = lua_tolstring(L, 1, &n);
        const double t =
            lua_isinteger(L, 2) ? static_cast<double>(lua_tointeger(L, 2)) : lua_tonumber(L, 2);
        // A long pattern is charged as it is formatted, so the limits end it like any loop.
        ok = FormatDateTimePattern(std::string_view(pattern, n), t, out, [&budget](uint64_t steps) {
            return budget.Spend(TEvalBudget::Steps(steps));
        });
    }
    if (!ok && budget.Spent()) return luaL_error(L, "%s", budget.Message());
    if (ok)
        lua_pushlstring(L, out.data(), out.size());
    else
        lua_pushliteral(L, "ERROR");
    return 1;
}

int TMyLua::KRV_IIF(lua_State* L) {
    lua_settop(L, 3);
    bool holds = false;
    if (lua_type(L, 1) == LUA_TBOOLEAN)
        holds = lua_toboolean(L, 1);
    else if (lua_type(L, 1) == LUA_TNUMBER)
        holds = !(lua_tonumber(L, 1) == 0.0);  // NaN holds
    // Any other condition (nil, a text, ...) does not hold.
    lua_pushvalue(L, holds ? 2 : 3);
    return 1;
}

int TMyLua::KRV_FORMAT(lua_State* L) {
    if (lua_type(L, 1) == LUA_TSTRING && lua_type(L, 2) == LUA_TNUMBER) {
        size_t n = 0;
        const char* pattern = lua_tolstring(L, 1, &n);
        ChargeText(L, n);
        std::string out;
        if (FormatFloatPattern(std::string_view(pattern, n), lua_tonumber(L, 2), out)) {
            lua_pushlstring(L, out.data(), out.size());
            return 1;
        }
    }
    const int t = lua_type(L, 3);
    if (t == LUA_TSTRING || t == LUA_TNUMBER) {
        lua_pushvalue(L, 3);
        lua_tolstring(L, -1, nullptr);  // a number default becomes its text
    } else {
        lua_pushliteral(L, "");
    }
    return 1;
}

int TMyLua::KRV_TONUM(lua_State* L) {
    if (lua_type(L, 1) == LUA_TNUMBER) {
        lua_pushnumber(L, lua_tonumber(L, 1));
        return 1;
    }
    int ok = 0;
    const double d = lua_gettop(L) >= 2 ? lua_tonumberx(L, 2, &ok) : 0.0;
    lua_pushnumber(L, ok ? d : 0.0);
    return 1;
}

}  // namespace krv
