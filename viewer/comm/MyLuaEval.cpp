// Evaluations of a client's expressions: each call with its own budget, alone or sharing
// a protected call with the others of a refresh, and its outcome as a cell or a text.
#include <cstring>
#include <exception>
#include <lua.hpp>
#include <string>
#include <string_view>

#include "DebugLog.h"
#include "LuaStringLib.h"
#include "MyLua.h"
#include "MyLuaRun.h"
#include "NumberText.h"
#include "SVVal1.h"
#include "Utf8.h"

namespace krv {

// A protected call shared by many evaluations (RunSharedCalls). A failing evaluation
// unwinds the whole call; it is then made again, and the evaluation that failed, asked
// for first, takes the failure as its outcome instead of running.
struct TMyLua::TShared {
    void (*body)(void*);
    void* ctx;
    int running = -1;           // the evaluation inside its call, or -1
    int failed = -1;            // the evaluation whose failure is on the stack, or -1
    int failedStatus = LUA_OK;  // and its status
    std::exception_ptr thrown;  // a C++ exception that ended body
};

int TMyLua::CallByName(lua_State* L) {
    lua_getglobal(L, static_cast<const char*>(lua_touserdata(L, 1)));
    lua_call(L, 0, 1);
    return 1;
}

void TMyLua::CallRef(int ref, TSVVal1& pv) {
    Call(ref, pv, true);
}

void TMyLua::CallExp(int idx, TSVVal1& pv) {
    const TExp& e = fExps[static_cast<size_t>(idx)];  // the caller checked its ref
    fRunning = idx;
    Call(e.ref, pv, !e.bounded);
}

int TMyLua::SharedBody(lua_State* L) {
    TMyLua* self = Self(L);
    auto* shared = static_cast<TShared*>(lua_touserdata(L, 1));
    lua_remove(L, 1);  // a failure's message, if one came back, is left on top for its owner
    self->fShared = shared;
    try {
        shared->body(shared->ctx);
    } catch (const std::exception&) {
        // Not a Lua error (those are no std::exception): it ends body and is rethrown
        // outside the protected call, which it must not cross.
        shared->thrown = std::current_exception();
    }
    self->fShared = nullptr;
    return 0;
}

// Evaluation idx inside a shared call: a plain call, with its own budget and hook, or the
// failure the shared call brought back for it. An expression whose last evaluation failed
// (a tag without a value, the link down) is likely to fail again: it is called protected
// on its own, so that its failure does not end the shared call (unwinding that call and
// taking it up again costs about as much as the evaluation). Its outcome is left on top
// of the stack; returns its status.
[[gnu::always_inline]] inline int TMyLua::SharedCall(TShared& shared, int idx, TExp& e) {
    lua_State* L = fL.get();
    if (shared.failed >= 0) {
        const bool mine = shared.failed == idx;
        shared.failed = -1;
        if (mine) {
            e.failing = true;
            return shared.failedStatus;
        }
        lua_settop(L, 0);  // not asked for again: dropped
    }
    StartBudget(!e.bounded);
    fRunning = idx;
    lua_rawgeti(L, LUA_REGISTRYINDEX, e.ref);
    fShared = nullptr;  // whatever the expression might evaluate makes calls of its own
    int status = LUA_OK;
    if (e.failing) {
        status = lua_pcall(L, 0, 1, 0);
        e.failing = status != LUA_OK;
    } else {
        shared.running = idx;
        lua_callk(L, 0, 1, 0, nullptr);
        shared.running = -1;
    }
    fShared = &shared;
    FinishRun();
    return status;
}

void RunSharedCalls(TMyLua* lua, void (*body)(void*), void* ctx) {
    if (!lua || lua->fShared) {
        body(ctx);
        return;
    }
    lua_State* L = lua->fL.get();
    const TLocaleScope locale(lua->fLocale.get());
    TMyLua::TShared shared{.body = body, .ctx = ctx, .thrown = {}};
    lua_settop(L, 0);
    for (;;) {
        lua_pushcfunction(L, TMyLua::SharedBody);
        lua_pushlightuserdata(L, &shared);
        int args = 1;
        if (shared.failed >= 0) {
            lua_rotate(L, 1, 2);  // the failure's message becomes the second argument
            args = 2;
        }
        const int status = lua_pcall(L, args, 0, 0);
        lua->fShared = nullptr;
        if (status == LUA_OK) break;
        lua->FinishRun();
        if (shared.running < 0) {
            // Not an evaluation's failure (none can come from elsewhere): the rest of body
            // is not run.
            DebugLog("evaluations stopped: %s",
                     lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "(no message)");
            break;
        }
        // The message is all the stack holds; the next call goes on with its owner.
        shared.failed = shared.running;
        shared.failedStatus = status;
        shared.running = -1;
    }
    lua_settop(L, 0);
    if (shared.thrown) std::rethrow_exception(shared.thrown);
}

int EvalExpText(TMyLua* lua, int idx, bool active, std::string& text) {
    if (!lua || lua->ExpRef(idx) == TMyLua::kNoRef) return -1;
    lua->fbActive = active;
    TMyLua::TExp& e = lua->fExps[static_cast<size_t>(idx)];
    lua_State* L = lua->fL.get();
    if (TMyLua::TShared* shared = lua->fShared) {
        const int status = lua->SharedCall(*shared, idx, e);
        const bool changed = lua->StoreText(status, text);
        lua_settop(L, 0);
        return changed ? 1 : 0;
    }
    TMyLua::TRun run(*lua, !e.bounded);
    lua->fRunning = idx;
    lua_rawgeti(L, LUA_REGISTRYINDEX, e.ref);
    return lua->StoreText(lua_pcall(L, 0, 1, 0), text) ? 1 : 0;
}

bool EvalExpNumber(TMyLua* lua, int idx, bool active, double& out) {
    if (!lua || lua->ExpRef(idx) == TMyLua::kNoRef) return false;
    lua->fbActive = active;
    TMyLua::TExp& e = lua->fExps[static_cast<size_t>(idx)];
    if (TMyLua::TShared* shared = lua->fShared) {
        lua->SharedCall(*shared, idx, e);
        out = lua->ResultNumber();
        lua_settop(lua->fL.get(), 0);
        return true;
    }
    lua->fRunning = idx;
    out = lua->CallNumber(e.ref, !e.bounded);
    return true;
}

namespace {

// A text result as a cell shows it: up to its first NUL, and nothing unless it is valid
// UTF-8. Plain ASCII, the usual result, is recognised in one pass.
std::string_view ResultText(const char* s, size_t n) {
    size_t i = 0;
    while (i < n && static_cast<unsigned char>(s[i] - 1) < 0x7F) ++i;  // 1 to 0x7F
    if (i == n) return {s, n};
    if (const void* nul = std::memchr(s + i, 0, n - i))
        n = static_cast<size_t>(static_cast<const char*>(nul) - s);
    const std::string_view v(s, n);
    return IsValidUtf8(v) ? v : std::string_view();
}

// Replaces text by v unless it is the same already; true when it changed. Compared
// before anything is written: many texts stay as they were.
// Out of line: GCC 12 warns falsely about assign with a constant propagated into it.
[[gnu::noinline]] bool UpdateText(std::string& text, std::string_view v) {
    const size_t n = v.size();
    if (n != text.size()) {
        // v is never text's own storage (a Lua string, a buffer); an empty one has no data.
        if (n == 0)
            text.clear();
        else
            text.assign(v.data(), n);
        return true;
    }
    if (n == 0 || std::memcmp(text.data(), v.data(), n) == 0) return false;
    // The usual change, a value's text of the same length, is overwritten in place.
    std::memcpy(text.data(), v.data(), n);
    return true;
}

// UpdateText for a refresh's texts, inlined: a value's text of the same length (the usual
// change) is compared and written byte by byte from the first difference on, without a
// library call.
[[gnu::always_inline]] inline bool UpdateSameLength(std::string& text, std::string_view v) {
    const size_t n = v.size();
    if (n != text.size() || n > 24) return UpdateText(text, v);
    char* const d = text.data();
    const char* const src = v.data();
    size_t i = 0;
    while (i < n && d[i] == src[i]) ++i;
    if (i == n) return false;
    for (; i < n; ++i) d[i] = src[i];
    return true;
}

}  // namespace

// The text StoreOutcome gives a cell whose text was cleared before, straight into text.
bool TMyLua::StoreText(int status, std::string& text) {
    lua_State* L = fL.get();
    if (status == LUA_ERRMEM && fMemory.TextRefused()) return UpdateText(text, kTextTooLong);
    if (status == LUA_ERRMEM && fMemory.TableRefused()) return UpdateText(text, kTableTooLarge);
    switch (lua_type(L, -1)) {
        case LUA_TBOOLEAN:
            return UpdateText(text, lua_toboolean(L, -1) ? "1" : "0");
        case LUA_TNUMBER: {
            const double v = lua_tonumber(L, -1);
            TNumberResultBuffer buf;
            const std::string_view fast = NumberResultChars(v, buf);
            if (fast.data()) return UpdateSameLength(text, fast);
            std::string general;
            FormatNumberResultInto(general, v);
            return UpdateText(text, general);
        }
        case LUA_TSTRING: {
            size_t n = 0;
            const char* s = lua_tolstring(L, -1, &n);
            return UpdateText(text, ResultText(s, n));
        }
        default:
            return UpdateText(text, {});  // nil, tables, ...: no text
    }
}

void TMyLua::Call(int ref, TSVVal1& pv, bool hooked) {
    lua_State* L = fL.get();
    TRun run(*this, hooked);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    StoreOutcome(lua_pcall(L, 0, 1, 0), pv);  // a failure leaves its message as the result
}

double TMyLua::CallNumber(int ref, bool hooked) {
    lua_State* L = fL.get();
    TRun run(*this, hooked);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pcall(L, 0, 1, 0);
    return ResultNumber();
}

// The number of the outcome on top of the stack. A failure's message is a text: no
// number, as in StoreResult.
double TMyLua::ResultNumber() const {
    lua_State* L = fL.get();
    switch (lua_type(L, -1)) {
        case LUA_TNONE:
        case LUA_TNIL:
            return kNoValue;
        case LUA_TBOOLEAN:
            return lua_toboolean(L, -1) ? 1.0 : 0.0;
        case LUA_TNUMBER:
            return lua_tonumber(L, -1);
        default:
            return 0.0;  // texts, tables, ...: StoreResult leaves the number alone
    }
}

void TMyLua::CallGlobal(const char* name, TSVVal1& pv) {
    lua_State* L = fL.get();
    TRun run(*this, true);
    // The look-up allocates the name: do it protected too.
    lua_pushcfunction(L, CallByName);
    lua_pushlightuserdata(L, const_cast<char*>(name));
    StoreOutcome(lua_pcall(L, 1, 1, 0), pv);
}

void TMyLua::StoreOutcome(int status, TSVVal1& pv) {
    // Lua's own message for both would be "not enough memory".
    if (status == LUA_ERRMEM && (fMemory.TextRefused() || fMemory.TableRefused())) {
        pv.fstr = fMemory.TextRefused() ? kTextTooLong : kTableTooLarge;
        pv.fbDirty = true;
        return;
    }
    StoreResult(fL.get(), pv);
}

void TMyLua::StoreResult(lua_State* L, TSVVal1& pv) {
    // Only queries that never allocate here: the call is over, nothing protects us.
    switch (lua_type(L, -1)) {
        case LUA_TNONE:
        case LUA_TNIL:
            pv.fdbl = kNoValue;
            pv.fstr.clear();
            break;
        case LUA_TBOOLEAN:
            pv.fdbl = lua_toboolean(L, -1) ? 1.0 : 0.0;
            pv.fstr.assign(1, pv.fdbl != 0.0 ? '1' : '0');
            break;
        case LUA_TNUMBER: {
            const double v = lua_tonumber(L, -1);
            pv.fdbl = v;
            FormatNumberResultInto(pv.fstr, v);
            break;
        }
        case LUA_TSTRING: {
            size_t n = 0;
            const char* s = lua_tolstring(L, -1, &n);
            pv.fstr.assign(ResultText(s, n));
            break;
        }
        default:
            return;  // tables, functions, ...: the cell stays as it was
    }
    pv.fbDirty = true;
}

}  // namespace krv
