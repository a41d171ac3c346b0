#pragma once

#include <lua.hpp>

namespace krv {

// Calls the stock function that a wrapper keeps in its upvalue `upvalue` with all the
// wrapper's arguments; returns how many results it left.
inline int CallWrapped(lua_State* L, int upvalue = 1) {
    lua_pushvalue(L, lua_upvalueindex(upvalue));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

}  // namespace krv
