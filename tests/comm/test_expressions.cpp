/*
 * Checks the expression side of a client: tag references rewritten into KRV_READ_TAG calls, Lua
 * results converted into a TSVVal1 cell, error texts, the reduced library set, the host functions
 * for choices, numbers, formatting, dates and clocks, tag reads through TMyLua alone, and numbers
 * and texts that ignore the process locale. Most tests call DoRegExp for an index, then GetExpVal
 * for that index to fill a cell. Cells start from Untouched, so the fields an evaluation leaves
 * alone stay visible. One text-only test, TextTest, is instantiated under several suite names.
 * Locale tests restore the process locale through LocaleGuard and skip when a locale is not
 * installed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "DateTimeFormat.h"
#include "EvalBatch.h"
#include "EvalClock.h"
#include "FloatPattern.h"
#include "KRVComm.h"
#include "MyLua.h"
#include "SVVal1.h"

namespace krv {
namespace {

// 2024-03-05 14:07:09 (a Tuesday) as wire seconds.
constexpr int64_t kFixedTime = 1709647629;
// A number no evaluation produces: shows that fdbl was left alone.
constexpr double kUntouched = 42.0;

// Every field gets a value no evaluation gives: type tyDouble, number 42 and text "before".
// ResultTest expects tyNone afterwards, so any change of type is visible too.
TSVVal1 Untouched() {
    TSVVal1 pv;
    pv.fTy = tyDouble;
    pv.fdbl = kUntouched;
    pv.fstr = "before";
    return pv;
}

class ExprTest : public ::testing::Test {
protected:
    // Registers and evaluates in one step. A text registered before gets back the index it already
    // has, so calling this again with the same text reuses that compiled function.
    TSVVal1 Eval(const std::string& exp) {
        TSVVal1 pv = Untouched();
        comm.GetExpVal(pv, comm.DoRegExp(exp));
        return pv;
    }
    std::string Text(const std::string& exp) { return Eval(exp).fstr; }

    // A new client for each test, so each test starts with no expressions, no tags and index 0.
    TKRVComm comm;
};

// --- registration

TEST_F(ExprTest, SameTextCompilesOnceBlanksMakeANewIndex) {
    // Registration is keyed by the exact text: "1+1" again gives back index a, while "1 + 1"
    // differs by its blanks and takes the next free index, a + 1.
    const int a = comm.DoRegExp("1+1");
    EXPECT_EQ(comm.DoRegExp("1+1"), a);
    const int b = comm.DoRegExp("1 + 1");
    EXPECT_NE(b, a);
    EXPECT_EQ(b, a + 1);
}

// keys lists the tag keys in the order of their indices, which is the order of first appearance in
// exp.
struct RewriteCase {
    const char* exp;  // inside a Lua string, so the result shows the rewritten text
    const char* body;
    std::vector<std::string> keys;
};

void PrintTo(const RewriteCase& c, std::ostream* os) {
    *os << c.exp;
}

class RewriteTest : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(RewriteTest, TagReferencesBecomeReads) {
    const auto& c = GetParam();
    TKRVComm comm;
    TSVVal1 pv;
    // The quotes make the rewritten expression a Lua string literal, so the result text is the
    // body as rewritten rather than its value.
    comm.GetExpVal(pv, comm.DoRegExp(std::string("'") + c.exp + "'"));
    EXPECT_EQ(pv.fstr, c.body);
    // An ASSERT, so the loop below never asks TagKey for an index past the registered count.
    ASSERT_EQ(comm.TagCount(), static_cast<int>(c.keys.size()));
    for (size_t i = 0; i < c.keys.size(); ++i)
        EXPECT_EQ(comm.TagKey(static_cast<int>(i)), c.keys[i]);
}

// A reference runs from "[!" to the next "]". Keys are case-sensitive ("[!a]" and "[!A]" get two
// indices), a repeated key reuses its index, an unclosed "[!" stays as written, a "]" before any
// "[!" stays, and "[![!D]]" takes "[![!D]" as one key and leaves the last "]". Empty keys and keys
// with blanks and dots are accepted.
INSTANTIATE_TEST_SUITE_P(
    Expressions, RewriteTest,
    ::testing::Values(
        RewriteCase{"[!T1]*2+[!T2]", "KRV_READ_TAG(0)*2+KRV_READ_TAG(1)", {"[!T1]", "[!T2]"}},
        RewriteCase{"[!A] [!A]", "KRV_READ_TAG(0) KRV_READ_TAG(0)", {"[!A]"}},
        RewriteCase{"[!a][!A]", "KRV_READ_TAG(0)KRV_READ_TAG(1)", {"[!a]", "[!A]"}},
        RewriteCase{"x[!A", "x[!A", {}}, RewriteCase{"[!A] [!B", "KRV_READ_TAG(0) [!B", {"[!A]"}},
        RewriteCase{"a]b[!C]", "a]bKRV_READ_TAG(0)", {"[!C]"}},
        RewriteCase{"[![!D]]", "KRV_READ_TAG(0)]", {"[![!D]"}},
        RewriteCase{"[!]", "KRV_READ_TAG(0)", {"[!]"}},
        RewriteCase{"[!PUMP 1.SPEED]", "KRV_READ_TAG(0)", {"[!PUMP 1.SPEED]"}}));

// An expression of a million tag references (5 MB): rewritten in one pass. Replacing each
// in place moved the rest of the text once per reference, about 45 s for this one.
TEST_F(ExprTest, ManyTagReferencesAreRewrittenInOnePass) {
    // "[!a]" is 4 characters and each "+[!a]" adds 5, so e is 4 + 999,999 × 5 = 4,999,999
    // characters long.
    std::string e = "[!a]";
    for (int i = 1; i < 1'000'000; ++i) e += "+[!a]";
    const auto start = std::chrono::steady_clock::now();
    comm.DoRegExp(e);
    // About 0.1 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // A million references to one key register only one tag.
    EXPECT_EQ(comm.TagCount(), 1);
}

TEST_F(ExprTest, ReferencesShareIndicesWithDirectRegistrations) {
    // DoRegTag registers a tag without an expression. The expression's new key [!X] then gets
    // index 1 while [!W] keeps 0, so both paths share one list of tags.
    EXPECT_EQ(comm.DoRegTag("[!W]"), 0);
    EXPECT_EQ(Text("'[!X]+[!W]'"), "KRV_READ_TAG(1)+KRV_READ_TAG(0)");
    EXPECT_EQ(comm.TagCount(), 2);
}

TEST_F(ExprTest, FunctionIsTheNamedGlobal) {
    // The compiled function of index n is a Lua global named exp_ followed by n in five digits, so
    // index 1 is exp_00001. DoCall calls a global by that name.
    comm.DoRegExp("7");
    const int idx = comm.DoRegExp("'seven'");
    ASSERT_EQ(idx, 1);
    TSVVal1 pv;
    comm.DoCall(pv, "exp_00001");
    EXPECT_EQ(pv.fstr, "seven");
    EXPECT_EQ(Text("exp_00000()"), "7");
}

TEST_F(ExprTest, EvaluationKeepsItsCompiledFunction) {
    const int idx = comm.DoRegExp("'mine'");
    // This expression is registered at index 1 and sets the global of index 0 to nil. GetExpVal
    // still gives "mine", so evaluation by index holds its own reference to the function. Only the
    // call by name finds nil.
    Eval("(function() exp_00000 = nil end)()");
    TSVVal1 pv;
    comm.GetExpVal(pv, idx);
    EXPECT_EQ(pv.fstr, "mine");
    comm.DoCall(pv, "exp_00000");
    EXPECT_EQ(pv.fstr, "attempt to call a nil value");
}

TEST_F(ExprTest, ClearForgetsExpressionsTagsAndState) {
    // G is a global of the Lua state, so it outlives this evaluation until the state is replaced.
    EXPECT_EQ(Text("(function() G = 5 return G end)()"), "5");
    // Registers tag [!A], so Clear has a tag to forget.
    Eval("[!A]");
    comm.Clear();
    EXPECT_EQ(comm.TagCount(), 0);
    // The old state is closed later, off the path of the next screen.
    EXPECT_TRUE(comm.HasRetired());
    // ReleaseRetired closes the waiting state; afterwards nothing is retired.
    comm.ReleaseRetired();
    EXPECT_FALSE(comm.HasRetired());
    // Expression indices restart at 0 after Clear.
    EXPECT_EQ(comm.DoRegExp("G"), 0);  // a new state: G is gone
    TSVVal1 pv = Untouched();
    comm.GetExpVal(pv, 0);
    // G is nil in the new state, so the cell looks like the "nil" result in ResultTest: fdbl
    // 999999999 and empty text.
    EXPECT_EQ(pv.fdbl, 999999999.0);
    EXPECT_EQ(pv.fstr, "");
    // Expression and tag indices are separate counters: this is expression 1, yet its key [!B] is
    // tag 0.
    EXPECT_EQ(comm.DoRegExp("[!B]"), 1);
    EXPECT_EQ(comm.TagKey(0), "[!B]");
}

// --- results

struct ResultCase {
    const char* exp;
    // Any other value is the number the evaluation must write into fdbl.
    double dbl;  // kUntouched: left as it was
    const char* str;
    // The value expected in fbDirty. It is false only for results that leave the cell as it was.
    bool dirty;
};

void PrintTo(const ResultCase& c, std::ostream* os) {
    *os << c.exp;
}

class ResultTest : public ::testing::TestWithParam<ResultCase> {};

TEST_P(ResultTest, ConvertsByLuaType) {
    const auto& c = GetParam();
    TKRVComm comm;
    TSVVal1 pv = Untouched();
    // The state must exist before TMyLua::Of can reach its Budget.
    comm.GetExpVal(pv, comm.DoRegExp("0"));  // opens the state
    // Each case is about one bound: with the time limit raised, a busy machine cannot trip
    // it first.
    TMyLua::Of(comm)->Budget().SetTimeLimit(std::chrono::hours(1));
    // Resets the cell, so the writes of the opening evaluation cannot stand in for the case's own.
    pv = Untouched();
    comm.GetExpVal(pv, comm.DoRegExp(c.exp));
    // Every kind of result, tables included, leaves fTy at tyNone.
    EXPECT_EQ(pv.fTy, tyNone);
    // An infinite expectation is compared exactly; finite ones allow the few-ULP difference of
    // EXPECT_DOUBLE_EQ.
    if (std::isinf(c.dbl))
        EXPECT_EQ(pv.fdbl, c.dbl);
    else
        EXPECT_DOUBLE_EQ(pv.fdbl, c.dbl);
    EXPECT_EQ(pv.fstr, c.str);
    EXPECT_EQ(pv.fbDirty, c.dirty);
}

// Whole numbers show no decimals ("12.0" gives "12", 2^53 all its digits) and others show two
// ("12.345" gives "12.35", "-0.5" gives "-0.50"). -0.0 shows "0", 1/0 shows "INF", and booleans
// give 1 or 0. Texts leave fdbl alone, are cut at the first NUL, and become empty when they are
// not valid UTF-8. Tables, functions and an error with a table leave the cell as it was and not
// dirty.
INSTANTIATE_TEST_SUITE_P(
    Expressions, ResultTest,
    ::testing::Values(
        ResultCase{"nil", 999999999.0, "", true},
        ResultCase{"(function() end)()", 999999999.0, "", true}, ResultCase{"true", 1.0, "1", true},
        ResultCase{"false", 0.0, "0", true}, ResultCase{"12.0", 12.0, "12", true},
        ResultCase{"12", 12.0, "12", true}, ResultCase{"12.345", 12.345, "12.35", true},
        ResultCase{"-0.5", -0.5, "-0.50", true},
        ResultCase{"2^53", 9007199254740992.0, "9007199254740992", true},
        ResultCase{"-7", -7.0, "-7", true}, ResultCase{"-0.0", 0.0, "0", true},
        ResultCase{"1e20", 1e20, "100000000000000000000", true},
        ResultCase{"1/0", HUGE_VAL, "INF", true}, ResultCase{"'abc'", kUntouched, "abc", true},
        ResultCase{"'ab\\0cd'", kUntouched, "ab", true},
        ResultCase{"'\\255\\254'", kUntouched, "", true},
        ResultCase{"'温度 25'", kUntouched, "温度 25", true},
        ResultCase{"'ab\\255'", kUntouched, "", true},       // invalid behind plain ASCII
        ResultCase{"'温\\0\\255'", kUntouched, "温", true},  // cut at the NUL first
        ResultCase{"'\\1\\127'", kUntouched, "\x01\x7f", true},
        ResultCase{"'12'", kUntouched, "12", true}, ResultCase{"{}", kUntouched, "before", false},
        ResultCase{"print", kUntouched, "before", false},
        ResultCase{"error({})", kUntouched, "before", false}));

// --- errors: the message is the text, the number stays

struct ErrorCase {
    const char* exp;
    // Only a substring is checked, so any position or prefix added to the message still matches.
    const char* text;  // contained in the result
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.exp;
}

class ErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorTest, MessageBecomesTheText) {
    const auto& c = GetParam();
    TKRVComm comm;
    TSVVal1 pv = Untouched();
    // The state must exist before its Budget can be set.
    comm.GetExpVal(pv, comm.DoRegExp("0"));  // opens the state
    // Each case is about one bound: with the time limit raised, a busy machine cannot trip
    // it first.
    TMyLua::Of(comm)->Budget().SetTimeLimit(std::chrono::hours(1));
    // Resets the cell, so fdbl below can only be 42 if the failing case left it.
    pv = Untouched();
    comm.GetExpVal(pv, comm.DoRegExp(c.exp));
    EXPECT_NE(pv.fstr.find(c.text), std::string::npos) << pv.fstr;
    // A failure writes the message into fstr but leaves the number as it was.
    EXPECT_EQ(pv.fdbl, kUntouched);
    EXPECT_TRUE(pv.fbDirty);
    // The state is still usable afterwards.
    comm.GetExpVal(pv, comm.DoRegExp("1+1"));
    EXPECT_EQ(pv.fstr, "2");
}

// "1 +" does not compile, so its global is never defined and the call fails on nil. Each endless
// loop stops at the instruction limit, also inside pcall and inside a coroutine, so neither
// catching the error nor a new thread starts the count again. string.rep of 100 MiB, 1e8 tables, a
// __gc metamethod, a __len of math.maxinteger and table.move over 1e15 elements each end with
// their own message. "[!T]" is nil without a subscription, hence the failed comparison.
INSTANTIATE_TEST_SUITE_P(
    Expressions, ErrorTest,
    ::testing::Values(
        ErrorCase{"nil + 1", "attempt to perform arithmetic on a nil value"},
        ErrorCase{"[!T] > 5", "attempt to compare"}, ErrorCase{"error('boom')", "boom"},
        ErrorCase{"1 +", "attempt to call a nil value"},
        ErrorCase{"(function() while true do end end)()", "instruction limit"},
        ErrorCase{"(function() while true do pcall(function() while true do end end) end end)()",
                  "instruction limit"},
        ErrorCase{"(function() while true do coroutine.resume(coroutine.create("
                  "function() while true do end end)) end end)()",
                  "instruction limit"},
        ErrorCase{"string.rep('x', 100 * 1024 * 1024)", "text too long"},
        ErrorCase{"(function() local t = {} for i = 1, 1e8 do t[i] = {} end end)()",
                  "not enough memory"},
        ErrorCase{"setmetatable({}, {__gc = function() end})", "__gc"},
        ErrorCase{"table.insert(setmetatable({}, {__len = function() return math.maxinteger "
                  "end}), 1, 'x')",
                  "too long"},
        ErrorCase{"table.move({}, 1, 1e15, 1)", "too many elements"}));

// Index 1 holds the text that failed to compile. Evaluation by index and the call of its global
// exp_00001 give the same text.
TEST_F(ExprTest, FailedCompileGivesTheMissingGlobalsMessage) {
    comm.DoRegExp("1");
    const int bad = comm.DoRegExp("1 +");
    TSVVal1 viaIndex, viaName;
    comm.GetExpVal(viaIndex, bad);
    comm.DoCall(viaName, "exp_00001");
    EXPECT_EQ(viaIndex.fstr, viaName.fstr);
    EXPECT_EQ(viaIndex.fstr, "attempt to call a nil value");
}

// On a client with nothing registered, 0, 5 and -1 are all unregistered. Each gives the text of a
// nil call and leaves fdbl alone.
TEST_F(ExprTest, UnregisteredIndexYieldsAnErrorText) {
    for (int idx : {0, 5, -1}) {
        TSVVal1 pv = Untouched();
        comm.GetExpVal(pv, idx);
        EXPECT_EQ(pv.fstr, "attempt to call a nil value") << idx;
        EXPECT_EQ(pv.fdbl, kUntouched);
    }
}

TEST_F(ExprTest, RunawayRegistrationChunkEnds) {
    // The expression closes the function early and loops at the chunk's top level.
    comm.DoRegExp("1 end while true do end local function f() return 1");
    // Reached only if the loop run while registering was stopped; the client then evaluates
    // normally.
    EXPECT_EQ(Text("1+2"), "3");
}

TEST_F(ExprTest, LongFiniteWorkStaysUnderTheLimit) {
    // Without the time limit only the step limit could stop these. The loop sums 1..100000 =
    // 100000 × 100001 / 2 = 5000050000, and the 1 MiB text fits too.
    test::WithoutTimeLimit(comm);
    EXPECT_EQ(Text("(function() local s = 0 for i = 1, 100000 do s = s + i end return s end)()"),
              "5000050000");
    EXPECT_EQ(Text("#string.rep('x', 1024 * 1024)"), "1048576");
}

// --- sandbox

// Expressions whose result text is all that matters.
struct TextCase {
    const char* exp;
    // The exact result text the evaluation must give.
    const char* text;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.exp;
}

class TextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextTest, Result) {
    const auto& c = GetParam();
    TKRVComm comm;
    TSVVal1 pv;
    // The cell starts default-built, because only fstr is checked.
    comm.GetExpVal(pv, comm.DoRegExp(c.exp));
    EXPECT_EQ(pv.fstr, c.text);
}

// io, package, debug, require, dofile, loadfile and the os functions that reach the process or its
// files are absent, while the os time functions stay. load takes text only: even when 'b' is asked
// for, text still loads, and a binary chunk is refused with mode 't'. string.rep of an empty text
// 1e18 times gives "" at once.
INSTANTIATE_TEST_SUITE_P(
    Sandbox, TextTest,
    ::testing::Values(
        TextCase{"type(io)", "nil"}, TextCase{"type(package)", "nil"},
        TextCase{"type(debug)", "nil"}, TextCase{"type(require)", "nil"},
        TextCase{"type(dofile)", "nil"}, TextCase{"type(loadfile)", "nil"},
        TextCase{"type(os.execute)", "nil"}, TextCase{"type(os.getenv)", "nil"},
        TextCase{"type(os.exit)", "nil"}, TextCase{"type(os.remove)", "nil"},
        TextCase{"type(os.setlocale)", "nil"},
        TextCase{"type(os.time)..type(os.date)..type(os.clock)..type(os.difftime)",
                 "functionfunctionfunctionfunction"},
        TextCase{"type(string.format)..type(math.floor)..type(table.concat)..type(utf8.char)"
                 "..type(coroutine.wrap)",
                 "functionfunctionfunctionfunctionfunction"},
        TextCase{"select(2, load(string.dump(function() return 1 end)))",
                 "attempt to load a binary chunk (mode is 't')"},
        TextCase{"load('return 1 + 1')()", "2"},
        TextCase{"load('return x', 'c', 'b', {x = 5})()", "5"},
        TextCase{"string.rep('', 1e18)", ""}, TextCase{"string.rep('ab', 3, ',')", "ab,ab,ab"},
        TextCase{"getmetatable(setmetatable({}, {__index = {a = 1}})).__index.a", "1"},
        TextCase{"table.concat(table.move({1, 2, 3}, 1, 3, 2), ',')", "1,1,2,3"},
        TextCase{"(function() local t = {1} table.insert(t, 1, 0) table.remove(t) "
                 "return t[1] end)()",
                 "0"}));

// The 5.2 compatibility library of a default Lua 5.3 build, with its results there.
INSTANTIATE_TEST_SUITE_P(
    Bit32, TextTest,
    ::testing::Values(
        TextCase{"bit32.band(5, 3)", "1"}, TextCase{"bit32.bor(5, 3)", "7"},
        TextCase{"bit32.bxor(5, 3)", "6"}, TextCase{"bit32.band()", "4294967295"},
        TextCase{"bit32.bnot(0)", "4294967295"}, TextCase{"bit32.btest(6, 1)", "0"},
        TextCase{"bit32.btest(6, 2)", "1"}, TextCase{"bit32.lshift(1, 31)", "2147483648"},
        TextCase{"bit32.lshift(1, 32)", "0"}, TextCase{"bit32.rshift(-1, 28)", "15"},
        TextCase{"bit32.arshift(0x80000000, 4)", "4160749568"},
        TextCase{"bit32.arshift(-1, 40)", "4294967295"},
        TextCase{"bit32.extract(0xABCD, 4, 8)", "188"}, TextCase{"bit32.replace(0, 5, 4, 3)", "80"},
        TextCase{"bit32.lrotate(0x80000001, 1)", "3"},
        TextCase{"bit32.rrotate(1, 1)", "2147483648"}, TextCase{"bit32.band(2^32 + 3, 1)", "1"},
        TextCase{"bit32.band(KRV_TONUM(nil, 12), 4) ~= 0", "1"},
        TextCase{"select(2, pcall(bit32.band, 1.5))",
                 "bad argument #1 to 'bit32.band' (number has no integer "
                 "representation)"},
        TextCase{"select(2, pcall(bit32.extract, 1, 30, 4))",
                 "trying to access non-existent bits"}));

// Captures the process's stdout, so anything print wrote would show here.
TEST_F(ExprTest, PrintWritesNothingToStdout) {
    ::testing::internal::CaptureStdout();
    const TSVVal1 pv = Eval("print('hello', 1.5)");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // print gives no value, so the text is empty, as for nil.
    EXPECT_EQ(pv.fstr, "");
}

// --- host functions

INSTANTIATE_TEST_SUITE_P(Iif, TextTest,
                         ::testing::Values(TextCase{"KRV_IIF(1, 'a', 'b')", "a"},
                                           TextCase{"KRV_IIF(0, 'a', 'b')", "b"},
                                           TextCase{"KRV_IIF(false, 1, 2)", "2"},
                                           TextCase{"KRV_IIF(true, 1, 2)", "1"},
                                           TextCase{"KRV_IIF(-0.5, 'a', 'b')", "a"},
                                           TextCase{"KRV_IIF(0/0, 'a', 'b')", "a"},
                                           TextCase{"KRV_IIF(nil, 'a', 'b')", "b"},
                                           TextCase{"KRV_IIF('1', 'a', 'b')", "b"},
                                           TextCase{"KRV_IIF(0, 'a') == nil", "1"}));

// KRV_TONUM gives a float. A number passes through ("1.5" shows "1.50"). Otherwise it gives the
// default, converted when it is a numeric text ('2.5'); a non-numeric default gives 0, and so does
// a missing one. A numeric text as the first argument is not converted: '12' with default 5 gives
// 5.
INSTANTIATE_TEST_SUITE_P(
    ToNum, TextTest,
    ::testing::Values(TextCase{"KRV_TONUM('12', 5)", "5"}, TextCase{"KRV_TONUM(7)", "7"},
                      TextCase{"math.type(KRV_TONUM(7))", "float"}, TextCase{"KRV_TONUM(nil)", "0"},
                      TextCase{"KRV_TONUM(1.5, 9)", "1.50"},
                      TextCase{"KRV_TONUM('x', '2.5')", "2.50"},
                      TextCase{"KRV_TONUM('x', 'abc')", "0"}, TextCase{"KRV_TONUM({}, 3)", "3"}));

// One float conversion per pattern. %f with no precision gives two decimals, %n and %m add
// thousands commas, %e gives 14 decimals and a signed three-digit exponent after "E", and %g
// writes its exponent with "E" and no padding. NaN shows "NAN". A value that is not a number, a
// numeric text included, gives the third argument, or "" when there is none; so does a nil
// pattern.
INSTANTIATE_TEST_SUITE_P(
    Format, TextTest,
    ::testing::Values(
        TextCase{"KRV_FORMAT('%.1f', 3.14159)", "3.1"},
        TextCase{"KRV_FORMAT('%f', 3.14159)", "3.14"}, TextCase{"KRV_FORMAT('%.2f', 5)", "5.00"},
        TextCase{"KRV_FORMAT('Temp %6.2f C', 21.456)", "Temp  21.46 C"},
        TextCase{"KRV_FORMAT('%-6.1f|', 1.26)", "1.3   |"},
        TextCase{"KRV_FORMAT('%n', 1234567.891)", "1,234,567.89"},
        TextCase{"KRV_FORMAT('%.0n', -1234567)", "-1,234,567"},
        TextCase{"KRV_FORMAT('%n', 999.999)", "1,000.00"},
        TextCase{"KRV_FORMAT('%m', 1234.5)", "1,234.50"},
        TextCase{"KRV_FORMAT('%e', 1234.5)", "1.23450000000000E+003"},
        TextCase{"KRV_FORMAT('%.3e', 0.00012345)", "1.23E-004"},
        TextCase{"KRV_FORMAT('%g', 0.5)", "0.5"}, TextCase{"KRV_FORMAT('%g', 1e20)", "1E20"},
        TextCase{"KRV_FORMAT('%.3g', 1234.5)", "1.23E3"}, TextCase{"KRV_FORMAT('%F', 2)", "2.00"},
        TextCase{"KRV_FORMAT('100%%: %.0f', 7)", "100%: 7"},
        TextCase{"KRV_FORMAT('%.1f', 0/0)", "NAN"}, TextCase{"KRV_FORMAT('%.1f', nil)", ""},
        TextCase{"KRV_FORMAT('%.1f', nil, '---')", "---"},
        TextCase{"KRV_FORMAT('%.1f', '3.5', 'd')", "d"}, TextCase{"KRV_FORMAT(nil, 1, 'd')", "d"},
        TextCase{"KRV_FORMAT('%.1f', {}, 0)", "0"}));

// Patterns that must never reach a formatting routine: each gives the default.
INSTANTIATE_TEST_SUITE_P(FormatRefused, TextTest,
                         ::testing::Values(TextCase{"KRV_FORMAT('%d', 5, 'D')", "D"},
                                           TextCase{"KRV_FORMAT('%s', 5, 'D')", "D"},
                                           TextCase{"KRV_FORMAT('%x', 5, 'D')", "D"},
                                           TextCase{"KRV_FORMAT('%u', 5, 'D')", "D"},
                                           TextCase{"KRV_FORMAT('%p', 5, 'D')", "D"},
                                           TextCase{"KRV_FORMAT('%n%n', 5, 'D')", "D"},
                                           TextCase{"KRV_FORMAT('%f %f', 5, 'D')", "D"},
                                           TextCase{"KRV_FORMAT('no conversion', 5, 'D')", "D"},
                                           TextCase{"KRV_FORMAT('%', 5, 'D')", "D"},
                                           TextCase{"KRV_FORMAT('%101f', 5, 'D')", "D"},
                                           TextCase{"KRV_FORMAT('%.101f', 5, 'D')", "D"},
                                           TextCase{"KRV_FORMAT('%99999999999f', 5, 'D')", "D"},
                                           TextCase{"KRV_FORMAT('%*f', 5, 'D')", "D"},
                                           TextCase{"KRV_FORMAT('%0:f', 5, 'D')", "D"},
                                           TextCase{"KRV_FORMAT('%d', 5)", ""}));

// "m" after an hour means minutes ("hh:mm" gives "14:07"), and am/pm markers switch to the 12-hour
// clock. Quoted text is copied, and "zzz" gives milliseconds. "c" drops the time at midnight:
// 1709596800 is kFixedTime − 50829 s, the start of the same day, and 300 s later is "12:05 am".
// Times are read without a zone (-1 is 1969/12/31 23:59:59). A value that is not a finite number
// in range, or a nil pattern, gives "ERROR".
INSTANTIATE_TEST_SUITE_P(
    FormatDateTime, TextTest,
    ::testing::Values(
        TextCase{"KRV_FormatDateTime('yyyy/mm/dd hh:nn:ss', 1709647629)", "2024/03/05 14:07:09"},
        TextCase{"KRV_FormatDateTime('yy-m-d h:n:s', 1709647629)", "24-3-5 14:7:9"},
        TextCase{"KRV_FormatDateTime('y', 1709647629)", "24"},
        TextCase{"KRV_FormatDateTime('hh:mm', 1709647629)", "14:07"},
        TextCase{"KRV_FormatDateTime('mm/dd hh:mm', 1709647629)", "03/05 14:07"},
        TextCase{"KRV_FormatDateTime('mmm mmmm', 1709647629)", "Mar March"},
        TextCase{"KRV_FormatDateTime('ddd dddd', 1709647629)", "Tue Tuesday"},
        TextCase{"KRV_FormatDateTime('h:nn am/pm', 1709647629)", "2:07 pm"},
        TextCase{"KRV_FormatDateTime('hh AM/PM', 1709647629)", "02 PM"},
        TextCase{"KRV_FormatDateTime('h a/p', 1709647629)", "2 p"},
        TextCase{"KRV_FormatDateTime('h ampm', 1709647629)", "2 PM"},
        TextCase{"KRV_FormatDateTime('h:nn am/pm', 1709597100)", "12:05 am"},
        TextCase{"KRV_FormatDateTime('hh \"h\" am/pm hh', 1709647629)", "02 h pm 14"},
        TextCase{"KRV_FormatDateTime('\\'yyyy\\' \"mm\" yyyy', 1709647629)", "yyyy mm 2024"},
        TextCase{"KRV_FormatDateTime('ss.zzz ss.z', 1709647629.05)", "09.050 09.50"},
        TextCase{"KRV_FormatDateTime('c', 1709647629)", "2024/03/05 14:07:09"},
        TextCase{"KRV_FormatDateTime('c', 1709596800)", "2024/03/05"},
        TextCase{"KRV_FormatDateTime('ddddd|t|tt', 1709647629)", "2024/03/05|14:07|14:07:09"},
        TextCase{"KRV_FormatDateTime('dddddd', 1709647629)", "Tuesday, March 5, 2024"},
        TextCase{"KRV_FormatDateTime('日付 yyyy年m月', 1709647629)", "日付 2024年3月"},
        TextCase{"KRV_FormatDateTime('yyyy/mm/dd hh:nn:ss', -1)", "1969/12/31 23:59:59"},
        TextCase{"KRV_FormatDateTime('yyyy', 'x')", "ERROR"},
        TextCase{"KRV_FormatDateTime('yyyy', nil)", "ERROR"},
        TextCase{"KRV_FormatDateTime('yyyy', '1709647629')", "ERROR"},
        TextCase{"KRV_FormatDateTime('yyyy', 1e300)", "ERROR"},
        TextCase{"KRV_FormatDateTime('yyyy', 0/0)", "ERROR"},
        TextCase{"KRV_FormatDateTime(nil, 0)", "ERROR"}));

// Formats one time in three zones; equal output shows the local zone plays no part.
TEST(DateTimeFormat, NoTimeZoneShift) {
    const char* old = std::getenv("TZ");
    // Copied, because the text getenv points to may change once setenv runs.
    const std::string saved = old ? old : "";
    for (const char* tz : {"Asia/Tokyo", "Europe/Berlin", "UTC"}) {
        setenv("TZ", tz, 1);
        // tzset makes the C library read the new TZ before formatting.
        tzset();
        std::string out;
        ASSERT_TRUE(FormatDateTimePattern("yyyy/mm/dd hh:nn:ss", kFixedTime, out));
        EXPECT_EQ(out, "2024/03/05 14:07:09") << tz;
    }
    // Restores TZ as it was, unset if it was unset, so later tests see the same zone.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // Makes the C library read the restored TZ.
    tzset();
}

TEST(DateTimeFormat, LongOutputFails) {
    std::string out;
    std::string pattern;
    // Each "c" becomes the 19-character "2024/03/05 14:07:09" plus a blank, about 2,000,000
    // characters in all; the formatter refuses this and returns false.
    for (int i = 0; i < 100000; ++i) pattern += "c ";
    EXPECT_FALSE(FormatDateTimePattern(pattern, kFixedTime, out));
}

// 2024-03-05 09:07:09: a one-digit hour.
constexpr int64_t kMorning = kFixedTime - 5 * 3600;

// Patterns made of one unit repeated, of the characters the formatter steps over one or two
// at a time (quotes, separators, digits, letters it does not know, hours that look ahead for
// an am/pm marker), at 10^5 and 10^6 characters. The work, counted in characters looked at,
// grows with the pattern's length, not with its square (counting a run of equal characters
// again from every one of them took 156 s for 10^6 "x"), and as an expression the pattern
// gives its whole text within the step limit.
struct LongPatternCase {
    const char* name;
    const char* unit;
    // Units are joined with nothing between them, so the expected text is this repeated once per
    // unit.
    const char* text;  // what one unit gives
};

// Each unit is paired with each total size by Combine.
class LongDatePattern : public ::testing::TestWithParam<std::tuple<LongPatternCase, size_t>> {};

TEST_P(LongDatePattern, TakesLinearWork) {
    const auto& [c, size] = GetParam();
    const std::string unit = c.unit;
    // Whole units only: "bgjkqx" at 100,000 gives 16,666 units, a pattern of 99,996 characters.
    const size_t units = size / unit.size();
    std::string pattern;
    std::string expected;
    for (size_t i = 0; i < units; ++i) {
        pattern += unit;
        expected += c.text;
    }
    uint64_t work = 0;
    std::string out;
    // The callback is told each count of characters looked at and sums them; returning true lets
    // formatting go on.
    ASSERT_TRUE(FormatDateTimePattern(pattern, kMorning, out, [&work](uint64_t n) {
        work += n;
        return true;
    }));
    EXPECT_EQ(out, expected);
    // At most three characters looked at per pattern character.
    EXPECT_LE(work, 3 * pattern.size());

    std::string literal = "'";
    // Each byte becomes a decimal escape, so quote characters in the unit cannot end the Lua
    // literal.
    for (const unsigned char ch : unit) literal += "\\" + std::to_string(ch);
    literal += "'";
    TKRVComm comm;
    test::WithoutTimeLimit(comm);
    TSVVal1 pv;
    // Lua builds the pattern with string.rep and returns only the length of the formatted text, so
    // the result stays short while the formatting still runs in full.
    comm.GetExpVal(pv,
                   comm.DoRegExp("#KRV_FormatDateTime(string.rep(" + literal + ", " +
                                 std::to_string(units) + "), " + std::to_string(kMorning) + ")"));
    EXPECT_EQ(pv.fstr, std::to_string(expected.size()));
}

// At kMorning the hour is 9, so "hx" gives "9x": "h" is the one-digit hour and "x" is copied. A
// pair of quotes encloses nothing and gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Units, LongDatePattern,
    ::testing::Combine(::testing::Values(LongPatternCase{"Quotes", "''", ""},
                                         LongPatternCase{"DoubleQuotes", "\"\"", ""},
                                         LongPatternCase{"DateSeparators", "/", "/"},
                                         LongPatternCase{"TimeSeparators", ":", ":"},
                                         LongPatternCase{"Digits", "0123456789", "0123456789"},
                                         LongPatternCase{"UnknownLetters", "x", "x"},
                                         LongPatternCase{"MixedUnknown", "bgjkqx", "bgjkqx"},
                                         LongPatternCase{"HoursLookingAhead", "hx", "9x"}),
                       ::testing::Values(size_t{100'000}, size_t{1'000'000})),
    [](const auto& info) {
        // Names such as "Quotes_100000": the unit's name and the size.
        return std::string(std::get<0>(info.param).name) + "_" +
               std::to_string(std::get<1>(info.param));
    });

// The time limit covers the formatting itself: a long pattern is stopped inside the host
// function, with the limit's message, once its time is up (a clock that moves on 100 ms
// at every check of the budget).
TEST(LongDatePatternTime, IsStoppedByTheTimeLimit) {
    TKRVComm comm;
    // Every check of the budget moves this clock on 100 ms.
    test::WithTickingClock(comm, std::chrono::milliseconds(100));
    TSVVal1 pv;
    // Formatting 2^20 characters runs through enough budget checks for the ticking clock to pass
    // the limit.
    comm.GetExpVal(pv, comm.DoRegExp("KRV_FormatDateTime(string.rep('x', 2^20), 0)"));
    EXPECT_NE(pv.fstr.find("expression stopped: time limit exceeded"), std::string::npos)
        << pv.fstr;
    // The client still evaluates after the stop, and a short pattern is formatted in full.
    comm.GetExpVal(pv, comm.DoRegExp("KRV_FormatDateTime('yyyy', 0)"));
    EXPECT_EQ(pv.fstr, "1970");
}

// The local wall clock, formatted as the expression should show it.
std::string LocalNow(const char* fmt) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills the caller's tm instead of a shared one.
    localtime_r(&now, &tm);
    char buf[64];
    // 64 bytes are enough for the two patterns used here.
    std::strftime(buf, sizeof buf, fmt, &tm);
    return buf;
}

TEST_F(ExprTest, ClockFunctionsShowTheLocalTime) {
    const std::pair<const char*, const char*> cases[] = {
        {"KRV_FormatDateTime('yyyy/mm/dd hh:nn:ss', KRV_Now())", "%Y/%m/%d %H:%M:%S"},
        {"string.format('%04d/%02d/%02d %02d:%02d:%02d', KRV_Year(), KRV_Month(), KRV_Day(), "
         "KRV_Hour(), KRV_Minute(), KRV_Second())",
         "%Y/%m/%d %H:%M:%S"},
    };
    for (const auto& [exp, fmt] : cases) {
        // Registered once, so the retries below only evaluate again.
        const int idx = comm.DoRegExp(exp);
        // Retry when the second turned over between the two readings.
        bool same = false;
        for (int attempt = 0; attempt < 3 && !same; ++attempt) {
            // The wall clock is read before and after the evaluation, so a match with either
            // reading passes when the second turns over in between.
            const std::string before = LocalNow(fmt);
            TSVVal1 pv;
            comm.GetExpVal(pv, idx);
            same = pv.fstr == before || pv.fstr == LocalNow(fmt);
        }
        EXPECT_TRUE(same) << exp;
    }
    // KRV_Now gives whole seconds as a Lua integer.
    EXPECT_EQ(Text("math.type(KRV_Now())"), "integer");
}

// --- tag reads

TEST_F(ExprTest, WithoutSubscriptionEveryTagReadIsNil) {
    // With no subscription the read gives nil, and nil's cell values.
    const TSVVal1 pv = Eval("[!T1]");
    EXPECT_EQ(pv.fdbl, 999999999.0);
    EXPECT_EQ(pv.fstr, "");
    EXPECT_EQ(Text("[!T1] == nil and [!T2] == nil"), "1");
    TSVVal1 cell;
    // GetTagVal gives the cell behind tag index 0, left with no type.
    ASSERT_TRUE(comm.GetTagVal(cell, 0));
    EXPECT_EQ(cell.fTy, tyNone);
}

TEST_F(ExprTest, ReadOfAnUnregisteredIndexIsNil) {
    Eval("[!A]");
    // Tag 0 is the only one registered: index 1, index -1 and a missing argument each read nil.
    EXPECT_EQ(Text("KRV_READ_TAG(1) == nil and KRV_READ_TAG(-1) == nil and KRV_READ_TAG() == nil"),
              "1");
}

// The interpreter on its own, over a tag list that the test fills.
class TagReadTest : public ::testing::Test {
protected:
    using TEntry = TMyLua::TTagList::value_type::element_type;

    // Each cell's key is "[!T" plus its position, so the tag at index i has key [!Ti].
    void Add(TSVType ty, double d, const std::string& s) {
        TSVVal1 cell;
        cell.fTy = ty;
        cell.fdbl = d;
        cell.fstr = s;
        tags.push_back(
            std::make_unique<TEntry>(TEntry{"[!T" + std::to_string(tags.size()) + "]", cell}));
    }

    // The state is opened once, over this test's tag list, and kept for later calls. Define
    // compiles body as the global function f and returns a reference, and CallRef writes the
    // result into a cell.
    std::string Call(const std::string& body) {
        std::string err;
        if (!lua) lua = TMyLua::Open(tags, err);
        EXPECT_TRUE(lua) << err;
        const int ref = lua->Define("function f()\r\nreturn " + body + "\r\nend", "f");
        TSVVal1 pv;
        lua->CallRef(ref, pv);
        return pv.fstr;
    }

    TMyLua::TTagList tags;
    std::unique_ptr<TMyLua> lua;
};

// A string cell reads as a Lua string whatever its number, a double cell as a float, and an int
// cell as an integer (12.9 reads as 12) unless its number has no integer form (1e300 reads as a
// float). tyNULL and tyNone both read nil.
TEST_F(TagReadTest, ValueByCellType) {
    Add(tySTRING, 5.0, "abc");
    Add(tyDouble, 2.5, "2.5");
    Add(tyInt, 12.9, "12");
    Add(tyNULL, 999999999.0, "");
    Add(tyNone, 999999999.0, "");
    Add(tyInt, 1e300, "");
    const char* expected[] = {"string abc", "float 2.5", "integer 12",
                              "nil nil",    "nil nil",   "float 1e+300"};
    for (int i = 0; i < 6; ++i) {
        const std::string read = "KRV_READ_TAG(" + std::to_string(i) + ")";
        EXPECT_EQ(Call("(math.type(" + read + ") or type(" + read + ")) .. ' ' .. tostring(" +
                       read + ")"),
                  expected[i])
            << i;
    }
    // A float with an integer value selects that index.
    EXPECT_EQ(Call("KRV_READ_TAG(2.0)"), "12");
    // A text argument has no integer value and reads index 0.
    EXPECT_EQ(Call("KRV_READ_TAG('x') == KRV_READ_TAG(0)"), "1");  // not an integer: index 0
    // Reads leave the cell's type as it was.
    EXPECT_EQ(tags[1]->cell.fTy, tyDouble);
}

// A long text is charged by its length at each read: an expression that does nothing but
// read it (as a bounded one, which runs without the hook) still ends at the step limit.
TEST_F(TagReadTest, LongTextsAreChargedAtEachRead) {
    // Tag 0 holds a text of 1 MiB.
    Add(tySTRING, 0.0, std::string(size_t{1} << 20, 'a'));
    Add(tySTRING, 0.0, "short");
    // The state must exist before its Budget can be set.
    Call("0");  // opens the state
    lua->Budget().SetTimeLimit(std::chrono::hours(1));
    // Each body makes 101 comparisons of two reads, 202 reads in all. For the 1 MiB text they pass
    // the step limit; for "short" they stay far within it.
    auto reads = [](int tag) {
        const std::string read = "KRV_READ_TAG(" + std::to_string(tag) + ")";
        std::string body = read + " == " + read;
        for (int i = 0; i < 100; ++i) body += " and " + read + " == " + read;
        return body;
    };
    EXPECT_NE(Call(reads(0)).find("expression stopped: instruction limit exceeded"),
              std::string::npos);
    EXPECT_EQ(Call(reads(1)), "1");
}

// Once fbActive is false, every read gives nil and marks its cell tyNone and dirty. The number and
// the text stay.
TEST_F(TagReadTest, InactiveReadClearsTheTypeOnly) {
    Add(tyDouble, 2.5, "2.5");
    Add(tySTRING, 1.0, "on");
    // Opens the state, so fbActive can be set on it.
    Call("1");
    lua->fbActive = false;
    EXPECT_EQ(Call("KRV_READ_TAG(0) == nil and KRV_READ_TAG(1) == nil"), "1");
    for (const auto& t : tags) {
        EXPECT_EQ(t->cell.fTy, tyNone);
        EXPECT_TRUE(t->cell.fbDirty);
    }
    EXPECT_EQ(tags[0]->cell.fdbl, 2.5);
    EXPECT_EQ(tags[0]->cell.fstr, "2.5");
    EXPECT_EQ(tags[1]->cell.fstr, "on");
}

// --- numbers do not follow the process locale

class LocaleGuard {
public:
    // Copied into a string, because the text setlocale returns may change with the next call.
    LocaleGuard() : fSaved(std::setlocale(LC_ALL, nullptr)) {}
    // Gives the whole process back its locale, also when an assertion ends the test early.
    ~LocaleGuard() { std::setlocale(LC_ALL, fSaved.c_str()); }

private:
    std::string fSaved;
};

TEST(ExprLocale, DecimalPointStaysADot) {
    LocaleGuard guard;
    const char* found = nullptr;
    // Each language is tried under both common spellings of its UTF-8 codeset.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (std::setlocale(LC_ALL, name)) {
            found = name;
            break;
        }
    }
    if (!found) GTEST_SKIP() << "no locale with a decimal comma installed";
    // The check means something only if the process really writes decimal commas.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    // The client is made after the switch, so its state opens under the comma locale.
    TKRVComm comm;
    const TextCase cases[] = {
        {"1.5", "1.50"},
        {"tostring(1.5)", "1.5"},
        {"1.25 .. ''", "1.25"},
        {"string.format('%.1f', 0.3)", "0.3"},
        {"tonumber('2.5') * 2", "5"},
        {"KRV_TONUM('x', '2.5')", "2.50"},
        {"KRV_FORMAT('%n', 1234.5)", "1,234.50"},
        {"KRV_FORMAT('%e', 1.5)", "1.50000000000000E+000"},
    };
    for (const auto& c : cases) {
        TSVVal1 pv;
        comm.GetExpVal(pv, comm.DoRegExp(c.exp));
        EXPECT_EQ(pv.fstr, c.text) << c.exp;
    }
    // The process keeps its own locale.
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
}

// Inside a refresh batch the thread switches once; every evaluation still sees "." numbers,
// also from a state opened or replaced while the batch is open, and the batch ends with
// the process locale back.
TEST(ExprLocale, BatchKeepsTheDotAndRestoresTheLocale) {
    // Restores the process locale when the test ends.
    LocaleGuard guard;
    bool found = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_ALL, name)) {
            found = true;
            break;
        }
    if (!found) GTEST_SKIP() << "no locale with a decimal comma installed";

    // Registers and evaluates in one step; a repeated text reuses its index.
    auto eval = [](TKRVComm& comm, const char* exp) {
        TSVVal1 pv;
        comm.GetExpVal(pv, comm.DoRegExp(exp));
        return pv.fstr;
    };
    TKRVComm comm;
    {
        // The client has no state yet when this batch begins; evaluations inside it still give
        // dots.
        const TEvalBatch noState(comm);  // no state yet: nothing to switch to
        EXPECT_EQ(eval(comm, "tostring(1.5)"), "1.5");
    }
    {
        const TEvalBatch batch(comm);
        EXPECT_EQ(eval(comm, "tostring(2.5)"), "2.5");
        EXPECT_EQ(eval(comm, "string.format('%.1f', 0.3)"), "0.3");
        {
            // After this inner batch ends, the outer batch still holds, as the evaluation after it
            // shows.
            const TEvalBatch nested(comm);
            EXPECT_EQ(eval(comm, "tonumber('2.5') * 2"), "5");
        }
        EXPECT_EQ(eval(comm, "1.25 .. ''"), "1.25");
        // This client is not the batch's and has its own state, yet it still gives dots.
        TKRVComm other;  // another client's state in this client's batch
        EXPECT_EQ(eval(other, "tostring(4.5)"), "4.5");
        // Replaces the state while the batch is open; the new state still gives dots.
        comm.Clear();  // a new state while the batch still holds the old one's locale
        EXPECT_EQ(eval(comm, "tostring(3.5)"), "3.5");
    }
    // The batch's end gives the process its comma back.
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    // After the batch, evaluations switch by themselves again.
    EXPECT_EQ(eval(comm, "tostring(5.5)"), "5.5");
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    {
        TKRVComm fresh;
        // Opens the state, so the batch below has a locale to switch to.
        fresh.DoRegExp("0");
        { const TEvalBatch ended(fresh); }
        // Evaluated after that batch ended at once, and still with dots.
        EXPECT_EQ(eval(fresh, "tostring(6.5)"), "6.5");
        EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    }
}

// Expressions compare texts and name days as Lua's own interpreter does in the "C" locale,
// whatever locale the program set, in a refresh batch or not; the program's own
// comparisons keep the locale it set.
class ExprCLocale : public ::testing::TestWithParam<const char*> {};

TEST_P(ExprCLocale, ResultsOfLuaInTheCLocale) {
    // Restores the process locale when the test ends.
    LocaleGuard guard;
    if (!std::setlocale(LC_ALL, GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    // Saved to show that the evaluations leave the program's collation as it was.
    const std::string collation = std::setlocale(LC_COLLATE, nullptr);
    // In byte order 'a' (97) comes after 'B' (66), so sorting gives "1 A B _ a b". Dates use
    // English names and C formats. upper leaves the UTF-8 bytes of "ß" alone, and %a does not
    // match the bytes of "é".
    const TextCase cases[] = {
        {"'a' < 'B'", "0"},
        {"'a' < 'b'", "1"},
        {"'_' < 'a'", "1"},
        {"KRV_IIF('Pump B' > 'Pump a', 1, 0)", "0"},
        {"(function() local t = {'b', 'B', 'a', 'A', '_', '1'} table.sort(t) "
         "return table.concat(t, ' ') end)()",
         "1 A B _ a b"},
        {"os.date('!%A', 0)", "Thursday"},
        {"os.date('!%B %a %b %p', 0)", "January Thu Jan AM"},
        {"os.date('!%c', 0)", "Thu Jan  1 00:00:00 1970"},
        {"os.date('!%x', 0)", "01/01/70"},
        {"string.format('%5.2f', 3.14159)", " 3.14"},
        {"('stra\xC3\x9F"
         "e'):upper()",
         "STRA\xC3\x9F"
         "E"},
        {"tostring(string.find('\xC3\xA9', '%a'))", "nil"},
    };
    // The same cases run once without a batch and once inside one.
    for (const bool batch : {false, true}) {
        TKRVComm comm;
        comm.DoRegExp("0");  // opens the state, so the batch has a locale to switch to
        // An optional, so the batch exists only in the second pass and ends with it.
        std::optional<TEvalBatch> scope;
        if (batch) scope.emplace(comm);
        for (const auto& c : cases) {
            TSVVal1 pv;
            comm.GetExpVal(pv, comm.DoRegExp(c.exp));
            EXPECT_EQ(pv.fstr, c.text) << c.exp << (batch ? " in a batch" : "");
        }
    }
    EXPECT_EQ(std::setlocale(LC_COLLATE, nullptr), collation);
    // In the C locale 'a' comes after 'B', so the program's own order is checked only for the
    // other locales, where strcoll puts "a" first.
    if (collation != "C") {
        EXPECT_LT(std::strcoll("a", "B"), 0) << "the program's own collation";
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, ExprCLocale, ::testing::Values("C", "en_US.UTF-8", "de_DE.UTF-8"),
                         [](const auto& info) {
                             // Dots and dashes become underscores, so "en_US.UTF-8" is named
                             // "en_US_UTF_8".
                             std::string n = info.param;
                             for (char& ch : n)
                                 if (ch == '.' || ch == '-') ch = '_';
                             return n;
                         });

// Conditions and levels read only the number: GetExpNumber gives what GetExpVal leaves in
// a cell holding 0, for every kind of result, failures and unknown indices included.
TEST(ExprNumber, SameNumberAsTheCell) {
    TKRVComm comm;
    // Numbers, booleans, nil, texts, tables, functions, errors with and without messages, a failed
    // compile, NaN, negative infinity and a long text.
    const char* exps[] = {"1 + 1",
                          "2.5",
                          "true",
                          "false",
                          "nil",
                          "'12'",
                          "{}",
                          "print",
                          "error(5)",
                          "error('x')",
                          "error()",
                          "1 +",
                          "0/0",
                          "-(1/0)",
                          "string.rep('a', 2^21)",
                          "KRV_IIF(true, 3, 4)"};
    std::vector<int> indices;
    // Registered in order, so indices line up with exps; the extra index at the end gets the name
    // "unregistered".
    for (const char* e : exps) indices.push_back(comm.DoRegExp(e));
    // Never registered on this client.
    indices.push_back(9999);  // never registered
    for (size_t i = 0; i < indices.size(); ++i) {
        TSVVal1 pv;
        // Starts at 0, so results that leave fdbl alone, texts and errors among them, must give 0
        // from GetExpNumber too.
        pv.fdbl = 0;
        comm.GetExpVal(pv, indices[i]);
        const double v = comm.GetExpNumber(indices[i]);
        const char* what = i < std::size(exps) ? exps[i] : "unregistered";
        // NaN equals nothing, itself included, so it is checked by kind.
        if (std::isnan(pv.fdbl))
            EXPECT_TRUE(std::isnan(v)) << what;
        else
            EXPECT_EQ(v, pv.fdbl) << what;
    }
}

// --- pattern formatter on its own (no Lua number conversions in between)

TEST(FloatPattern, FieldWidthCountsTheWholeField) {
    // The width counts the whole text, commas and point included: "1,234.5" has 7 characters, so a
    // width of 8 adds one blank, on the left or, with "-", on the right. A width of 3 shorter than
    // "1234.5" cuts nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"[%8.1n]", "[ 1,234.5]"}, {"[%-8.1n]", "[1,234.5 ]"}, {"[%3.1f]", "[1234.5]"}};
    for (const auto& [pattern, text] : cases) {
        std::string out;
        ASSERT_TRUE(FormatFloatPattern(pattern, 1234.5, out)) << pattern;
        EXPECT_EQ(out, text) << pattern;
    }
}

}  // namespace
}  // namespace krv
