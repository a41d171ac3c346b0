// The memory of a client's expressions: the limit holds for what the allocator holds from
// the system, a memory error comes only after a full collection, and no expression can
// change the collector for the others.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "EvalClock.h"
#include "KRVComm.h"
#include "LuaMemory.h"
#include "MyLua.h"
#include "SVVal1.h"

namespace krv {
namespace {

std::string Eval(TKRVComm& comm, const std::string& exp) {
    TSVVal1 pv;
    comm.GetExpVal(pv, comm.DoRegExp(exp));
    return pv.fstr;
}

// Resident bytes of this process.
long ResidentBytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * 4096;
}

// One expression runs rounds times, then another expression on the same client gives what
// it gives on a fresh client. Time plays no part: only the step limit stops a run.
struct MemoryCase {
    const char* name;
    const char* exp;
    int rounds;
    const char* expText;  // contained in each round's result
    const char* other;
    const char* otherText;
};

void PrintTo(const MemoryCase& c, std::ostream* os) {
    *os << c.name;
}

class TwoExpressions : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(TwoExpressions, TheOtherResultStaysAndTheMemoryWithinTheLimit) {
    const MemoryCase& c = GetParam();
    {
        TKRVComm fresh;
        ASSERT_EQ(Eval(fresh, c.other), c.otherText);
    }
    const long residentBefore = ResidentBytes();
    TKRVComm comm;
    test::WithoutTimeLimit(comm);
    const TLuaMemory& memory = TMyLua::Of(comm)->Memory();
    for (int round = 0; round < c.rounds; ++round) {
        const std::string text = Eval(comm, c.exp);
        EXPECT_NE(text.find(c.expText), std::string::npos) << "round " << round << ": " << text;
        EXPECT_LE(memory.Held(), TLuaMemory::kLimit) << "round " << round;
    }
    EXPECT_EQ(Eval(comm, c.other), c.otherText);
    // The system's share: the limit, and what malloc keeps of the blocks given back. The
    // address sanitizer keeps freed blocks in its quarantine, so it has its own share.
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(ResidentBytes() - residentBefore, 3 * static_cast<long>(TLuaMemory::kLimit));
#else
    (void)residentBefore;
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Attacks, TwoExpressions,
    ::testing::Values(
        // 12 MiB of texts of one size, dropped, then the next size (a global counts the
        // rounds): 20 rounds are three times the limit, each round in a size class of its
        // own. Freed blocks of one class must serve the others.
        MemoryCase{"SizeClassesCycled",
                   "(function() round = (round or 0) + 1 local len = 40 + 16 * round local t = {} "
                   "for i = 1, 12 * 2^20 // (len + 25) do t[i] = string.rep('x', len - 8) .. "
                   "string.format('%08d', i) end return 'filled ' .. #t end)()",
                   20, "filled", "#string.rep('ab', 100000)", "200000"},
        // The state full of garbage: a text built in the library's buffer (which asks the
        // allocator directly) still gets the collection Lua makes before a memory error.
        MemoryCase{"GarbageThenALongText",
                   "(function() local g = {} for i = 1, 4e5 do g[i] = {i, i} end return "
                   "'garbage' end)()",
                   1, "garbage", "#string.rep('ab', 100000)", "200000"},
        MemoryCase{"GarbageThenAFormattedText",
                   "(function() local g = {} for i = 1, 4e5 do g[i] = {i, i} end return "
                   "'garbage' end)()",
                   1, "garbage",
                   "#string.format('%s%s', string.rep('a', 1e5), "
                   "string.rep('b', 1e5))",
                   "200000"},
        // The collector is the state's: stopped, it runs again for the next expression.
        MemoryCase{"CollectorStopped", "collectgarbage('stop')", 1, "0",
                   "collectgarbage('isrunning')", "1"},
        MemoryCase{"CollectorStoppedThenGarbage",
                   "(function() collectgarbage('stop') local g = {} for i = 1, 4e5 do g[i] = "
                   "{i, i} end return 'garbage' end)()",
                   3, "garbage", "#string.rep('ab', 100000)", "200000"},
        // Its pace is not an expression's to set.
        MemoryCase{"PauseSet", "collectgarbage('setpause', 1e9)", 1, "",
                   "collectgarbage('setpause', 200)", "200"},
        MemoryCase{"StepMultiplierSet", "collectgarbage('setstepmul', 1e9)", 1, "",
                   "collectgarbage('setstepmul', 200)", "200"}),
    [](const auto& info) { return std::string(info.param.name); });

// The memory full of what an expression keeps (55 MiB of texts made without a charged
// call, then small tables up to the limit), and a loop whose every turn asks for a block that does
// not fit: each refused block costs a full collection, so once the collections have spent the
// budget, every thread stops at its next instruction instead of at its next hook (about a
// hundred more turns): the main thread, and a coroutine made before the memory ran out.
constexpr const char* kText = "local s = 'x' for i = 1, 19 do s = s .. s end ";
constexpr const char* kFill =
    "local keep = {} for i = 1, 110 do keep[i] = s .. i end "
    "pcall(function() while true do keep[#keep + 1] = {} end end) ";
constexpr const char* kLoop =
    "local f = function(x) return s .. x end local n = 0 while true do n = n + 1 pcall(f, n) "
    "end";

class FullMemory : public ::testing::TestWithParam<std::string> {};

TEST_P(FullMemory, StopsOnceTheCollectionsSpentTheBudget) {
    TKRVComm comm;
    test::WithoutTimeLimit(comm);
    const TLuaMemory& memory = TMyLua::Of(comm)->Memory();
    const std::string text = Eval(comm, GetParam());
    // Stopped, or out of memory where the message itself found no room.
    EXPECT_TRUE(text.find("expression stopped: instruction limit exceeded") != std::string::npos ||
                text.find("not enough memory") != std::string::npos)
        << text;
    EXPECT_LE(memory.Held(), TLuaMemory::kLimit);
    // Three collections of the full memory spend the step limit, and the message that
    // stops the thread may find no room either; a thread that ran on to its next hook had
    // a hundred more blocks refused.
    EXPECT_LE(memory.Refused(), 10u);
    EXPECT_EQ(Eval(comm, "1 + 1"), "2");
}

INSTANTIATE_TEST_SUITE_P(Loops, FullMemory,
                         ::testing::Values(std::string("(function() ") + kText + kFill + kLoop +
                                               " end)()",
                                           std::string("(function() ") + kText +
                                               "local loop = coroutine.wrap(function() " + kLoop +
                                               " end) " + kFill + " loop() end)()"));

}  // namespace
}  // namespace krv
