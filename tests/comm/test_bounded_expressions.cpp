// Expressions bounded by their own length run without the instruction hook; nothing a
// screen's other expressions do may make one of them run unbounded.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>

#include "BoundedExpression.h"
#include "KRVComm.h"
#include "MyLua.h"
#include "SVVal1.h"

namespace krv {
namespace {

constexpr std::array<const char*, 3> kHost = {"KRV_READ_TAG", "KRV_IIF", "KRV_FORMAT"};

struct BoundCase {
    const char* body;
    bool bounded;
};

TEST(BoundedExpression, TellsStraightExpressionsFromTheRest) {
    const BoundCase cases[] = {
        // Literals, operators and host calls.
        {"KRV_READ_TAG(3) + 17", true},
        {"KRV_READ_TAG(0) > 5 and KRV_READ_TAG(1) <= 2 or not KRV_READ_TAG(2)", true},
        {"KRV_IIF(KRV_READ_TAG(1) ~= nil, 'on', \"off\")", true},
        {"KRV_FORMAT('%.2f', KRV_READ_TAG(0) // 3 % 2 ^ 2) .. 'x'", true},
        {"#'abc' + (1 << 4) - (256 >> 2) & 7 | 8 ~ 1 ~= ~0", true},
        {"0x1F + 1e-3 + .5 + 3. + 0x1p4 + 1E+2", true},
        {"'it''s' .. \"a \\\"quote\\\"\" .. 'end' .. 'while'", true},
        {"true, false, nil", true},
        {"", true},
        // Anything else may loop, call what it likes or define what others call.
        {"math.floor(KRV_READ_TAG(0))", false},
        {"KRV_READ_TAG(0):upper()", false},
        {"string.rep('x', 9)", false},
        {"(function() while true do end end)()", false},
        {"1 end while true do end function f() return 1", false},
        {"1 end; KRV_IIF = nil; function g() return 1", false},
        {"{1, 2}", false},
        {"KRV_READ_TAG[1]", false},
        {"[[long]]", false},
        {"1 -- comment", false},
        {"...", false},
        {"KRV_IIF.x", false},
        {"a == 1", false},
        {"1 /= 2", false},
        {"0x1goto", false},  // Lua reads the numeral 0x1, then the name "goto"
        {"'unfinished", false},
        {"'two\nlines'", false},
        {"'escape at the end\\", false},
        {"_ENV", false},
        {"KRV_READ_TAG2(1)", false},
        {"\xC3\xA9", false},
    };
    for (const BoundCase& c : cases)
        EXPECT_EQ(IsBoundedExpression(c.body, kHost), c.bounded) << c.body;
}

TEST(BoundedExpression, TellsWhichHostNamesItUses) {
    const struct {
        const char* body;
        uint32_t used;
    } cases[] = {{"1 + 2", 0},
                 {"KRV_READ_TAG(1) + KRV_READ_TAG(2)", 0b001},
                 {"KRV_IIF(KRV_READ_TAG(1), 1, 2)", 0b011},
                 {"KRV_FORMAT('KRV_IIF', 2)", 0b100}};
    for (const auto& c : cases) {
        uint32_t used = 0xFFFF;
        EXPECT_TRUE(IsBoundedExpression(c.body, kHost, &used)) << c.body;
        EXPECT_EQ(used, c.used) << c.body;
    }
}

::testing::AssertionResult Contains(const std::string& text, const char* part) {
    if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" has no \"" << part << "\"";
}

class BoundedRun : public ::testing::Test {
protected:
    std::string Text(const std::string& exp) {
        TSVVal1 pv;
        comm.GetExpVal(pv, comm.DoRegExp(exp));
        return pv.fstr;
    }
    bool Unhooked(const std::string& exp) {
        const int idx = comm.DoRegExp(exp);
        return TMyLua::Of(comm)->ExpUnhooked(idx);
    }
    TKRVComm comm;
};

TEST_F(BoundedRun, OnlyBoundedExpressionsRunUnhooked) {
    EXPECT_TRUE(Unhooked("[!A] + 1"));
    EXPECT_TRUE(Unhooked("KRV_IIF([!A] > 2, 'high', 'low')"));
    EXPECT_TRUE(Unhooked("2 * 3"));
    EXPECT_FALSE(Unhooked("math.floor([!A])"));
    EXPECT_FALSE(Unhooked("1 +"));  // never defined
}

// Each bounded expression gets the host functions it names, in any mix.
TEST_F(BoundedRun, CallTheHostFunctionsTheyName) {
    EXPECT_EQ(Text("KRV_FORMAT('%.1f', 2.26)"), "2.3");
    EXPECT_EQ(Text("KRV_IIF(KRV_TONUM(nil, '7') > 6, KRV_FORMAT('%.0f', 3), 'no')"), "3");
    EXPECT_EQ(Text("2 * 3"), "6");
}

// A script can make the globals answer anything only through their metatable, which is
// protected; and a bounded expression's function is never taken back from the globals.
TEST_F(BoundedRun, AreTheirOwnFunctionWhateverTheGlobalsAnswer) {
    EXPECT_TRUE(
        Contains(Text("(function() setmetatable(_G, {__newindex = function() end, __index = "
                      "function() return function() local n = 0 for i = 1, 2e7 do n = n + 1 end "
                      "return n end end}) return 0 end)()"),
                 "cannot change a protected metatable"));
    EXPECT_EQ(Text("2 * 3"), "6");
    EXPECT_EQ(Text("KRV_IIF(false, 1, 'b')"), "b");
}

// No Lua code reaches the texts' metatable, so no metamethod written in Lua stands behind
// an operator on a text, and bounded expressions stay unhooked.
TEST_F(BoundedRun, TheTextMetatableStaysOutOfReach) {
    EXPECT_TRUE(
        Contains(Text("(function() getmetatable('').__add = function() local n = 0 for i = 1, "
                      "2e7 do n = n + 1 end return n end return 0 end)()"),
                 "the metatable of texts cannot be changed"));
    EXPECT_TRUE(Contains(Text("(function() rawset(getmetatable(''), '__add', function() return "
                              "'pwn' end) return 0 end)()"),
                         "the metatable of texts cannot be changed"));
    const int idx = comm.DoRegExp("'a' + 1");
    EXPECT_TRUE(TMyLua::Of(comm)->ExpUnhooked(idx));
    EXPECT_TRUE(Contains(Text("'a' + 1"), "attempt to perform arithmetic"));
}

// One expression cannot change what the others on its client see: neither through the
// texts' metatable nor by replacing or removing a host function. Each attack runs first;
// the expression after it gives what it gives on a fresh client.
struct IsolationCase {
    const char* name;
    const char* attack;
    const char* attackText;  // part of the attack's own result
    const char* after;
    const char* afterText;
};

void PrintTo(const IsolationCase& c, std::ostream* os) {
    *os << c.name;
}

class Isolation : public ::testing::TestWithParam<IsolationCase> {};

TEST_P(Isolation, TheNextExpressionSeesWhatItWould) {
    const IsolationCase& c = GetParam();
    auto text = [](TKRVComm& comm, const char* exp) {
        TSVVal1 pv;
        comm.GetExpVal(pv, comm.DoRegExp(exp));
        return pv.fstr;
    };
    TKRVComm fresh;
    ASSERT_EQ(text(fresh, c.after), c.afterText);
    TKRVComm comm;
    EXPECT_TRUE(Contains(text(comm, c.attack), c.attackText));
    EXPECT_EQ(text(comm, c.after), c.afterText);
}

constexpr const char* kMetaLocked = "the metatable of texts cannot be changed";
constexpr const char* kProtected = "cannot change a protected metatable";
constexpr const char* kFormatLocked = "the host function 'KRV_FORMAT' cannot be changed";
constexpr const char* kIifLocked = "the host function 'KRV_IIF' cannot be changed";
constexpr const char* kStringLocked = "the library 'string' cannot be changed";
// Unbounded (a field access), so they read the globals.
constexpr const char* kUpper = "('x'):upper()";
constexpr const char* kFormat = "KRV_FORMAT('%.1f', math.abs(2.26))";
constexpr const char* kIif = "KRV_IIF(math.abs(1) > 0, 'host', 'other')";

INSTANTIATE_TEST_SUITE_P(
    Attacks, Isolation,
    ::testing::Values(
        IsolationCase{"TextIndexReplaced",
                      "(function() local m=getmetatable('') m.__index=function() return 'pwn' "
                      "end return ('x'):upper() end)()",
                      kMetaLocked, kUpper, "X"},
        IsolationCase{"TextIndexRawset",
                      "(function() rawset(getmetatable(''), '__index', function() return "
                      "'pwn' end) return 'done' end)()",
                      kMetaLocked, "getmetatable('').__index.upper('x')", "X"},
        IsolationCase{"TextMetatableRemoved", "setmetatable(getmetatable(''), nil)", kProtected,
                      "getmetatable('').__index == string", "1"},
        IsolationCase{"HostRemoved", "(function() KRV_FORMAT = nil end)()", kFormatLocked, kFormat,
                      "2.3"},
        IsolationCase{"HostReplaced", "(function() KRV_FORMAT = function() return 'pwn' end end)()",
                      kFormatLocked, kFormat, "2.3"},
        IsolationCase{"HostReplacedThroughG",
                      "(function() _G.KRV_IIF = function() return 'pwn' end end)()", kIifLocked,
                      kIif, "host"},
        IsolationCase{"HostReplacedThroughEnv", "(function() _ENV['KRV_' .. 'IIF'] = 1 end)()",
                      kIifLocked, kIif, "host"},
        IsolationCase{"HostRawsetNil", "rawset(_G, 'KRV_FORMAT', nil)", kFormatLocked, kFormat,
                      "2.3"},
        IsolationCase{"HostRawsetReplaced", "rawset(_G, 'KRV_FORMAT', function() return 'pwn' end)",
                      kFormatLocked, kFormat, "2.3"},
        IsolationCase{"GlobalsMetatableRemoved", "setmetatable(_G, nil)", kProtected, kIif, "host"},
        // The libraries and base functions, which every text method and every expression
        // shares: their tables are read-only views, their names refused like the hosts'.
        IsolationCase{"LibraryFunctionReplaced",
                      "(function() string.upper = function() return 'replaced' end end)()",
                      kStringLocked, "('abc'):upper()", "ABC"},
        IsolationCase{"LibraryFunctionRemoved", "(function() string.rep = nil end)()",
                      kStringLocked, "string.rep('ab', 2)", "abab"},
        IsolationCase{"LibraryFunctionRawset", "rawset(string, 'rep', nil)", kStringLocked,
                      "string.rep('ab', 2)", "abab"},
        IsolationCase{"LibraryTableThroughPairs",
                      "(function() local _, t = pairs(string) t.len = nil end)()", kStringLocked,
                      "string.len('abc')", "3"},
        IsolationCase{"LibraryTableThroughTheTextMetatable",
                      "(function() getmetatable('').__index.len = nil end)()", kStringLocked,
                      "('abc'):len()", "3"},
        IsolationCase{"LibraryTableMetatable",
                      "setmetatable(math, {__index = function() return 'pwn' end})", kProtected,
                      "math.floor(2.5)", "2"},
        IsolationCase{"MathFunctionReplaced",
                      "(function() math.floor = function() return 0 end end)()",
                      "the library 'math' cannot be changed", "math.floor(2.5)", "2"},
        IsolationCase{"OsFunctionRemoved", "(function() os.time = nil end)()",
                      "the library 'os' cannot be changed", "type(os.time)", "function"},
        IsolationCase{"LibraryTableReplaced", "(function() table = {} end)()",
                      "the library 'table' cannot be changed", "table.concat({1, 2}, ',')", "1,2"},
        IsolationCase{"BaseFunctionReplaced",
                      "(function() tostring = function() return 'pwn' end end)()",
                      "the base function 'tostring' cannot be changed", "tostring(12)", "12"},
        IsolationCase{"BaseFunctionRemoved", "(function() pairs = nil end)()",
                      "the base function 'pairs' cannot be changed",
                      "(function() local n = 0 for _ in pairs({1, 2}) do n = n + 1 end return n "
                      "end)()",
                      "2"},
        IsolationCase{"BaseFunctionRawset", "rawset(_G, 'type', nil)",
                      "the base function 'type' cannot be changed", "type(1)", "number"},
        IsolationCase{"GlobalTableNameReplaced", "(function() _G = {} end)()",
                      "the global '_G' cannot be changed", "_G == _ENV", "1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The hook is back for the next unbounded expression, whatever ran unhooked before it, and
// a limit that stopped one leaves the next bounded one unharmed.
TEST_F(BoundedRun, AlternatingWithUnboundedOnesKeepsEachLimit) {
    Text("0");  // opens the state
    // The runaway must stop on its instruction limit, not on the time a busy machine lets
    // it have.
    TMyLua::Of(comm)->Budget().SetTimeLimit(std::chrono::hours(1));
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Text("2 * 21"), "42");
        EXPECT_EQ(Text("(function() while true do end end)()"),
                  "expression stopped: instruction limit exceeded");
        EXPECT_EQ(Text("KRV_IIF(false, 1, 'b')"), "b");
    }
}

// Messages of bounded expressions read as they always did: named by the chunk's own text.
TEST_F(BoundedRun, ErrorsKeepTheirChunkNameAndLine) {
    EXPECT_EQ(Text("[!A] + 1"),
              "[string \"function exp_00000()\r...\"]:2: attempt to perform arithmetic on a nil "
              "value");
    EXPECT_EQ(Text("nil .. 'x'"),
              "[string \"function exp_00001()\r...\"]:2: attempt to concatenate a nil value");
}

// --- the text of a result written straight into a text

struct TextCase {
    const char* exp;
};

class ResultText : public ::testing::TestWithParam<TextCase> {};

// GetExpText leaves the text GetExpVal gives a cleared cell, and says when it changed.
TEST_P(ResultText, IsTheCellsTextAndTellsAChange) {
    TKRVComm comm;
    const int idx = comm.DoRegExp(GetParam().exp);
    TSVVal1 pv;
    comm.GetExpVal(pv, idx);
    const std::string want = pv.fstr;
    std::string text = "the text before";
    EXPECT_TRUE(comm.GetExpText(idx, text));
    EXPECT_EQ(text, want);
    EXPECT_FALSE(comm.GetExpText(idx, text));
    EXPECT_EQ(text, want);
}

INSTANTIATE_TEST_SUITE_P(
    Results, ResultText,
    ::testing::Values(TextCase{"42"}, TextCase{"-7"}, TextCase{"2.675"}, TextCase{"-0.001"},
                      TextCase{"1/3"}, TextCase{"1e15"}, TextCase{"1e15 + 0.5"},
                      TextCase{"123456789012.345"}, TextCase{"-1e300"}, TextCase{"1/0"},
                      TextCase{"-1/0"}, TextCase{"0/0"}, TextCase{"2^53"}, TextCase{"true"},
                      TextCase{"false"}, TextCase{"nil"}, TextCase{"{}"}, TextCase{"'text'"},
                      TextCase{"'a\\0b'"}, TextCase{"'\\255'"}, TextCase{"error('boom')"},
                      TextCase{"error({})"}, TextCase{"string.rep('a', 2^20 + 1)"}, TextCase{"1 +"},
                      TextCase{"math.huge // 1"}));

TEST(ResultTextEdges, EmptyResultOverAnEmptyTextIsNoChange) {
    TKRVComm comm;
    std::string text;
    EXPECT_FALSE(comm.GetExpText(comm.DoRegExp("nil"), text));
    EXPECT_FALSE(comm.GetExpText(comm.DoRegExp("{}"), text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(comm.GetExpText(comm.DoRegExp("0.5"), text));
    EXPECT_EQ(text, "0.50");
}

// The text is compared and replaced in place: a change of a single byte, of the length
// either way and across the string's own short buffer are all seen and written whole.
TEST(ResultTextEdges, EveryChangeOfTheTextIsWritten) {
    const std::string longText(40, 'y');
    struct Case {
        std::string before;
        const char* exp;
        std::string after;
        bool changed;
    } const cases[] = {
        {"2.50", "2.5", "2.50", false},
        {"2.51", "2.5", "2.50", true},  // last byte only
        {"3.50", "2.5", "2.50", true},  // first byte only
        {"1.00", "-2.5", "-2.50", true},
        {"-2.50", "2.5", "2.50", true},
        {"x", "string.rep('y', 40)", longText, true},
        {longText, "string.rep('y', 40)", longText, false},
        {longText, "7", "7", true},
        {longText, "nil", "", true},
        {"abc", "''", "", true},
        {"", "''", "", false},
        {"", "'abc'", "abc", true},
    };
    TKRVComm comm;
    for (const Case& c : cases) {
        std::string text = c.before;
        EXPECT_EQ(comm.GetExpText(comm.DoRegExp(c.exp), text), c.changed)
            << c.before << " / " << c.exp;
        EXPECT_EQ(text, c.after) << c.before << " / " << c.exp;
    }
}

}  // namespace
}  // namespace krv
