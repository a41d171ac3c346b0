// The library set of a client's state and the guards around it: what a screen's
// expressions can reach, and what none of them can change for the others.
#include <cstdint>
#include <cstdio>
#include <lua.hpp>

#include "DebugLog.h"
#include "LuaStringLib.h"
#include "LuaTableLib.h"
#include "LuaWrapped.h"
#include "MyLua.h"

namespace krv {

namespace {

// A full garbage collection charges one step per this many bytes in use.
constexpr size_t kGcBytesPerStep = 16;

// The viewer has no console: print goes to the debug log.
int Print(lua_State* L) {
    const int n = lua_gettop(L);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= n; ++i) {
        if (i > 1) luaL_addchar(&b, '\t');
        luaL_tolstring(L, i, nullptr);
        luaL_addvalue(&b);
    }
    luaL_pushresult(&b);
    DebugLog("lua: %s", lua_tostring(L, -1));
    return 0;
}

// The base functions replaced here check their arguments in their own frame, in the
// stock library's order and words, and do their work there too: an error raised from a
// stock function called by a wrapper would lose the caller's position and the name
// ("bad argument #1 to '?'").

// Slot of load's reader that keeps the last piece alive while the parser reads it.
constexpr int kReaderSlot = 5;

// Compiling costs about as much per byte of text as a step: a loop of loads of a long text
// would otherwise run for many times the time limit between two readings of the clock.
bool ChargeCompile(TEvalBudget& budget, size_t bytes) {
    return budget.Spend(TEvalBudget::Steps(uint64_t{bytes} + 1));
}

// data: the state's budget.
const char* LoadReader(lua_State* L, void* data, size_t* size) {
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
    lua_replace(L, kReaderSlot);
    const char* piece = lua_tolstring(L, kReaderSlot, size);
    auto& budget = *static_cast<TEvalBudget*>(data);
    if (!ChargeCompile(budget, *size)) luaL_error(L, "%s", budget.Message());
    return piece;
}

// setmetatable: no __gc, since finalizers run with hooks off and a __gc loop would
// escape the instruction limit.
int NoGcSetMetatable(lua_State* L) {
    const int t = lua_type(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_argcheck(L, t == LUA_TNIL || t == LUA_TTABLE, 2, "nil or table expected");
    if (luaL_getmetafield(L, 1, "__metatable") != LUA_TNIL)
        return luaL_error(L, "cannot change a protected metatable");
    if (t == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        if (lua_rawget(L, 2) != LUA_TNIL)
            return luaL_error(L, "__gc metamethods are not available");
        lua_pop(L, 1);
    }
    lua_settop(L, 2);
    lua_setmetatable(L, 1);
    return 1;
}

void WrapField(lua_State* L, int table, const char* name, lua_CFunction wrapper) {
    table = lua_absindex(L, table);
    lua_getfield(L, table, name);
    lua_pushcclosure(L, wrapper, 1);
    lua_setfield(L, table, name);
}

}  // namespace

// Message handler put in front of the one an expression gives xpcall. Lua runs a handler
// with hooks off when the error came from the hook, so a handler that loops would never
// be stopped: once the budget is spent the expression's handler is skipped and the
// limit's message stands.
int TMyLua::SkipHandlerWhenStopped(lua_State* L) {
    const TMyLua* self = Self(L);
    if (self->fBudget.Spent()) {
        lua_pushstring(L, self->fBudget.Message());
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// load: text chunks only (a crafted binary chunk can break the VM). It can run long in C
// on one call, so it charges the budget by the text's length first (a reader's pieces as
// they come): the time limit (which starts at the first charge) also covers a run that
// begins with it.
int TMyLua::TextLoad(lua_State* L) {
    TMyLua* self = Self(L);
    size_t len = 0;
    const char* s = lua_tolstring(L, 1, &len);
    if (!ChargeCompile(self->fBudget, s ? len : 0))
        return luaL_error(L, "%s", self->fBudget.Message());
    luaL_optstring(L, 3, "bt");  // checked as the stock load checks it; "t" is used
    const int env = !lua_isnone(L, 4) ? 4 : 0;
    int status = LUA_OK;
    if (s) {
        const char* name = luaL_optstring(L, 2, s);
        status = luaL_loadbufferx(L, s, len, name, "t");
    } else {
        const char* name = luaL_optstring(L, 2, "=(load)");
        luaL_checktype(L, 1, LUA_TFUNCTION);
        lua_settop(L, kReaderSlot);
        status = lua_load(L, LoadReader, &self->fBudget, name, "t");
    }
    if (status != LUA_OK) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    if (env != 0) {
        lua_pushvalue(L, env);
        if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
    }
    return 1;
}

namespace {

int AllResults(lua_State* L, int, lua_KContext) {
    return lua_gettop(L);
}

}  // namespace

// xpcall(f, handler, ...): the stock xpcall (upvalue 1) with the handler guarded.
int TMyLua::GuardedXpcall(lua_State* L) {
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, SkipHandlerWhenStopped, 1);
    lua_replace(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    // With a continuation, so a coroutine may still yield inside f.
    lua_callk(L, lua_gettop(L) - 1, LUA_MULTRET, 0, AllResults);
    return AllResults(L, LUA_OK, 0);
}

// collectgarbage: "collect" or a large "step" visits the whole heap in one call, so a loop
// of them is charged by the heap's size. The collector is shared by every expression of
// the state: "stop" holds until the run that asked for it ends, and the collector's pace
// is not for an expression to set: "setpause" and "setstepmul" report it and leave it (an
// extreme pace makes each allocation run a whole collection that no budget counts, or
// none at all).
int TMyLua::ChargedCollect(lua_State* L) {
    static const char* const kOptions[] = {"stop",     "restart",    "collect",   "count", "step",
                                           "setpause", "setstepmul", "isrunning", nullptr};
    enum { kStop, kRestart, kCollect, kCount, kStep, kSetPause, kSetStepMul, kIsRunning };
    const int opt = luaL_checkoption(L, 1, "collect", kOptions);
    luaL_optinteger(L, 2, 0);
    TMyLua* self = Self(L);
    switch (opt) {
        case kStop:
            self->fGcStopped = true;
            break;
        case kCollect:
        case kStep: {
            const uint64_t steps = self->fMemory.Used() / kGcBytesPerStep + 1;
            if (!self->fBudget.Spend(TEvalBudget::Steps(steps)))
                return luaL_error(L, "%s", self->fBudget.Message());
            break;
        }
        case kSetPause:
        case kSetStepMul: {
            const int what = opt == kSetPause ? LUA_GCSETPAUSE : LUA_GCSETSTEPMUL;
            const int pace = lua_gc(L, what, 0);  // read by setting it ...
            lua_gc(L, what, pace);                // ... and back at once
            lua_pushinteger(L, pace);
            return 1;
        }
        default:
            break;
    }
    return CallWrapped(L);
}

// coroutine.create and coroutine.wrap: the stock function (upvalue 1), and the new thread
// entered in the state's table of threads (upvalue 2, weak keys), so that a budget spent
// where the running thread is not known can still stop it (StopAllThreads).
int TMyLua::TrackedCreate(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 1);
    CallWrapped(L);
    lua_pushvalue(L, 1);
    lua_pushboolean(L, 1);
    lua_rawset(L, lua_upvalueindex(2));
    return 1;
}

int TMyLua::TrackedWrap(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 1);
    CallWrapped(L);
    lua_getupvalue(L, 1, 1);  // the wrapper's thread
    lua_pushboolean(L, 1);
    lua_rawset(L, lua_upvalueindex(2));
    return 1;
}

int TMyLua::OpenLibs(lua_State* L) {
    static const luaL_Reg kLibs[] = {
        {"_G", luaopen_base},
        {LUA_COLIBNAME, luaopen_coroutine},
        {LUA_TABLIBNAME, luaopen_table},
        {LUA_STRLIBNAME, luaopen_string},
        {LUA_MATHLIBNAME, luaopen_math},
        {LUA_UTF8LIBNAME, luaopen_utf8},
        {LUA_BITLIBNAME, luaopen_bit32},
    };
    for (const auto& lib : kLibs) {
        luaL_requiref(L, lib.name, lib.func, 1);
        lua_pop(L, 1);
    }
    // Of os only the clock and calendar functions.
    lua_pushcfunction(L, luaopen_os);
    lua_call(L, 0, 1);
    lua_createtable(L, 0, 4);
    for (const char* name : {"time", "date", "clock", "difftime"}) {
        lua_getfield(L, -2, name);
        lua_setfield(L, -2, name);
    }
    InstallOsDate(L, Self(L)->fBudget);
    lua_setglobal(L, "os");
    lua_pop(L, 1);

    lua_pushnil(L);
    lua_setglobal(L, "dofile");
    lua_pushnil(L);
    lua_setglobal(L, "loadfile");
    lua_register(L, "print", Print);
    lua_pushglobaltable(L);
    lua_pushcfunction(L, TextLoad);
    lua_setfield(L, -2, "load");
    lua_pushcfunction(L, NoGcSetMetatable);
    lua_setfield(L, -2, "setmetatable");
    WrapField(L, -1, "xpcall", GuardedXpcall);
    WrapField(L, -1, "collectgarbage", ChargedCollect);
    lua_getglobal(L, LUA_STRLIBNAME);
    InstallStringLib(L, Self(L)->fBudget);
    lua_getglobal(L, LUA_TABLIBNAME);
    InstallTableLib(L, Self(L)->fBudget);
    lua_getglobal(L, LUA_UTF8LIBNAME);
    InstallUtf8Lib(L, Self(L)->fBudget);
    lua_pop(L, 4);

    // The threads expressions make, weakly held.
    lua_createtable(L, 0, 0);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_getglobal(L, LUA_COLIBNAME);
    for (const auto& fn : {luaL_Reg{"create", TrackedCreate}, luaL_Reg{"wrap", TrackedWrap}}) {
        lua_getfield(L, -1, fn.name);
        lua_pushvalue(L, -3);
        lua_pushcclosure(L, fn.func, 2);
        lua_setfield(L, -2, fn.name);
    }
    lua_pop(L, 1);
    Self(L)->fThreadsRef = luaL_ref(L, LUA_REGISTRYINDEX);

    ProtectGlobals(L);
    LockStringMetatable(L);
    return 0;
}

namespace {

// __newindex of a read-only view: upvalue 1 the message.
int RefuseChange(lua_State* L) {
    return luaL_error(L, "%s", lua_tostring(L, lua_upvalueindex(1)));
}

// The iterator pairs() gives for a view: next over the table behind it (upvalue 1), which
// the caller never gets hold of.
int ViewNext(lua_State* L) {
    lua_settop(L, 2);
    if (lua_next(L, lua_upvalueindex(1))) return 2;
    lua_pushnil(L);
    return 1;
}

// __pairs of a view: upvalue 1 its iterator.
int ViewPairs(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}

// Pushes a read-only view of the table at index t: an empty table whose reads and pairs()
// go to t, whose writes fail with message, and whose metatable is protected. t itself is
// out of every expression's reach, so what they read through the view stays as it is.
void PushReadOnlyView(lua_State* L, int t, const char* message) {
    t = lua_absindex(L, t);
    lua_newtable(L);
    lua_createtable(L, 0, 4);
    lua_pushvalue(L, t);
    lua_setfield(L, -2, "__index");
    lua_pushstring(L, message);
    lua_pushcclosure(L, RefuseChange, 1);
    lua_setfield(L, -2, "__newindex");
    lua_pushvalue(L, t);
    lua_pushcclosure(L, ViewNext, 1);
    lua_pushcclosure(L, ViewPairs, 1);
    lua_setfield(L, -2, "__pairs");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, -2);
}

// Raises when the key at index k names a protected global; names (at its index) gives the
// kind of each ("host function", "library", ...).
void RefuseProtectedName(lua_State* L, int names, int k) {
    if (lua_type(L, k) != LUA_TSTRING) return;
    lua_pushvalue(L, k);
    if (lua_rawget(L, names) == LUA_TSTRING)
        luaL_error(L, "the %s '%s' cannot be changed", lua_tostring(L, -1), lua_tostring(L, k));
    lua_pop(L, 1);
}

}  // namespace

// Every global the library set made (the base functions, the library tables, _G and
// _VERSION) and the host functions are no fields of the global table but reached through
// its metatable, which is protected, and whose __newindex refuses their names: assigning
// one (nil included) fails instead of changing it for every later expression. The library
// tables are read-only views. rawset is guarded the same way. Globals an expression makes
// (and the expressions' functions) are the table's own fields, shared as ever.
void TMyLua::ProtectGlobals(lua_State* L) {
    lua_pushglobaltable(L);
    const int globals = lua_gettop(L);
    lua_newtable(L);
    const int names = lua_gettop(L);  // name -> kind, for the messages
    lua_newtable(L);
    const int reached = lua_gettop(L);  // name -> what the name gives
    lua_pushvalue(L, names);
    lua_pushcclosure(L, GuardedRawset, 1);
    lua_setfield(L, globals, "rawset");
    lua_pushnil(L);
    while (lua_next(L, globals)) {
        const char* kind = "base function";
        if (lua_rawequal(L, -1, globals)) {
            kind = "global";
        } else if (lua_type(L, -1) == LUA_TTABLE) {
            kind = "library";
            lua_pushfstring(L, "the library '%s' cannot be changed", lua_tostring(L, -2));
            PushReadOnlyView(L, -2, lua_tostring(L, -1));
            lua_replace(L, -3);
            lua_pop(L, 1);
        } else if (lua_type(L, -1) != LUA_TFUNCTION) {
            kind = "global";
        }
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, reached);
        lua_pushvalue(L, -1);
        lua_pushstring(L, kind);
        lua_rawset(L, names);
    }
    for (const auto& fn : kHost) {
        lua_pushcfunction(L, fn.func);
        lua_setfield(L, reached, fn.name);
        lua_pushliteral(L, "host function");
        lua_setfield(L, names, fn.name);
    }
    // Emptied after the walk: the names are all in names now.
    lua_pushnil(L);
    while (lua_next(L, names)) {
        lua_pop(L, 1);
        lua_pushvalue(L, -1);
        lua_pushnil(L);
        lua_rawset(L, globals);
    }
    // Functions are named in messages by where the loaded libraries hold them.
    lua_getfield(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
    lua_pushvalue(L, reached);
    lua_setfield(L, -2, "_G");
    lua_pop(L, 1);
    lua_createtable(L, 0, 3);  // the globals' metatable
    lua_pushvalue(L, reached);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, names);
    lua_pushcclosure(L, GuardedGlobalAssign, 1);
    lua_setfield(L, -2, "__newindex");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, globals);
    lua_settop(L, globals - 1);
}

// Every text shares one metatable, so a change to it by one expression would change what
// texts do in all the others (and could bring a function written in Lua into the
// operators of a bounded expression). getmetatable('') gives a read-only view of it
// instead, whose __index is the string library's view, as the global string is.
void TMyLua::LockStringMetatable(lua_State* L) {
    lua_pushliteral(L, "");
    lua_getmetatable(L, -1);
    const int meta = lua_gettop(L);
    lua_createtable(L, 0, 1);  // what the view reads
    lua_getglobal(L, LUA_STRLIBNAME);
    lua_setfield(L, -2, "__index");
    PushReadOnlyView(L, -1, "the metatable of texts cannot be changed");
    lua_setfield(L, meta, "__metatable");
    lua_pop(L, 3);
}

// __newindex of the global table: upvalue 1 the protected names.
int TMyLua::GuardedGlobalAssign(lua_State* L) {
    RefuseProtectedName(L, lua_upvalueindex(1), 2);
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

// rawset with the stock checks, refusing the protected names on the global table (upvalue
// 1 names them) and any change of a read-only view.
int TMyLua::GuardedRawset(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checkany(L, 2);
    luaL_checkany(L, 3);
    if (lua_getmetatable(L, 1)) {
        lua_pushliteral(L, "__newindex");
        if (lua_rawget(L, -2) == LUA_TFUNCTION && lua_tocfunction(L, -1) == RefuseChange) {
            lua_getupvalue(L, -1, 1);
            return luaL_error(L, "%s", lua_tostring(L, -1));
        }
        lua_pop(L, 2);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    const bool globals = lua_rawequal(L, 1, -1);
    lua_pop(L, 1);
    if (globals) RefuseProtectedName(L, lua_upvalueindex(1), 2);
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 1;
}

}  // namespace krv
