#include "MyLua.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <lua.hpp>
#include <string_view>

#include "BoundedExpression.h"
#include "DateTime.h"
#include "DateTimeFormat.h"
#include "DebugLog.h"
#include "FloatPattern.h"
#include "LuaStringLib.h"
#include "LuaTableLib.h"
#include "LuaWrapped.h"
#include "NumberText.h"
#include "Wire.h"

namespace krv {

namespace {

// The hook runs every this many instructions.
constexpr int kHookStep = 1000;
// A full garbage collection charges one step per this many bytes in use.
constexpr size_t kGcBytesPerStep = 16;
// Bytes of a text object besides its characters: Lua 5.3's 24-byte header on 64-bit
// systems and the terminator (the tests pin 1 MiB as allowed and a byte more as refused).
constexpr size_t kTextHeader = 25;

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

int Panic(lua_State* L) {
    const char* msg = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "?";
    std::fprintf(stderr, "Lua panic: %s\n", msg);
    return 0;  // Lua aborts
}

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

const char* LoadReader(lua_State* L, void*, size_t* size) {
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
    return lua_tolstring(L, kReaderSlot, size);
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

// Steps for the budget, saturated at what it can ever allow.
long ClampedSteps(uint64_t steps) {
    constexpr auto kMost = static_cast<uint64_t>(TEvalBudget::kStepLimit) + 1;
    return static_cast<long>(steps < kMost ? steps : kMost);
}

struct TDefineArgs {
    const TMyLua::TExpChunk* chunk;
    const char* name;
};

}  // namespace

namespace {
// The evaluation locale a TEvalBatch switched this thread into; null outside a batch.
// Evaluations inside it skip the switch (a call into the C library each).
thread_local locale_t tBatchLocale = locale_t{};
}  // namespace

locale_t TMyLua::SwapBatchLocale(locale_t eval) {
    const locale_t prev = tBatchLocale;
    tBatchLocale = eval;
    return prev;
}

namespace {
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
}  // namespace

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
        fLua.fBudget.Finish();
        lua_settop(fLua.fL.get(), 0);
    }
    TRun(const TRun&) = delete;
    TRun& operator=(const TRun&) = delete;

private:
    TMyLua& fLua;
    TLocaleScope fLocale;
};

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
    lua_State* L = lua_newstate(Alloc, &lua->fAlloc);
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

void* TMyLua::Alloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    auto* a = static_cast<TAlloc*>(ud);
    const size_t old = ptr ? osize : 0;  // without ptr, osize is a type code
    if (nsize == 0) {
        a->arena.Free(ptr, old);
        a->used -= old;
        return nullptr;
    }
    if (nsize > old && nsize - old > a->limit - a->used) return nullptr;
    // A new text (ptr null, osize its type) longer than the limit: refused here, so no
    // operation, the ".." operator included, makes one.
    if (!ptr && osize == LUA_TSTRING && nsize > kMaxTextBytes + kTextHeader) {
        a->textRefused = true;
        return nullptr;
    }
    void* p = ptr ? a->arena.Resize(ptr, old, nsize) : a->arena.Allocate(nsize);
    if (p) a->used = a->used - old + nsize;
    return p;
}

void TMyLua::StartBudget(bool hooked) {
    fBudget.Start();
    fAlloc.textRefused = false;
    SetHook(hooked ? THook::kEveryStep : THook::kOff);
}

void TMyLua::SetHook(THook hook) {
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
// on one call, so it charges the budget first: the time limit (which starts at the first
// charge) also covers a run that begins with it.
int TMyLua::TextLoad(lua_State* L) {
    TMyLua* self = Self(L);
    if (!self->fBudget.Spend(1)) return luaL_error(L, "%s", self->fBudget.Message());
    size_t len = 0;
    const char* s = lua_tolstring(L, 1, &len);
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
        status = lua_load(L, LoadReader, nullptr, name, "t");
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

// collectgarbage("collect") or a large "step" visits the whole heap in one call: a loop
// of them is charged by the heap's size.
int TMyLua::ChargedCollect(lua_State* L) {
    static const char* const kOptions[] = {"stop",     "restart",    "collect",   "count", "step",
                                           "setpause", "setstepmul", "isrunning", nullptr};
    const int opt = luaL_checkoption(L, 1, "collect", kOptions);
    luaL_optinteger(L, 2, 0);
    if (opt == 2 || opt == 4) {  // collect, step
        TMyLua* self = Self(L);
        if (!self->fBudget.Spend(static_cast<long>(self->fAlloc.used / kGcBytesPerStep) + 1))
            return luaL_error(L, "%s", self->fBudget.Message());
    }
    return CallWrapped(L);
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
    lua_pop(L, 3);

    LockStringMetatable(L);
    InstallHostFunctions(L);
    return 0;
}

// Every text shares one metatable, so a change to it by one expression would change what
// texts do in all the others (and could bring a function written in Lua into the
// operators of a bounded expression). getmetatable('') gives a view of it instead: its
// __index is the string table as in Lua, and it takes no changes.
void TMyLua::LockStringMetatable(lua_State* L) {
    lua_pushliteral(L, "");
    lua_getmetatable(L, -1);
    const int meta = lua_gettop(L);
    lua_newtable(L);                   // the view
    lua_createtable(L, 0, 3);          // its metatable
    lua_createtable(L, 0, 1);          // what the view reads
    lua_getfield(L, meta, "__index");  // the string table
    lua_setfield(L, -2, "__index");
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, RefuseMetatableChange);
    lua_setfield(L, -2, "__newindex");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, -2);
    lua_setfield(L, meta, "__metatable");
    lua_pop(L, 2);
}

int TMyLua::RefuseMetatableChange(lua_State* L) {
    return luaL_error(L, "the metatable of texts cannot be changed");
}

// The host functions are no fields of the global table but reached through its
// metatable, whose __newindex refuses their names: assigning one (nil included) fails
// instead of breaking every later expression that calls it. rawset is guarded the same
// way, and the metatable is protected from setmetatable.
void TMyLua::InstallHostFunctions(lua_State* L) {
    lua_pushglobaltable(L);
    const int globals = lua_gettop(L);
    lua_createtable(L, 0, 3);  // the globals' metatable
    lua_createtable(L, 0, static_cast<int>(kHostCount));
    for (const auto& fn : kHost) {
        lua_pushcfunction(L, fn.func);
        lua_setfield(L, -2, fn.name);
    }
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, "__index");
    lua_pushcclosure(L, GuardedGlobalAssign, 1);
    lua_setfield(L, -2, "__newindex");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, globals);
    lua_getfield(L, globals, "rawset");
    lua_pushcclosure(L, GuardedRawset, 1);
    lua_setfield(L, globals, "rawset");
    lua_pop(L, 1);
}

// Raises when key (at index k) names a host function; hosts is the table of them.
void TMyLua::RefuseHostName(lua_State* L, int hosts, int k) {
    if (lua_type(L, k) != LUA_TSTRING) return;
    lua_pushvalue(L, k);
    const bool host = lua_rawget(L, hosts) != LUA_TNIL;
    lua_pop(L, 1);
    if (host) luaL_error(L, "the host function '%s' cannot be changed", lua_tostring(L, k));
}

// __newindex of the global table: upvalue 1 the host functions.
int TMyLua::GuardedGlobalAssign(lua_State* L) {
    RefuseHostName(L, lua_upvalueindex(1), 2);
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

// rawset with the stock checks, refusing the host names on the global table.
int TMyLua::GuardedRawset(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checkany(L, 2);
    luaL_checkany(L, 3);
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    const bool globals = lua_rawequal(L, 1, -1);
    lua_pop(L, 1);
    if (globals && luaL_getmetafield(L, 1, "__index") != LUA_TNIL) {
        RefuseHostName(L, lua_gettop(L), 2);
        lua_pop(L, 1);
    }
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 1;
}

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

std::span<const char* const> TMyLua::HostNames() {
    static const std::array<const char*, kHostCount> names = [] {
        std::array<const char*, kHostCount> n{};
        for (size_t i = 0; i < kHostCount; ++i) n[i] = kHost[i].name;
        return n;
    }();
    return names;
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

int TMyLua::CallByName(lua_State* L) {
    lua_getglobal(L, static_cast<const char*>(lua_touserdata(L, 1)));
    lua_call(L, 0, 1);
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

void TMyLua::CallRef(int ref, TSVVal1& pv) {
    Call(ref, pv, true);
}

void TMyLua::CallExp(int idx, TSVVal1& pv) {
    const TExp& e = fExps[static_cast<size_t>(idx)];  // the caller checked its ref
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
    fBudget.Finish();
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
        lua->fBudget.Finish();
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
    if (status == LUA_ERRMEM && fAlloc.textRefused) return UpdateText(text, kTextTooLong);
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
    if (status == LUA_ERRMEM && fAlloc.textRefused) {
        // Lua's own message would be "not enough memory".
        pv.fstr = kTextTooLong;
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
            return budget.Spend(ClampedSteps(steps));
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
