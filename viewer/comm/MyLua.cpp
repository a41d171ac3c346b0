// The interpreter state of one client: opening it, and the instruction hook that holds
// every run to its budget.
#include "MyLua.h"

#include <cstdio>
#include <lua.hpp>

#include "MyLuaRun.h"

namespace krv {

namespace {

int Panic(lua_State* L) {
    const char* msg = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "?";
    std::fprintf(stderr, "Lua panic: %s\n", msg);
    return 0;  // Lua aborts
}

}  // namespace

void TMyLua::TStateCloser::operator()(lua_State* L) const {
    lua_close(L);
}

TMyLua::TMyLua(TTagList& tags) : fTagList(tags) {}

TMyLua::~TMyLua() = default;

std::unique_ptr<TMyLua> TMyLua::Open(TTagList& tags, std::string& err) {
    std::unique_ptr<TMyLua> lua(new TMyLua(tags));
    // Lua converts numbers, compares texts and names days with the C library, which
    // follows the locale: run it in "C", as Lua's own interpreter runs, so one screen
    // gives one result whatever locale the program set.
    if (locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{})) lua->fLocale.reset(c, freelocale);
    lua_State* L = lua_newstate(TLuaMemory::Alloc, &lua->fMemory);
    if (!L) {
        err = "cannot open a Lua state: not enough memory";
        return nullptr;
    }
    lua->fL.reset(L);
    *static_cast<TMyLua**>(lua_getextraspace(L)) = lua.get();
    lua_atpanic(L, Panic);
    TRun run(*lua, true);
    lua_pushcfunction(L, OpenLibs);
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
        const char* msg = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "unknown error";
        err = std::string("cannot open a Lua state: ") + msg;
        return nullptr;
    }
    return lua;
}

TMyLua* TMyLua::Self(lua_State* L) {
    // Set on the main thread; coroutines get a copy when they are created.
    return *static_cast<TMyLua**>(lua_getextraspace(L));
}

locale_t TMyLua::SwapBatchLocale(locale_t eval) {
    const locale_t prev = tBatchLocale;
    tBatchLocale = eval;
    return prev;
}

void TMyLua::Hook(lua_State* L, lua_Debug*) {
    TMyLua* self = Self(L);
    if (!self->fBudget.Spent()) {
        const int step = lua_gethookcount(L);
        if (step != kHookStep) {
            // A coroutine still set to every instruction by a budget spent before.
            lua_sethook(L, Hook, LUA_MASKCOUNT, kHookStep);
            if (L == self->fL.get()) self->fHook = THook::kEveryStep;
        }
        if (self->fBudget.Spend(step)) return;
    }
    // From here on every instruction fails, so a pcall inside the expression cannot
    // swallow the limit and go on.
    lua_sethook(L, Hook, LUA_MASKCOUNT, 1);
    self->SetHook(THook::kEveryInstruction);
    lua_pushstring(L, self->fBudget.Message());
    lua_error(L);
}

}  // namespace krv
