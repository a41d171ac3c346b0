// Registration of a client's expressions: each compiled into its global function, bound
// to the host functions when it is bounded by its own length.
#include <cstdio>
#include <lua.hpp>
#include <string>

#include "BoundedExpression.h"
#include "DebugLog.h"
#include "MyLua.h"
#include "MyLuaRun.h"

namespace krv {

namespace {

struct TDefineArgs {
    const TMyLua::TExpChunk* chunk;
    const char* name;
};

}  // namespace

std::string TMyLua::ExpName(int idx) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "exp_%.05d", idx);
    return buf;
}

// "local KRV_READ_TAG,...=...;" for the host functions of mask, in front of a bounded
// expression's chunk on its first line, so that messages keep their line numbers.
std::string TMyLua::HostLocals(uint32_t mask) {
    if (mask == 0) return {};
    std::string t = "local ";
    for (size_t i = 0; i < kHostCount; ++i)
        if (mask & (uint32_t{1} << i)) t.append(kHost[i].name).append(",");
    t.back() = '=';
    return t + "...;";
}

TMyLua::TExpChunk TMyLua::ExpChunk(const std::string& body, const char* name) {
    TExpChunk c;
    c.bounded = IsBoundedExpression(body, HostNames(), &c.hostMask);
    // Named by its own text, as a string chunk is: messages read [string "function ..."].
    c.chunkName = std::string("function ") + name + "()\r\nreturn " + body + "\r\nend";
    if (!c.bounded) {
        c.hostMask = 0;
        c.text = c.chunkName;
        return c;
    }
    // The host functions become the chunk's locals: no later assignment to their globals
    // reaches this expression, so its calls stay the host's own. The function is a local
    // too, returned by the chunk and then also made the global: taken back from the
    // globals, it could be whatever a script's metamethods on them give, and it will run
    // unhooked. Both additions keep the body on line 2.
    c.text = HostLocals(c.hostMask) + "local " + name + ";" + c.chunkName + "\r\n_ENV." + name +
             "=" + name + "\r\nreturn " + name;
    return c;
}

int TMyLua::DefineChunk(lua_State* L) {
    const auto* args = static_cast<const TDefineArgs*>(lua_touserdata(L, 1));
    const TExpChunk& c = *args->chunk;
    if (luaL_loadbufferx(L, c.text.data(), c.text.size(), c.chunkName.c_str(), "t") != LUA_OK)
        return lua_error(L);
    if (!c.bounded) {
        lua_call(L, 0, 0);
        lua_getglobal(L, args->name);
    } else {
        lua_call(L, PushHostFunctions(L, c.hostMask), 1);
    }
    if (lua_type(L, -1) != LUA_TFUNCTION)
        lua_pushinteger(L, kNoRef);
    else
        lua_pushinteger(L, luaL_ref(L, LUA_REGISTRYINDEX));
    return 1;
}

int TMyLua::Define(const std::string& chunk, const char* name) {
    return Define(TExpChunk{chunk, chunk, false, 0}, name);
}

void TMyLua::DefineExp(int idx, const std::string& body, const char* name) {
    if (idx < 0) return;
    const TExpChunk chunk = ExpChunk(body, name);
    const int ref = Define(chunk, name);
    if (fExps.size() <= static_cast<size_t>(idx)) fExps.resize(static_cast<size_t>(idx) + 1);
    fExps[static_cast<size_t>(idx)] = {
        .ref = ref, .bounded = chunk.bounded && ref != kNoRef, .failing = false};
}

int TMyLua::Define(const TExpChunk& chunk, const char* name) {
    lua_State* L = fL.get();
    TRun run(*this, true);
    const TDefineArgs args{&chunk, name};
    lua_pushcfunction(L, DefineChunk);
    lua_pushlightuserdata(L, const_cast<TDefineArgs*>(&args));
    if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
        DebugLog("%s not defined: %s", name,
                 lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "(no message)");
        return kNoRef;
    }
    return static_cast<int>(lua_tointeger(L, -1));
}

}  // namespace krv
