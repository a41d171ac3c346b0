// The interpreter state of one client: opening it, the instruction hook that holds every
// run to its budget, and the collection when its memory runs out.
#include "MyLua.h"

#include <cstdint>
#include <cstdio>
#include <lua.hpp>
#include <string>

#include "MyLuaRun.h"

namespace krv {

namespace {

// Stack slots the collector thread asks for: more than Lua ever gives a thread, and no
// allocation is let through while it asks, so it gets none.
constexpr int kRefusedStack = LUAI_MAXSTACK - 100;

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

TMyLua::~TMyLua() {
    // Closing the state may still ask for a block (a finalizer's call): no collection then.
    fMemory.SetCollector(nullptr, nullptr);
}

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
    for (const lua_CFunction open : {ProbeNodes, OpenLibs, OpenCollector}) {
        lua_pushcfunction(L, open);
        if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
            const char* msg =
                lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "unknown error";
            err = std::string("cannot open a Lua state: ") + msg;
            return nullptr;
        }
    }
    lua->fMemory.SetCollector(CollectForMemory, lua.get());
    return lua;
}

// The memory learns how large a hash part's node is from a table made with a known count.
int TMyLua::ProbeNodes(lua_State* L) {
    constexpr int kNodes = 1024;
    TLuaMemory& memory = Self(L)->fMemory;
    memory.BeginNodeProbe();
    lua_createtable(L, 0, kNodes);
    memory.EndNodeProbe(kNodes);
    lua_pop(L, 1);
    return 0;
}

int TMyLua::OpenCollector(lua_State* L) {
    TMyLua* self = Self(L);
    self->fCollector = lua_newthread(L);
    lua_sethook(self->fCollector, nullptr, 0, 0);
    luaL_ref(L, LUA_REGISTRYINDEX);  // kept as long as the state
    return 0;
}

// Lua collects before it gives up on a block of its own, but the library's text buffers
// ask the allocator directly and would fail with the state full of garbage. So the
// allocator asks for a collection first, which must be one Lua's own refusal would make:
// an emergency collection, which runs no finalizer and moves no stack, so that it is safe
// wherever a block is asked for (a full collection could move the stack of the running
// thread under the interpreter's feet). The collector thread asks for a stack no
// allocation is let through for: Lua makes exactly that collection before it gives up,
// and lua_checkstack takes the failure. Charged as collectgarbage() is; once the budget
// is spent no collection runs and every thread stops at its next instruction, since each
// refused block still costs a collection of Lua's own.
bool TMyLua::CollectForMemory(void* ctx) {
    auto* self = static_cast<TMyLua*>(ctx);
    const uint64_t steps = self->fMemory.Used() / kGcBytesPerStep + 1;
    if (!self->fBudget.Spend(TEvalBudget::Steps(steps))) {
        self->StopAllThreads();
        return false;
    }
    lua_checkstack(self->fCollector, kRefusedStack);
    return true;
}

void TMyLua::StopAllThreads() {
    SetHook(THook::kEveryInstruction);
    // The collector's stack is the one that is free for a walk at any moment.
    lua_State* co = fCollector;
    lua_rawgeti(co, LUA_REGISTRYINDEX, fThreadsRef);
    if (lua_type(co, -1) == LUA_TTABLE) {
        lua_pushnil(co);
        while (lua_next(co, -2)) {
            lua_pop(co, 1);
            if (lua_State* th = lua_tothread(co, -1)) lua_sethook(th, Hook, LUA_MASKCOUNT, 1);
        }
    }
    lua_settop(co, 0);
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
