// Every expression ends in bounded time, and the string functions that count their work
// give the stock library's results.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <iterator>
#include <lua.hpp>
#include <memory>
#include <ostream>
#include <random>
#include <string>

#include "EvalBudget.h"
#include "EvalClock.h"
#include "KRVComm.h"
#include "LuaPattern.h"
#include "MyLua.h"
#include "SVVal1.h"

namespace krv {
namespace {

using Clock = std::chrono::steady_clock;

std::string Eval(TKRVComm& comm, const std::string& exp) {
    TSVVal1 pv;
    comm.GetExpVal(pv, comm.DoRegExp(exp));
    return pv.fstr;
}

// --- stopped in time

struct StopCase {
    const char* name;
    const char* exp;
    const char* text;  // contained in the result
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.exp;
}

// Each runaway is stopped with its error text, and the next expression still runs. The
// budget's clock moves on a millisecond at each of its readings, so the time limit trips
// after the same work on any machine, however busy: a function whose work went uncharged
// would run on for good instead.
class Stops : public ::testing::TestWithParam<StopCase> {};

TEST_P(Stops, WithItsErrorTextAndTheNextExpressionStillRuns) {
    TKRVComm comm;
    test::WithTickingClock(comm, std::chrono::milliseconds(1));
    const std::string text = Eval(comm, GetParam().exp);
    EXPECT_NE(text.find(GetParam().text), std::string::npos) << text.substr(0, 200);
    EXPECT_EQ(Eval(comm, "1 + 1"), "2");
}

INSTANTIATE_TEST_SUITE_P(
    Expressions, Stops,
    ::testing::Values(
        StopCase{"XpcallHandlerLoops",
                 "xpcall(function() while true do end end, function() while true do end end)",
                 "expression stopped: time limit exceeded"},
        StopCase{"XpcallInALoop",
                 "(function() while true do xpcall(function() while true do end end, "
                 "function(m) return m end) end end)()",
                 "expression stopped"},
        StopCase{"XpcallHandlerLoopsInACoroutine",
                 "coroutine.wrap(function() return xpcall(function() while true do end end, "
                 "function() while true do end end) end)()",
                 "expression stopped"},
        StopCase{"CopyingSubInALoop",
                 "(function() local s = string.rep('a', 2^20) while true do s:sub(2) end end)()",
                 "expression stopped"},
        StopCase{"BacktrackingFind", "string.find(string.rep('a', 2000), '.-.-b')",
                 "expression stopped"},
        StopCase{"DeeperBacktracking", "string.find(string.rep('a', 3000), '.-.-.-b')",
                 "expression stopped"},
        StopCase{"BacktrackingMatchInPcall",
                 "(function() while true do pcall(string.match, string.rep('a', 3000), "
                 "'(.-)(.-)b') end end)()",
                 "expression stopped"},
        StopCase{"BacktrackingGsub", "string.gsub(string.rep('a', 5000), '.-.-b', '')",
                 "expression stopped"},
        StopCase{"BacktrackingGmatch",
                 "(function() for w in string.gmatch(string.rep('a', 5000), '.-.-b') do end "
                 "end)()",
                 "expression stopped"},
        StopCase{"PlainFindInALoop",
                 "(function() local s = string.rep('a', 2^20) local n = string.rep('a', 2^19) "
                 ".. 'b' for i = 1, 1e6 do string.find(s, n, 1, true) end end)()",
                 "expression stopped"},
        StopCase{"ConcatenationLoop",
                 "(function() local s = '' for i = 1, 1e7 do s = s .. 'x' end end)()",
                 "expression stopped"},
        StopCase{"UpperInALoop",
                 "(function() local s = string.rep('a', 2^20) for i = 1, 1e6 do s:upper() "
                 "end end)()",
                 "expression stopped"},
        StopCase{"SortInALoop",
                 "(function() local t = {} for i = 1, 4e5 do t[i] = i end while true do "
                 "table.sort(t) end end)()",
                 "expression stopped"},
        StopCase{"ConcatOfManyElementsInALoop",
                 "(function() local t = {} for i = 1, 2^20 do t[i] = 'a' end while true do "
                 "table.concat(t) end end)()",
                 "expression stopped"},
        StopCase{"MoveInALoop",
                 "(function() local t = {} for i = 1, 2^20 do t[i] = i end while true do "
                 "table.move(t, 1, #t, 1, {}) end end)()",
                 "expression stopped"},
        StopCase{"UnpackInALoop",
                 "(function() local t = {} for i = 1, 999000 do t[i] = 1 end while true do "
                 "table.unpack(t) end end)()",
                 "expression stopped"},
        StopCase{"InsertAtTheFrontInALoop",
                 "(function() local t = {} for i = 1, 2^20 do t[i] = i end while true do "
                 "table.insert(t, 1, 0) table.remove(t, 1) end end)()",
                 "expression stopped"},
        StopCase{"CollectGarbageInALoop",
                 "(function() local t = {} for i = 1, 5e5 do t[i] = {} end while true do "
                 "collectgarbage() end end)()",
                 "expression stopped"},
        StopCase{"GarbageStepsInALoop",
                 "(function() local t = {} for i = 1, 5e5 do t[i] = {} end while true do "
                 "collectgarbage('step', 1e9) end end)()",
                 "expression stopped"},
        StopCase{"ConcatOfATable", "table.concat({string.rep('a', 2^20), 'b'})", "text too long"},
        // Library functions whose one call pushes a value per byte or per format option, or
        // formats a conversion per two bytes, charge that work first.
        StopCase{"LongDateFormatInALoop",
                 "(function() local f = string.rep('%c', 2^19 - 1) while true do pcall(os.date, "
                 "f, 0) end end)()",
                 "expression stopped"},
        StopCase{"ByteSliceInALoop",
                 "(function() local s = string.rep('a', 999000) while true do select('#', "
                 "s:byte(1, -1)) end end)()",
                 "expression stopped"},
        StopCase{"CodepointSliceInALoop",
                 "(function() local s = string.rep('a', 999000) while true do select('#', "
                 "utf8.codepoint(s, 1, -1)) end end)()",
                 "expression stopped"},
        StopCase{"UnpackInALoopOfBytes",
                 "(function() local s, f = string.rep('a', 999000), string.rep('b', 999000) "
                 "while true do select('#', string.unpack(f, s)) end end)()",
                 "expression stopped"},
        StopCase{"Utf8LenInALoop",
                 "(function() local s = string.rep('a', 2^20) while true do utf8.len(s) end "
                 "end)()",
                 "expression stopped"},
        // Compiling a long text is work in C on one call too.
        StopCase{"LoadOfALongTextInALoop",
                 "(function() local s = string.rep('x=1 ', 2^18) while true do load(s) end "
                 "end)()",
                 "expression stopped"},
        StopCase{"LoadFromAReaderInALoop",
                 "(function() local s = string.rep('x=1 ', 2^18) while true do local n = 0 "
                 "load(function() n = n + 1 if n == 1 then return s end end) end end)()",
                 "expression stopped"},
        StopCase{"FormatOfLongTextsInALoop",
                 "(function() local s = string.rep('a', 2^19) while true do "
                 "pcall(string.format, string.rep('%s', 100), s, s, s, s, s, s, s, s, s, s, s, "
                 "s) end end)()",
                 "expression stopped"}),
    [](const auto& info) { return std::string(info.param.name); });

// The size limit on texts, with the time limit raised: which limit trips must not depend on
// how busy the machine is. The step limit still stands, and counts the same on any machine.
class SizeStops : public ::testing::TestWithParam<StopCase> {};

TEST_P(SizeStops, TripOnTheSize) {
    TKRVComm comm;
    Eval(comm, "0");  // opens the state
    TMyLua::Of(comm)->Budget().SetTimeLimit(std::chrono::hours(1));
    const std::string text = Eval(comm, GetParam().exp);
    EXPECT_NE(text.find(GetParam().text), std::string::npos) << text.substr(0, 200);
    EXPECT_EQ(Eval(comm, "1 + 1"), "2");
}

constexpr const char* kTooLong = "text too long (over 1 MiB)";

INSTANTIATE_TEST_SUITE_P(
    Texts, SizeStops,
    ::testing::Values(
        StopCase{"TwentyMegabytesToUpper", "string.rep('a', 20 * 2^20):upper()", kTooLong},
        StopCase{"RepOneByteOver", "string.rep('a', 2^20 + 1)", kTooLong},
        StopCase{"DoublingConcatenation",
                 "(function() local s = 'x' for i = 1, 30 do s = s .. s end end)()", kTooLong},
        StopCase{"ConcatOfATable", "table.concat({string.rep('a', 2^20), 'b'})", kTooLong},
        StopCase{"GsubGrowingPastTheLimit", "string.gsub(string.rep('a', 2^19), 'a', 'aaa')",
                 kTooLong},
        StopCase{"GsubTableGrowingPastTheLimit",
                 "string.gsub(string.rep('a', 2^10), 'a', {a = string.rep('b', 2^11)})", kTooLong},
        // The growing result is checked at every replacement: the 513th of 2 KiB is
        // refused, where the stock library would make all 1,024 and fail at the end.
        StopCase{"GsubStopsAsSoonAsItPassesTheLimit",
                 "(function() local n = 0 local ok, e = pcall(string.gsub, string.rep('a', "
                 "2^10), 'a', function() n = n + 1 return string.rep('b', 2^11) end) return n "
                 ".. ' ' .. e end)()",
                 "513 text too long (over 1 MiB)"},
        // 1 MiB itself is allowed.
        StopCase{"GsubOfExactlyTheLimit", "#string.gsub(string.rep('a', 2^18), 'a', 'a%0%0a')",
                 "1048576"},
        StopCase{"RepOfExactlyTheLimit", "#string.rep(string.rep('a', 2^19 - 1), 2, 'bb')",
                 "1048576"}),
    [](const auto& info) { return std::string(info.param.name); });

// Tables: keys chosen to share one hash slot would make a single step of the table's growth
// cost the square of their number, beyond the time limit's reach; the table's hash part is
// bounded instead. A sequence is not.
INSTANTIATE_TEST_SUITE_P(
    Tables, SizeStops,
    ::testing::Values(
        StopCase{"CollidingIntegerKeys",
                 "(function() local t = {} for i = 1, 2^18 do t[i * 2^32] = true end end)()",
                 kTableTooLarge},
        // Kept in a global, growing a little at each evaluation: refused at the same size.
        StopCase{"CollidingKeysCaughtAndKept",
                 "(function() T = {} for i = 1, 2^18 do if not pcall(function() T[i * 2^32] = "
                 "true end) then return i - 1 end end end)()",
                 "16384"},
        StopCase{"TextKeysUpToTheBound",
                 "(function() local t = {} for i = 1, 16384 do t['k' .. i] = i end local n = 0 "
                 "for _ in pairs(t) do n = n + 1 end return n end)()",
                 "16384"},
        StopCase{"TextKeysOneOver",
                 "(function() local t = {} for i = 1, 16385 do t['k' .. i] = i end end)()",
                 kTableTooLarge},
        StopCase{"ALongSequence",
                 "(function() local t = {} for i = 1, 2^18 do t[i] = i end return #t end)()",
                 "262144"},
        StopCase{"ASequenceFilledFromItsEnd",
                 "(function() local t = {} for i = 2^15, 1, -1 do t[i] = i end return #t end)()",
                 "32768"}),
    [](const auto& info) { return std::string(info.param.name); });

// Runaways on one screen do not add up: once one has used the window's time, the others
// of that window stop at their first look at the clock, while small expressions still
// give their values; a window later a runaway has its full time again. (The budget's clock
// moves on a millisecond at each reading.)
TEST(Limits, RunawaysOfOneClientShareOneTimeWindow) {
    TKRVComm comm;
    test::WithTickingClock(comm, std::chrono::milliseconds(1));
    const std::string runaway = "(function() while true do end end)()";
    auto readingsOfARunaway = [&] {
        const long before = test::TTickingClock::Readings();
        EXPECT_NE(Eval(comm, runaway).find("expression stopped: time limit exceeded"),
                  std::string::npos);
        return test::TTickingClock::Readings() - before;
    };
    EXPECT_GE(readingsOfARunaway(), 500);
    for (int i = 0; i < 4; ++i) {
        // Its start, the check that stops it, and its end, which counts its time.
        EXPECT_LE(readingsOfARunaway(), 3) << i;
        EXPECT_EQ(Eval(comm, "'still ' .. 1 + " + std::to_string(i)),
                  "still " + std::to_string(1 + i));
    }
    test::TTickingClock::Now() += TEvalBudget::kWindow;
    EXPECT_GE(readingsOfARunaway(), 500);
}

// A step that no check can stop (a table's growth over keys chosen to collide) may take
// the run far past its limit; the clock jumps across such a step here. What an expression
// builds up over runs lives in the globals: they are dropped, the expressions still run,
// and an expression that overruns twice is stopped for good. A runaway that the limit
// stops in time keeps them.
TEST(Limits, AStepFarPastTheLimitDropsTheGlobalsAndTheSecondStopsTheExpression) {
    using test::TTickingClock;
    TKRVComm comm;
    test::WithTickingClock(comm, std::chrono::milliseconds(1));
    const std::string keeper = "(function() G = (G or 0) + 1 return G end)()";
    const std::string overrun = "(function() T = {} for i = 1, 5000 do end return 'done' end)()";
    const std::string ending = "(function() T = {} for i = 1, 1500 do end return 'done' end)()";
    const std::string kStopped = "expression stopped: time limit exceeded";
    auto withAJump = [&](const std::string& exp, long reading) {
        TTickingClock::Now() += TEvalBudget::kWindow;  // a window of its own
        TTickingClock::JumpAt() = TTickingClock::Readings() + reading;
        TTickingClock::Jump() = TEvalBudget::kTimeLimit + std::chrono::milliseconds(200);
        return Eval(comm, exp);
    };
    EXPECT_EQ(Eval(comm, keeper), "1");
    EXPECT_EQ(Eval(comm, "(function() while true do end end)()"), kStopped);
    EXPECT_EQ(Eval(comm, keeper), "2") << "stopped in time: the globals stay";

    // The jump at the run's second reading, its first check after the start.
    EXPECT_EQ(withAJump(overrun, 2), kStopped);
    EXPECT_EQ(Eval(comm, "tostring(T) .. tostring(G)"), "nilnil");
    EXPECT_EQ(Eval(comm, keeper), "1");
    // The jump at the end of a run that ends by itself: its result stands.
    EXPECT_EQ(withAJump(ending, 2), "done");
    EXPECT_EQ(Eval(comm, "tostring(T) .. tostring(G)"), "nilnil");

    EXPECT_EQ(withAJump(overrun, 2), kStopped);
    const long readings = TTickingClock::Readings();
    EXPECT_EQ(Eval(comm, overrun), kStopped);
    EXPECT_EQ(TTickingClock::Readings(), readings) << "the stopped expression does not run";
    EXPECT_EQ(Eval(comm, keeper), "1");
    EXPECT_EQ(Eval(comm, "exp_00001 ~= nil"), "1") << "the expressions' globals are back";
}

// The clock is read in the budget's checks only; the time limit still ends a run that goes
// on charging steps, and the next run starts with its full time.
TEST(Limits, TimeLimitWithoutAClockPerRun) {
    TEvalBudget budget;
    test::TTickingClock::Use(budget, Clock::duration::zero());
    budget.Start();
    EXPECT_EQ(test::TTickingClock::Readings(), 0);
    ASSERT_TRUE(budget.Spend(1));  // the first charge starts the clock
    EXPECT_EQ(test::TTickingClock::Readings(), 1);
    test::TTickingClock::Now() += TEvalBudget::kTimeLimit + std::chrono::milliseconds(50);
    bool stopped = false;
    for (int i = 0; i < 2 && !stopped; ++i) stopped = !budget.Spend(1000);
    EXPECT_TRUE(stopped);
    EXPECT_STREQ(budget.Message(), "expression stopped: time limit exceeded");
    EXPECT_FALSE(budget.Spend(1));  // stays spent

    budget.Start();
    EXPECT_FALSE(budget.Spent());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(budget.Spend(1000));
}

// Limits stop runaways, not ordinary work.
TEST(Limits, OrdinaryWorkOnLargeTextsStillRuns) {
    TKRVComm comm;
    test::WithoutTimeLimit(comm);
    EXPECT_EQ(Eval(comm,
                   "string.find(string.rep('a', 2^20), string.rep('a', 2^19) .. 'b', 1, "
                   "true)"),
              "");
    EXPECT_EQ(Eval(comm, "#string.rep('ab', 2^19)"), "1048576");
    // Library functions that charge the budget before they run still give their results.
    EXPECT_EQ(Eval(comm,
                   "(function() local t = {3, 1, 2} table.sort(t, function(a, b) "
                   "return a > b end) return table.concat(t, ',') .. "
                   "select('#', table.unpack(t)) end)()"),
              "3,2,13");
    EXPECT_EQ(Eval(comm, "load('return 6 * 7')() + collectgarbage('count') * 0"), "42");
    EXPECT_EQ(Eval(comm, "#table.concat({string.rep('a', 2^20 - 1), 'b'})"), "1048576");
    EXPECT_EQ(Eval(comm, "#(string.rep('a', 2^20 - 1) .. 'b')"), "1048576");
    EXPECT_EQ(Eval(comm, "#string.rep('a', 2^20):upper()"), "1048576");
    // sub is charged by what it copies, and reads its positions as ever.
    EXPECT_EQ(Eval(comm,
                   "table.concat({('hello'):sub(2), ('hello'):sub(2, -2), ('hello'):sub(-3), "
                   "('hello'):sub(0), ('hello'):sub(10), ('hello'):sub(-10, 2), "
                   "('hello'):sub(3, 2), ('hello'):sub(-2, -1), ('hello'):sub(math.mininteger, "
                   "math.maxinteger)}, '|')"),
              "ello|ell|llo|hello||he||lo|hello");
    EXPECT_EQ(Eval(comm, "#string.rep('a', 2^20):sub(2)"), "1048575");
    EXPECT_EQ(Eval(comm, "select(2, string.gsub(string.rep('a b ', 1000), '%a', 'x'))"), "2000");
    EXPECT_EQ(Eval(comm,
                   "(function() local t = {} for i = 1, 1e5 do t[i] = -i end table.sort(t) "
                   "return t[1] .. ' ' .. #table.concat(t, ',') .. ' ' .. "
                   "select('#', table.unpack(t)) end)()"),
              "-100000 688894 100000");
    EXPECT_EQ(Eval(comm,
                   "(function() local t = {} for i = 1, 1e5 do table.insert(t, i) end for i = 1, "
                   "1e5 - 1 do table.remove(t) end table.insert(t, 1, 0) return table.concat(t, "
                   "',') end)()"),
              "0,1");
    EXPECT_EQ(Eval(comm,
                   "select(2, xpcall(function() error('x', 0) end, function(m) return "
                   "'handled ' .. m end))"),
              "handled x");
    EXPECT_EQ(Eval(comm, "select('#', xpcall(function(a, b) return a, b end, print, 1, 2))"), "3");
    EXPECT_EQ(Eval(comm,
                   "coroutine.wrap(function() return xpcall(function() "
                   "coroutine.yield(5) end, print) end)()"),
              "5");
}

TEST(Limits, AMatcherStopsWhenItsBudgetSaysSo) {
    const std::string subject(2000, 'a');
    uint64_t spent = 0;
    TPatternMatcher m(subject, ".-.-b", [&](uint64_t n) {
        spent += n;
        return spent < 100000;
    });
    EXPECT_EQ(m.MatchAt(0), TPatternMatcher::TStatus::stStopped);
    EXPECT_GE(spent, 100000u);
    EXPECT_LT(spent, 100000u + 2 * TPatternMatcher::kChargePortion);
}

// --- the stock library's answers

// Runs `call` (a Lua expression) protected and writes what it returned or raised,
// with every byte outside printable ASCII escaped.
std::string Serialized(const std::string& call) {
    return "(function(ok, ...) "
           "local function esc(v) "
           "  if type(v) ~= 'string' then return type(v) .. ':' .. tostring(v) end "
           "  local t = {} "
           "  for i = 1, #v do "
           "    local b = string.byte(v, i) "
           "    t[#t + 1] = (b >= 32 and b < 127 and b ~= 92) and string.char(b) or ('\\\\' .. b) "
           "  end "
           "  return 'string:' .. table.concat(t) "
           "end "
           "local out = {tostring(ok)} "
           "for i = 1, select('#', ...) do out[#out + 1] = esc((select(i, ...))) end "
           "return table.concat(out, '|') "
           "end)(pcall(function() return " +
           call + " end))";
}

// The same chunk the client compiles for its first expression, run on a state with the
// stock libraries.
std::string Stock(const std::string& exp) {
    std::unique_ptr<lua_State, decltype(&lua_close)> L(luaL_newstate(), lua_close);
    luaL_openlibs(L.get());
    const std::string chunk = "function exp_00000()\r\nreturn " + exp + "\r\nend";
    if (luaL_loadbufferx(L.get(), chunk.data(), chunk.size(), chunk.c_str(), "t") != LUA_OK ||
        lua_pcall(L.get(), 0, 0, 0) != LUA_OK) {
        return "chunk failed";
    }
    lua_getglobal(L.get(), "exp_00000");
    if (lua_pcall(L.get(), 0, 1, 0) != LUA_OK) return "call failed";
    const char* s = lua_tostring(L.get(), -1);
    return s ? s : "no text";
}

class StockAnswers : public ::testing::TestWithParam<std::string> {};

TEST_P(StockAnswers, AreGiven) {
    const std::string exp = Serialized(GetParam());
    TKRVComm comm;
    EXPECT_EQ(Eval(comm, exp), Stock(exp));
}

INSTANTIATE_TEST_SUITE_P(
    Find, StockAnswers,
    ::testing::Values(
        "string.find('hello world', 'o w')", "string.find('hello world', 'l+')",
        "string.find('hello', 'l', -2)", "string.find('hello', 'l', 10)",
        "string.find('hello', '', 6)", "string.find('hello', '', 7)",
        "string.find('hello', '', -10)", "string.find('hello', 'h', 0)",
        "string.find('a.b', '.', 1, true)", "string.find('a+b', '+', 1, true)",
        "string.find('a+b', '+', 3, true)", "string.find('abc', '', 2, true)",
        "string.find('abc', '^b')", "string.find('abc', '^a')", "string.find('abc', '^b', 2)",
        "string.find('abc', 'c$')", "string.find('abc', 'b$')", "string.find('a$c', '$c')",
        "string.find('a$c', 'a$')", "string.find('key = value', '(%w+)%s*=%s*(%w+)')",
        "string.find('THE (quick) fox', '%((%a+)%)')", "string.find('  x', '()x()')",
        "string.find('f(a(b)c)d', '%b()')", "string.find('f(a(b c)d', '%b()')",
        "string.find('THE quick', '%f[%a]%a+', 4)", "string.find('end', '%f[%z]')",
        "string.find('x end', '%f[%w]%w+$')", "string.find('abcabc', '(abc)%1')",
        "string.find('abcabd', '(abc)%1')", "string.find('x = [==[a]==]', '%[(=*)%[.-%]%1%]')",
        "string.find('aaa', 'a-b')", "string.find('aaab', 'a-b')", "string.find('aaa', 'a*')",
        "string.find('', 'a*')", "string.find('', '')", "string.find('abc', '[^%a]')",
        "string.find('a]b', '[]]')", "string.find('a]b', '[^]]+')", "string.find('a-b', '[a%-]+')",
        "string.find('x5y', '[0-9]')", "string.find('A1_b', '[%w_]+')", "string.find('az', '%z')",
        "string.find('a\\0b', '\\0')", "string.find('a\\0b', '[\\0]')",
        "string.find('a\\0b', '%Z+')", "string.find('a^b', '[%^]')", "string.find('^', '[^^]')",
        "string.find('a.b', '%.')", "string.find('ab', 'a?b')", "string.find('b', 'a?b')",
        "string.find('aab', 'a?ab')", "string.find('x', '[a-]')", "string.find('-', '[a-]')",
        "string.find('b', '[a-c]')", "string.find('[', '[[]')",
        "string.find('\\200\\255', '[\\128-\\255]+')", "string.find('hello', '(l)(l)')",
        "string.find('ab', '()(a)()')"));

INSTANTIATE_TEST_SUITE_P(
    Match, StockAnswers,
    ::testing::Values("string.match('2024-03-05', '(%d+)-(%d+)-(%d+)')",
                      "string.match('hello', '(h)(e)(l)(l)(o)')", "string.match('hello', '()ll()')",
                      "string.match('  trim  ', '^%s*(.-)%s*$')", "string.match('abc', '((a)(b))')",
                      "string.match('abc', 'x')", "string.match('abc', '.-$')",
                      "string.match('[[x]]', '%[%[(.-)%]%]')", "string.match('abc', 'b', -1)",
                      "string.match('hello', '(l*)')", "string.match('hello', '.-(l+)(.*)')",
                      "string.match('Hello', '%u')", "string.match('Hello', '%U+')",
                      "string.match('a,b,,c', '([^,]*),([^,]*),([^,]*)')",
                      "string.match('x=1', '^(%w+)=(%d+)$')", "string.match(' \\t\\n', '%s+')",
                      "string.match('ab12', '%x+')", "string.match('ab12', '%X+')",
                      "string.match('a.b!', '%p+')", "string.match('a.b!', '%P+')",
                      "string.match('a\\1b', '%c')", "string.match('a\\1b', '%C+')",
                      "string.match('ab CD', '%l+')", "string.match('ab CD', '%L+')",
                      "string.match('a b', '%g+')", "string.match('a b', '%G')",
                      "string.match('a1 ', '%W')", "string.match('a1 ', '%D+')",
                      "string.match('a1 ', '%A+')", "string.match('a1 ', '%S+')",
                      "string.match('abc', '(a)(b)(c)%3%2')", "string.match('aXa', '(a)X%1')"));

INSTANTIATE_TEST_SUITE_P(
    Gmatch, StockAnswers,
    ::testing::Values(
        "(function() local r = {} for w in string.gmatch('one two  three', '%a+') do r[#r + "
        "1] = w end return table.concat(r, ';') end)()",
        "(function() local r = {} for w in string.gmatch('abc', '') do r[#r + 1] = '<' .. w "
        ".. '>' end return table.concat(r, ';') end)()",
        "(function() local r = {} for k, v in string.gmatch('k1=v1, k2=v2', '(%w+)=(%w+)') "
        "do r[#r + 1] = k .. ':' .. v end return table.concat(r, ';') end)()",
        "(function() local r = {} for w in string.gmatch('abc d', '%w*') do r[#r + 1] = '<' "
        ".. w .. '>' end return table.concat(r, ';') end)()",
        "(function() local r = {} for w in string.gmatch('^a^a', '^a') do r[#r + 1] = w end "
        "return table.concat(r, ';') end)()",
        "(function() local r = {} for w in string.gmatch('aaa', 'a-') do r[#r + 1] = '<' .. w "
        ".. '>' end return table.concat(r, ';') end)()",
        "(function() local r = {} for p in string.gmatch('xy', '()') do r[#r + 1] = p end "
        "return table.concat(r, ';') end)()",
        "(function() for w in string.gmatch('abc', '(') do end end)()",
        "(function() for w in string.gmatch('abc', '[a') do end end)()"));

INSTANTIATE_TEST_SUITE_P(
    Gsub, StockAnswers,
    ::testing::Values(
        "string.gsub('hello world', 'o', '0')", "string.gsub('hello world', '(%w+)', '<%1>')",
        "string.gsub('hello', '', '-')", "string.gsub('abc', '%w*', '-')",
        "string.gsub('abc', 'b*', '-')", "string.gsub('hello world', '%w+', '%0 %0', 1)",
        "string.gsub('abc', '^a', 'x')", "string.gsub('aaa', '^a', 'x')",
        "string.gsub('$name is $age', '%$(%w+)', {name = 'Bo', age = 3})",
        "string.gsub('a b', '%w', function(c) return c:upper() end)",
        "string.gsub('a b', '%w', function(c) return nil end)",
        "string.gsub('a b', '%w', function(c) return false end)",
        "string.gsub('ab', '(a)(b)', function(x, y) return y .. x end)",
        "string.gsub('x', 'x', '%%')", "string.gsub('abc', '()', '%1')",
        "string.gsub('abc', 'b', 5)", "string.gsub('abc', 'b', 2.5)",
        "string.gsub('abc', '.', {a = 1, b = true})", "string.gsub('abc', 'b', '%2')",
        "string.gsub('abc', 'b', '%')", "string.gsub('abc', 'b', '%x')", "string.gsub('abc', 'b')",
        "string.gsub('abc', 'b', '.', -1)", "string.gsub('abc', '', 'x', 2)",
        "string.gsub('abc', '%w', '%0%0')", "string.gsub('a,b', ',', '\\0')",
        "string.gsub('abc', '.', {})", "string.gsub('abc', 'b', function() return {} end)",
        "string.gsub('hello world', 'l+', function(s) return #s end)"));

INSTANTIATE_TEST_SUITE_P(
    Errors, StockAnswers,
    ::testing::Values("string.find('a', '%')", "string.find('a', '[a')", "string.find('a', '[')",
                      "string.find('a', '[^')", "string.find('a', '[%')", "string.find('a', '(')",
                      "string.find('a', ')')", "string.find('a', '%b')", "string.find('a', '%ba')",
                      "string.find('a', '%f')", "string.find('a', '%fa')", "string.find('a', '%1')",
                      "string.find('a', '(a)%2')", "string.find('a', '%0')",
                      "string.find('a', '(()%1)')", "string.match('a', string.rep('(', 33))",
                      "string.match('a', string.rep('()', 33))",
                      "string.find(string.rep('a', 300), string.rep('a?', 300))",
                      "string.find(string.rep('a', 150), string.rep('a?', 150))",
                      "string.find(string.rep('a', 300), string.rep('(a)', 40))", "string.find()",
                      "string.find('a')", "string.find('a', 'a', 'x')", "string.match({}, 'a')",
                      "string.gmatch('a')", "string.rep('ab', 3, ',')", "string.rep('x', 0)",
                      "string.rep('x', -1)", "string.rep('', 5)", "string.upper('aBc')",
                      "string.reverse('abc')", "string.byte({})", "string.format()",
                      "string.format({})", "string.unpack('i4')", "string.pack()", "utf8.len(nil)",
                      "utf8.codepoint()", "os.date({})"));

// The functions that charge their work before the stock function runs give its results.
INSTANTIATE_TEST_SUITE_P(
    Charged, StockAnswers,
    ::testing::Values("string.byte('hello', 2, 4)", "string.byte('hello', -2)",
                      "string.byte('hello', 10)", "string.byte('hello', 0)",
                      "string.byte('hello', -10, 2)", "string.byte('')", "('hi'):byte(1, -1)",
                      "string.format('%5.1f|%s|%q|%x', 3.14159, 'x', 'a\\nb', 255)",
                      "string.format('%s', setmetatable({}, {__tostring = function() return "
                      "'meta' end}))",
                      "string.pack('i4 z', 7, 'ab'):byte(1, -1)",
                      "string.unpack('<i2 i2', '\\1\\0\\2\\0')", "string.unpack('b', 'xyz', 2)",
                      "utf8.len('h\\xc3\\xa4ll')", "utf8.len('\\xff')", "utf8.len('abc', -1)",
                      "utf8.codepoint('h\\xc3\\xa9', 1, -1)", "utf8.codepoint('abc')",
                      "os.date('!%Y-%m-%d %H:%M', 86400)", "os.date('!*t', 0).year"));

// What an expression that raises gives as its text on a state with the stock libraries: the
// error message of the same chunk, position and function name included.
std::string StockError(const std::string& exp) {
    std::unique_ptr<lua_State, decltype(&lua_close)> L(luaL_newstate(), lua_close);
    luaL_openlibs(L.get());
    const std::string chunk = "function exp_00000()\r\nreturn " + exp + "\r\nend";
    if (luaL_loadbufferx(L.get(), chunk.data(), chunk.size(), chunk.c_str(), "t") != LUA_OK ||
        lua_pcall(L.get(), 0, 0, 0) != LUA_OK) {
        return "chunk failed";
    }
    lua_getglobal(L.get(), "exp_00000");
    if (lua_pcall(L.get(), 0, 1, 0) == LUA_OK) return "no error";
    const char* s = lua_tostring(L.get(), -1);
    return s ? s : "no text";
}

class StockErrors : public ::testing::TestWithParam<std::string> {};

// Errors raised inside the bounded table and base functions read as the stock ones.
TEST_P(StockErrors, KeepPositionAndName) {
    const std::string stock = StockError(GetParam());
    ASSERT_NE(stock, "no error");
    TKRVComm comm;
    EXPECT_EQ(Eval(comm, GetParam()), stock);
}

INSTANTIATE_TEST_SUITE_P(
    TableAndBase, StockErrors,
    ::testing::Values(
        "table.insert(1, 2)", "table.insert({})", "table.insert({}, 1, 2, 3)",
        "table.insert({}, 5, 1)", "table.insert({}, 0, 1)", "table.insert({}, 'x', 1)",
        "table.insert({}, 1.5, 1)", "table.insert('abc', 1)",
        "table.insert(setmetatable({}, {__len = function() return 'x' end}), 1)", "table.remove(1)",
        "table.remove({}, 5)", "table.remove({1, 2}, -1)", "table.remove({}, 'x')",
        "table.concat(1)", "table.concat({{}})", "table.concat({1, 2, {}})",
        "table.concat({1, 2}, {})", "table.concat({}, '', 'x')", "table.concat({}, '', 1, {})",
        "table.concat({1}, '', 1, 3)", "table.sort(1)", "table.sort({3, 2, 1}, 1)",
        "table.sort({1, 'a'})", "table.sort({5, 3, 4, 1, 2}, function(a, b) return true end)",
        "table.sort({3, 1, 2}, function(a, b) error('in order') end)",
        "table.sort({1, 2}, function(a, b) return a.x < b end)", "table.move(1, 1, 2, 1)",
        "table.move({}, 1, 2)", "table.move({}, 1, 2, 1, 5)",
        "table.move({}, -1, math.maxinteger, 1)", "table.move({}, 1, 2, math.maxinteger)",
        "table.unpack(1)", "table.unpack({}, 1, 1e8)", "table.unpack({}, 'x')",
        "setmetatable(1, {})", "setmetatable({}, 1)", "setmetatable({})",
        "setmetatable(setmetatable({}, {__metatable = 1}), {})", "getmetatable()", "load()",
        "load(1, {})", "load('x', 'n', {})",

        "collectgarbage('x')", "collectgarbage('count', {})", "xpcall(print)", "rawset(1, 2, 3)",
        "rawset({}, nil, 1)", "rawset({}, 1)", "bit32.band(1.5)", "string.rep()", "('x'):rep('y')",
        "string.sub('abc', {})", "string.upper()"));

// sort runs the stock algorithm: the same order, the same calls of the order function.
INSTANTIATE_TEST_SUITE_P(
    Sort, StockAnswers,
    ::testing::Values(
        "(function() local t, x = {}, 7 for i = 1, 500 do x = (x * 1103515245 + 12345) % "
        "2^31 t[i] = x % 1000 end table.sort(t) return table.concat(t, ',') end)()",
        "(function() local t, x = {}, 3 for i = 1, 300 do x = (x * 69069 + 1) % 2^32 t[i] = "
        "x % 97 end local n = 0 table.sort(t, function(a, b) n = n + 1 return a > b end) "
        "return n .. ':' .. table.concat(t, ',') end)()",
        "(function() local t = {'b', 'B', 'a', 'A', '_', '1', 'ab', ''} table.sort(t) "
        "return table.concat(t, ',') end)()",
        "(function() local t = {} for i = 1, 60 do t[i] = (i * 37) % 11 end "
        "table.sort(t, function(a, b) return a <= b end) return table.concat(t, ',') end)()",
        "(function() local t = {} for i = 1, 200 do t[i] = 200 - i end table.sort(t) "
        "return table.concat(t, ',') end)()",
        "(function() local t = {1, 2} table.sort(t, function() return false end) "
        "return table.concat(t, ',') end)()"));

// A load that fails returns nil and the message, as the stock one does.
INSTANTIATE_TEST_SUITE_P(Load, StockAnswers,
                         ::testing::Values("load(function() return {} end)", "load('x =')",
                                           "load('return x', '=name', 't', {x = 4})()",
                                           "load(coroutine.wrap(function() "
                                           "coroutine.yield('return ') coroutine.yield('5') "
                                           "end))()"));

// Patterns and subjects drawn at random (with a fixed seed) from the pieces that make the
// matcher's hard cases: every function gives the stock library's answer or error.
TEST(RandomPatterns, GiveTheStockAnswers) {
    std::mt19937 rng(11);
    const char* pieces[] = {"%a",   "%d",    "%s",   "%w", "%b()", "%bab", "%f[a]", "%f[%w]",
                            "[^a]", "[a-c]", "[%a]", "%1", "%2",   "()",   "(",     ")",
                            ".",    "^",     "$",    "a",  "b",    "*",    "+",     "-",
                            "?",    "[",     "]",    "%",  "%z",   "\\0",  "[]]",   "[^]]"};
    const std::string letters("aabb()c 1\0", 10);
    const char* calls[] = {
        "string.find(%s, %s)",
        "string.match(%s, %s)",
        "string.gsub(%s, %s, '<%%0>')",
        "string.find(%s, %s, 2)",
        "string.match(%s, %s, -3)",
        "(function() local r = {} for a, b in string.gmatch(%s, %s) do r[#r + 1] = "
        "tostring(a) .. ',' .. tostring(b) end return table.concat(r, ';') end)()",
        "string.gsub(%s, %s, function(a, b) return tostring(a) .. tostring(b) end)",
        "string.gsub(%s, %s, '%%1%%2', 3)",
        "string.gsub(%s, %s, {a = 'X'})"};
    const auto quoted = [](const std::string& text) {
        std::string q = "'";
        for (const unsigned char c : text) q += "\\" + std::to_string(c);
        return q + "'";
    };
    for (int i = 0; i < 3000; ++i) {
        std::string pattern, subject;
        for (unsigned n = rng() % 6; n > 0; --n) pattern += pieces[rng() % std::size(pieces)];
        for (unsigned n = rng() % 10; n > 0; --n) subject += letters[rng() % letters.size()];
        char call[1024];
        std::snprintf(call, sizeof call, calls[rng() % std::size(calls)], quoted(subject).c_str(),
                      quoted(pattern).c_str());
        // A new client each time, so messages name the same function as the stock run.
        TKRVComm comm;
        const std::string exp = Serialized(call);
        ASSERT_EQ(Eval(comm, exp), Stock(exp)) << call;
    }
}

}  // namespace
}  // namespace krv
