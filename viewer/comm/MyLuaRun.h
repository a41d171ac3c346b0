#pragma once

// What every entry into a client's Lua state shares, for the interpreter's own files: the
// evaluation locale, and the budget, hook and stack of one run.
#include <locale.h>

#include <lua.hpp>

#include "MyLua.h"

namespace krv {

// The evaluation locale a TEvalBatch switched this thread into; null outside a batch.
// Evaluations inside it skip the switch (a call into the C library each).
inline thread_local locale_t tBatchLocale = locale_t{};

// The thread in the evaluation locale for a scope, unless it runs in it already (inside a
// batch, or a scope around this one).
class TLocaleScope {
public:
    explicit TLocaleScope(locale_t eval) : fPrev(Enter(eval)) {}
    ~TLocaleScope() {
        if (fPrev) uselocale(fPrev);
    }
    TLocaleScope(const TLocaleScope&) = delete;
    TLocaleScope& operator=(const TLocaleScope&) = delete;

private:
    // The locale to restore; null when none was switched. One call: setting the locale the
    // thread already runs in changes nothing and says so.
    static locale_t Enter(locale_t eval) {
        if (!eval || eval == tBatchLocale) return locale_t{};
        const locale_t prev = uselocale(eval);
        return prev == eval ? locale_t{} : prev;
    }

    locale_t fPrev;
};

// One entry into the state: the "C" locale whatever the process locale, a fresh
// instruction budget, and an empty stack afterwards. Inside a TEvalBatch the thread
// already runs in the state's locale and it is left as it is. Only a bounded expression
// runs unhooked: the hook costs a check on every instruction while it is set.
class TMyLua::TRun {
public:
    TRun(TMyLua& lua, bool hooked) : fLua(lua), fLocale(lua.fLocale.get()) {
        lua.StartBudget(hooked);
    }
    ~TRun() {
        fLua.FinishRun();
        lua_settop(fLua.fL.get(), 0);
    }
    TRun(const TRun&) = delete;
    TRun& operator=(const TRun&) = delete;

private:
    TMyLua& fLua;
    TLocaleScope fLocale;
};

inline void TMyLua::StartBudget(bool hooked) {
    fBudget.Start();
    fMemory.ClearTextRefused();
    SetHook(hooked ? THook::kEveryStep : THook::kOff);
}

inline void TMyLua::FinishRun() {
    fBudget.Finish();
    // collectgarbage('stop') holds for the run that asked for it only.
    if (fGcStopped) {
        fGcStopped = false;
        lua_gc(fL.get(), LUA_GCRESTART, 0);
    }
    if (fBudget.Overran()) ContainOverrun();
    fRunning = -1;
}

inline void TMyLua::SetHook(THook hook) {
    if (hook == fHook) return;
    fHook = hook;
    switch (hook) {
        case THook::kOff:
            lua_sethook(fL.get(), nullptr, 0, 0);
            break;
        case THook::kEveryStep:
            lua_sethook(fL.get(), Hook, LUA_MASKCOUNT, kHookStep);
            break;
        case THook::kEveryInstruction:
            lua_sethook(fL.get(), Hook, LUA_MASKCOUNT, 1);
            break;
    }
}

}  // namespace krv
