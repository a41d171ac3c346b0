#pragma once

#include <locale.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "EvalBudget.h"
#include "KRVComm.h"
#include "LuaMemory.h"
#include "SVVal1.h"

struct lua_State;
struct lua_Debug;
struct luaL_Reg;

namespace krv {

// Lua interpreter of one client. Expressions come from downloaded screen files, so the
// state is a sandbox: a reduced library set, text-only `load`, a memory limit and an
// instruction limit per run. Lua errors never leave it: they become result texts. The
// expressions share their globals, but not what the library set gives them: its tables and
// functions and the collector cannot be changed by one expression for the others.
// An expression that cannot loop or call anything but the host functions (most live
// texts and conditions) needs no instruction count and runs without the hook, which
// otherwise costs a check on every instruction.
class TMyLua {
public:
    // The owning client's tag list (index = tag index).
    using TTagList = std::vector<std::unique_ptr<TKRVComm::TTagEntry>>;

    static constexpr int kNoRef = -2;  // LUA_NOREF
    static constexpr size_t kMemoryLimit = TLuaMemory::kLimit;
    // VM instructions (and string-function steps) one registration or one evaluation
    // may run; it also ends after about half a second of wall-clock time.
    static constexpr long kInstructionLimit = TEvalBudget::kStepLimit;

    // Opens a state with the library set and the KRV_ functions. Null, with the reason
    // in err, when no state can be opened.
    static std::unique_ptr<TMyLua> Open(TTagList& tags, std::string& err);
    ~TMyLua();
    TMyLua(const TMyLua&) = delete;
    TMyLua& operator=(const TMyLua&) = delete;

    // The name of expression idx's global function: "exp_" and at least five digits.
    static std::string ExpName(int idx);
    // Runs a text chunk, then returns a registry reference to the global function
    // `name`; kNoRef when the chunk failed or left no such function.
    int Define(const std::string& chunk, const char* name);
    // Defines the global function `name` returning body as expression idx. A body that
    // is bounded by its own length (IsBoundedExpression) is bound to the host functions
    // themselves and later runs without the instruction hook.
    void DefineExp(int idx, const std::string& body, const char* name);
    // What DefineExp compiles for body as the global function name: the chunk text, the
    // name Lua's messages give it, whether it is bounded (IsBoundedExpression) and then
    // the host functions (bits in kHost's order) it takes as arguments, bound as locals.
    struct TExpChunk {
        std::string text;
        std::string chunkName;
        bool bounded = false;
        uint32_t hostMask = 0;
    };
    static TExpChunk ExpChunk(const std::string& body, const char* name);
    // Pushes the host functions of mask, the arguments of a bounded chunk; how many.
    static int PushHostFunctions(lua_State* L, uint32_t mask);

    // Calls the function behind ref (or the global `name`) with no arguments and stores
    // its result, an error's message included, into pv as an expression result.
    void CallRef(int ref, TSVVal1& pv);
    void CallGlobal(const char* name, TSVVal1& pv);
    // The same for a defined expression (its ref must exist: ExpRef(idx) is not kNoRef).
    void CallExp(int idx, TSVVal1& pv);
    // EvalExpNumber (KRVComm.h): the same call, only the number CallExp stores into a
    // cell holding 0. EvalExpText: only the text CallExp stores into a cell whose text is
    // empty, left in text; 1 when text changed.
    friend bool EvalExpNumber(TMyLua* lua, int idx, bool active, double& out);
    friend int EvalExpText(TMyLua* lua, int idx, bool active, std::string& text);
    // RunSharedCalls (KRVComm.h): body's evaluations share protected calls.
    friend void RunSharedCalls(TMyLua* lua, void (*body)(void*), void* ctx);

    // The compiled function of each expression index.
    int ExpRef(int idx) const {
        if (idx < 0 || static_cast<size_t>(idx) >= fExps.size()) return kNoRef;
        return fExps[static_cast<size_t>(idx)].ref;
    }
    // Whether expression idx runs without the instruction hook.
    bool ExpUnhooked(int idx) const {
        return idx >= 0 && static_cast<size_t>(idx) < fExps.size() &&
               fExps[static_cast<size_t>(idx)].bounded;
    }

    // The locale evaluations run in ("C"); null when none could be made. Shared, so a
    // scope holding it outlives the state.
    using TLocale = std::shared_ptr<std::remove_pointer_t<locale_t>>;
    const TLocale& EvalLocale() const { return fLocale; }
    // Marks eval as the locale this thread was switched into by a batch (null: none), so
    // evaluations in that locale do not switch again; returns the mark before. Nothing
    // inside the batch may switch the thread's locale.
    static locale_t SwapBatchLocale(locale_t eval);

    // The budget of every evaluation (tests change its time limit).
    TEvalBudget& Budget() { return fBudget; }

    // For measurements next to the client's own calls.
    lua_State* State() const { return fL.get(); }
    const TLuaMemory& Memory() const { return fMemory; }
    static TMyLua* Of(const TKRVComm& client) { return client.fLua.get(); }

    // False: every tag read reports no value (no live subscription).
    bool fbActive = true;
    TTagList& fTagList;

private:
    struct TStateCloser {
        void operator()(lua_State* L) const;
    };
    class TRun;
    struct TShared;
    struct TExp;

    explicit TMyLua(TTagList& tags);
    static TMyLua* Self(lua_State* L);
    static void Hook(lua_State* L, lua_Debug* ar);
    static int ProbeNodes(lua_State* L);
    static int OpenLibs(lua_State* L);
    static int OpenCollector(lua_State* L);
    static int DefineChunk(lua_State* L);
    static int CallByName(lua_State* L);
    static int SharedBody(lua_State* L);
    [[gnu::always_inline]] inline int SharedCall(TShared& shared, int idx, TExp& e);
    static int GuardedXpcall(lua_State* L);
    static int ChargedCollect(lua_State* L);
    static int TrackedCreate(lua_State* L);
    static int TrackedWrap(lua_State* L);
    static int SkipHandlerWhenStopped(lua_State* L);
    static int TextLoad(lua_State* L);
    static void ProtectGlobals(lua_State* L);
    static void LockStringMetatable(lua_State* L);
    static int GuardedGlobalAssign(lua_State* L);
    static int GuardedRawset(lua_State* L);
    // Stores the result of a protected call that returned status.
    void StoreOutcome(int status, TSVVal1& pv);
    static void StoreResult(lua_State* L, TSVVal1& pv);
    [[gnu::always_inline]] inline bool StoreText(int status, std::string& text);
    int Define(const TExpChunk& chunk, const char* name);
    void Call(int ref, TSVVal1& pv, bool hooked);
    double CallNumber(int ref, bool hooked);
    double ResultNumber() const;
    void StartBudget(bool hooked);
    // The end of a run: its budget's time accounted, the collector running again, and an
    // overrun contained.
    void FinishRun();
    // A run went on well past its time limit in a step no check could stop (keys chosen to
    // share a hash slot make one step of a table's growth cost the square of their
    // number). What an expression can build up over runs lives in the globals, so they are
    // dropped; an expression that does it again is stopped for good.
    [[gnu::noinline]] void ContainOverrun();
    static int ForgetGlobals(lua_State* L);
    static int StoppedExpression(lua_State* L);
    // The memory ran out: a full collection, charged to the budget.
    static bool CollectForMemory(void* ctx);
    // Every thread of the state stops at its next instruction (a budget spent outside the
    // hook, where the thread that runs is not known).
    void StopAllThreads();
    enum class THook : unsigned char { kOff, kEveryStep, kEveryInstruction };
    // The hook runs every this many instructions.
    static constexpr int kHookStep = 1000;
    // A full garbage collection charges one step per this many bytes in use.
    static constexpr size_t kGcBytesPerStep = 16;
    void SetHook(THook hook);

    // Functions for expressions, in the order a bounded expression binds them.
    static constexpr size_t kHostCount = 12;
    static_assert(kHostCount <= 32, "host masks are 32 bits");
    static const luaL_Reg kHost[kHostCount];
    static std::string HostLocals(uint32_t mask);
    static std::span<const char* const> HostNames();
    // Charges the copy of a host function's long text (a tag's, a pattern) to the budget;
    // raises the budget's message once it is spent.
    static void ChargeText(lua_State* L, size_t bytes);
    static int KRV_READ_TAG(lua_State* L);
    static int KRV_Year(lua_State* L);
    static int KRV_Month(lua_State* L);
    static int KRV_Day(lua_State* L);
    static int KRV_Hour(lua_State* L);
    static int KRV_Minute(lua_State* L);
    static int KRV_Second(lua_State* L);
    static int KRV_Now(lua_State* L);
    static int KRV_FormatDateTime(lua_State* L);
    static int KRV_IIF(lua_State* L);
    static int KRV_FORMAT(lua_State* L);
    static int KRV_TONUM(lua_State* L);

    TLuaMemory fMemory;  // outlives the state: closing it frees its blocks there
    TLocale fLocale;
    std::unique_ptr<lua_State, TStateCloser> fL;
    struct TExp {
        int ref = kNoRef;
        bool bounded = false;
        // Its last evaluation failed: inside a shared call it gets a protected call of its
        // own, since a failure that ends the shared call costs more.
        bool failing = false;
        // Runs of it that went on well past the time limit.
        unsigned char overruns = 0;
    };
    std::vector<TExp> fExps;
    TEvalBudget fBudget;
    THook fHook = THook::kOff;  // as set on the main thread
    // A thread kept for the collection when the memory runs out, and the table (weak
    // keys) of the threads expressions made.
    lua_State* fCollector = nullptr;
    int fThreadsRef = kNoRef;
    bool fGcStopped = false;     // an expression stopped the collector during this run
    TShared* fShared = nullptr;  // set while a shared call runs its body
    int fRunning = -1;           // the expression being evaluated, or -1
};

}  // namespace krv
