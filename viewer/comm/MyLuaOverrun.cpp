// What a client does after a run went on well past its time limit.
#include <lua.hpp>

#include "MyLua.h"
#include "MyLuaRun.h"

namespace krv {

namespace {

// The message of an expression stopped for good, as a run stopped by the limit gives.
constexpr const char* kStopped = "expression stopped: time limit exceeded";

}  // namespace

void TMyLua::ContainOverrun() {
    lua_State* L = fL.get();
    const int running = fRunning;
    // A finalizer that runs meanwhile gets a budget of its own, and the hook.
    fBudget.Start();
    SetHook(THook::kEveryStep);
    lua_pushcfunction(L, ForgetGlobals);
    lua_pushinteger(L, running);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) lua_pop(L, 1);
    fBudget.Start();  // spent or not, this work is not the next run's
}

// Argument 1: the expression that overran, or -1. Every own field of the global table goes
// (the library set is reached through its metatable); the expressions' functions are set
// again from the registry, where the calls take them.
int TMyLua::ForgetGlobals(lua_State* L) {
    TMyLua* self = Self(L);
    const lua_Integer running = lua_tointeger(L, 1);
    if (running >= 0 && static_cast<size_t>(running) < self->fExps.size()) {
        TExp& e = self->fExps[static_cast<size_t>(running)];
        if (e.ref != kNoRef && ++e.overruns >= 2) {
            lua_pushcfunction(L, StoppedExpression);
            const int stopped = luaL_ref(L, LUA_REGISTRYINDEX);
            luaL_unref(L, LUA_REGISTRYINDEX, e.ref);
            e.ref = stopped;
            e.bounded = false;
            e.failing = true;
        }
    }
    lua_pushglobaltable(L);
    const int globals = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, globals)) {
        lua_pop(L, 1);
        lua_pushvalue(L, -1);
        lua_pushnil(L);
        lua_rawset(L, globals);  // clearing a field during the walk is allowed
    }
    for (size_t i = 0; i < self->fExps.size(); ++i) {
        if (self->fExps[i].ref == kNoRef) continue;
        lua_pushstring(L, ExpName(static_cast<int>(i)).c_str());
        lua_rawgeti(L, LUA_REGISTRYINDEX, self->fExps[i].ref);
        lua_rawset(L, globals);
    }
    return 0;
}

int TMyLua::StoppedExpression(lua_State* L) {
    return luaL_error(L, "%s", kStopped);
}

}  // namespace krv
