// Clicks on a live screen: the clicked event, authority, overlays, writes and jumps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClickModel.h"
#include "LiveFixture.h"

namespace krv {
namespace {

using test::TValue;

// Shared state for the click tests: server, model, comm, page and writes come from LiveFixture.
// SetUp seeds the write target [!W] with 0 and routes every jump command into jumps.
class Clicks : public LiveFixture {
protected:
    void SetUp() override {
        LiveFixture::SetUp();
        // Without a live value for the target, a click only jumps (see
        // TargetWithoutValueOnlyJumps), so [!W] needs a value for writes to happen.
        server.Data().live["[!W]"] = int32_t{0};
        // sender must be this fixture, because it is the second argument TClickModel gets below.
        gJumpNotify = [this](const void* sender, const std::string& command) {
            EXPECT_EQ(sender, this);
            jumps.push_back(command);
            // A write handed over before the jump has ended once the sender is idle.
            writes.WaitIdle();
            // Tests expect 1 here, which shows the write reached the server before the jump
            // callback ran.
            writesAtJump = server.Writes().size();
        };
    }
    // Loads src and waits until the write target [!W] has its first value.
    void LoadLive(const TScreenPage& src) {
        ASSERT_TRUE(Load(src));
        // Waits for the last item's target cell to get a type other than tyNone. An object without
        // a target (index < 0) ends the wait at once, and cell 0 is read only to avoid a negative
        // index.
        ASSERT_TRUE(RefreshUntil([&] {
            const int idx = page.fItems.back()->fEventAttrb.fiWriteAssignExp;
            const TSVVal1* c = comm.TagCell(idx < 0 ? 0 : idx);
            return idx < 0 || (c != nullptr && c->fTy != tyNone);
        }));
    }
    // The page owns the items; the pointer stays valid only until the next load or clear.
    TJDrawObject1* Obj(size_t i) { return page.fItems[i].get(); }
    // What the server carried out once every write handed over has ended.
    std::vector<TValue> Written() {
        EXPECT_TRUE(writes.WaitIdle());
        std::vector<TValue> out;
        // Every write must go to [!W]. The values come back in the order the server carried them
        // out.
        for (const auto& w : server.Writes()) {
            EXPECT_EQ(w.key, "[!W]");
            out.push_back(w.value);
        }
        return out;
    }
    // One object that writes to [!W] and then jumps to "F.KRVE".
    static TJDrawObject1& Writer(TScreenPage& src, int32_t type, std::string expr = {}) {
        TJDrawObject1& o = Block(src, "w");
        o.fEventAttrb = {.fJumpEnableR = "1",
                         .fJumpFileR = "F.KRVE",
                         .fWriteEnable = true,
                         .fWriteType = type,
                         .fWriteAssignR = "[!W]",
                         .fWriteExpR = std::move(expr)};
        return o;
    }

    // Declared before jumps and writesAtJump, so it is constructed first. The callback set in
    // SetUp touches those members only when a click runs.
    TClickModel clicks{model, this};
    std::vector<std::string> jumps;
    // The value 99 makes a jump that never happened fail every check of writesAtJump == 1.
    size_t writesAtJump = 99;
};

struct ExprCase {
    std::string name;
    std::string expression;
    TValue written;
};

class ExpressionWrites : public Clicks, public ::testing::WithParamInterface<ExprCase> {};

TEST_P(ExpressionWrites, WriteTheValueTextTyped) {
    TScreenPage src;
    Writer(src, 0, GetParam().expression);
    LoadLive(src);
    const TClickAction a = clicks.Click(Obj(0));
    EXPECT_EQ(a.overlay, TOverlay::None);
    EXPECT_EQ(a.write, TWriteOutcome::Queued);
    EXPECT_EQ(Written(), std::vector<TValue>{GetParam().written});
    // The trailing ";" comes from the rename tail, which is ";" even with no pairs.
    EXPECT_EQ(jumps, std::vector<std::string>{"F.KRVE;"});
    EXPECT_EQ(writesAtJump, 1u);  // the write is handed over before the jump
}

INSTANTIATE_TEST_SUITE_P(
    Values, ExpressionWrites,
    ::testing::Values(ExprCase{"FractionToTwoDecimals", "1.234", 1.23},
                      ExprCase{"Whole", "42", int32_t{42}},
                      ExprCase{"ApostropheText", "\"'ABC\"", std::string("ABC")},
                      ExprCase{"ApostropheNumber", "\"'12\"", std::string("12")},
                      ExprCase{"NotANumber", "'12A'", std::string("12A")},
                      ExprCase{"LeadingBlanks", "'  -7'", int32_t{-7}},
                      ExprCase{"Exponent", "'1e3'", int32_t{1000}},
                      ExprCase{"BeyondInt32", "'3000000000'", 3e9},
                      ExprCase{"TrailingBlank", "'5 '", std::string("5 ")},
                      ExprCase{"NilIsAnEmptyText", "nil", std::string()}),
    [](const auto& info) { return info.param.name; });

struct EntryCase {
    std::string name;
    int32_t type;
    int32_t digits;
    std::string min, max;
    TWriteValue answer;
    std::vector<TValue> written;  // empty: refused
};

class EntryWrites : public Clicks, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryWrites, AskThenWriteOnEnter) {
    // Writer's jump is enabled with "1", so a successful answer both writes and jumps.
    const EntryCase& c = GetParam();
    TScreenPage src;
    TJDrawObject1& o = Writer(src, c.type);
    o.fEventAttrb.fTitleR = "Set";
    o.fEventAttrb.fDigits = c.digits;
    o.fEventAttrb.fMinR = c.min;
    o.fEventAttrb.fMaxR = c.max;
    LoadLive(src);
    const TClickAction ask = clicks.Click(Obj(0));
    // The first click only asks; nothing is written or jumped until the answer arrives.
    ASSERT_EQ(ask.overlay, c.type == 1 ? TOverlay::Number : TOverlay::Text);
    EXPECT_EQ(ask.title, "Set");
    EXPECT_TRUE(Written().empty());
    EXPECT_TRUE(jumps.empty());

    // The second argument 1 accepts the answer; ConfirmationTextsAndCancel shows that 0 cancels. A
    // refused value gives kOutOfRangeText and also cancels the jump.
    const TClickAction a = clicks.Answer(ask.ticket, 1, c.answer);
    EXPECT_EQ(Written(), c.written);
    if (c.written.empty()) {
        EXPECT_EQ(a.error, kOutOfRangeText);
        EXPECT_TRUE(jumps.empty());
    } else {
        EXPECT_EQ(a.write, TWriteOutcome::Queued);
        EXPECT_EQ(jumps.size(), 1u);
    }
    // An answer is taken once.
    clicks.Answer(ask.ticket, 1, c.answer);
    EXPECT_EQ(Written().size(), c.written.size());
}

INSTANTIATE_TEST_SUITE_P(
    Entries, EntryWrites,
    ::testing::Values(EntryCase{"Integer", 1, 0, "", "", 3.0, {int32_t{3}}},
                      EntryCase{"WholeBeyondInt32", 1, 0, "", "", 3e9, {3e9}},
                      EntryCase{
                          "NegativeBeyondInt32", 1, 0, "", "", -2147483649.0, {-2147483649.0}},
                      EntryCase{"RoundedToDigits", 1, 2, "", "", 3.14159, {3.14}},
                      EntryCase{"LimitsAfterRounding", 1, 2, "0", "100", 100.001, {int32_t{100}}},
                      EntryCase{"LowerLimitInclusive", 1, 0, "0", "100", 0.0, {int32_t{0}}},
                      EntryCase{"AboveTheLimit", 1, 2, "0", "100", 101.0, {}},
                      EntryCase{"BelowALimitExpression", 1, 0, "5 * 2", "", 9.0, {}},
                      EntryCase{"Text", 2, 0, "", "", std::string("abc"), {std::string("abc")}},
                      EntryCase{"EmptyTextIsNull", 2, 0, "", "", std::string(), {TValue{}}}),
    [](const auto& info) { return info.param.name; });

TEST_F(Clicks, NumberEntryGetsItsLimitsEvaluated) {
    TScreenPage src;
    TJDrawObject1& o = Writer(src, 1);
    o.fEventAttrb.fMinR = "'text'";
    o.fEventAttrb.fMaxR = "40 + 2";
    o.fEventAttrb.fDigits = 3;
    LoadLive(src);
    const TClickAction a = clicks.Click(Obj(0));
    // A limit whose expression yields a text counts as 0.
    EXPECT_EQ(a.min, 0);  // a text has no number
    EXPECT_EQ(a.max, 42);
    EXPECT_EQ(a.digits, 3);

    TEventAttrb& loaded = Obj(0)->fEventAttrb;
    // The limits are read through the loaded expression indices. Clearing them together with the
    // source texts leaves kNoLimit on both sides.
    loaded.fiMinExp = loaded.fiMaxExp = -1;
    loaded.fMinR = loaded.fMaxR = "";
    const TClickAction none = clicks.Click(Obj(0));
    EXPECT_EQ(none.min, kNoLimit);
    EXPECT_EQ(none.max, kNoLimit);
}

TEST_F(Clicks, ConfirmationTextsAndCancel) {
    TScreenPage src;
    TJDrawObject1& o = Writer(src, 0, "5");
    o.fEventAttrb.fDlgEnable = true;
    o.fEventAttrb.fDlgTitleR = "Pump";
    o.fEventAttrb.fDlgMsgEnable = true;
    // The message "''" evaluates to an empty text, so the built-in kAskWriteText is shown instead.
    o.fEventAttrb.fDlgMsgR = "''";
    LoadLive(src);
    const TClickAction ask = clicks.Click(Obj(0));
    ASSERT_EQ(ask.overlay, TOverlay::Confirm);
    EXPECT_EQ(ask.title, "Pump");
    EXPECT_EQ(ask.message, kAskWriteText);

    // Cancelling the confirmation drops both the write and the jump.
    EXPECT_EQ(clicks.Answer(ask.ticket, 0, {}).write, TWriteOutcome::None);
    EXPECT_TRUE(Written().empty());
    EXPECT_TRUE(jumps.empty());

    const TClickAction again = clicks.Click(Obj(0));
    clicks.Answer(again.ticket, 1, {});
    EXPECT_EQ(Written(), std::vector<TValue>{int32_t{5}});
    EXPECT_EQ(writesAtJump, 1u);
}

TEST_F(Clicks, AnswersToEarlierClicksOrScreensReachNothing) {
    TScreenPage src;
    Writer(src, 2);
    LoadLive(src);
    const TClickAction first = clicks.Click(Obj(0));
    const TClickAction second = clicks.Click(Obj(0));
    // The second click replaced the first ticket, so the first answer reaches nothing.
    clicks.Answer(first.ticket, 1, std::string("old"));
    EXPECT_TRUE(Written().empty());

    // After a clear, and even after the same screen is loaded again, the earlier ticket no longer
    // matches anything.
    model.Clear();
    clicks.Answer(second.ticket, 1, std::string("gone"));
    LoadLive(src);
    clicks.Answer(second.ticket, 1, std::string("gone"));
    EXPECT_TRUE(Written().empty());
    EXPECT_TRUE(jumps.empty());
}

TEST_F(Clicks, TargetWithoutValueOnlyJumps) {
    TScreenPage src;
    Writer(src, 1).fEventAttrb.fWriteAssignR = "[!NOVALUE]";
    ASSERT_TRUE(Load(src));
    // LoadLive would wait for a value that [!NOVALUE] never gets. The test instead waits for the
    // subscription and runs one refresh.
    ASSERT_TRUE(server.WaitForSubscribers(1, std::chrono::seconds(60)));
    model.DoRefresh();
    // Although type 1 normally asks for a number, a target without a value skips the question and
    // the write and only jumps.
    const TClickAction a = clicks.Click(Obj(0));
    EXPECT_EQ(a.overlay, TOverlay::None);
    EXPECT_TRUE(Written().empty());
    EXPECT_EQ(jumps, std::vector<std::string>{"F.KRVE;"});
}

// The click hands the write over and jumps; that it could not leave is the sender's report.
TEST_F(Clicks, AWriteThatCannotConnectIsReportedFailed) {
    TScreenPage src;
    Writer(src, 0, "1");
    LoadLive(src);
    server.Stop();
    const TClickAction a = clicks.Click(Obj(0));
    EXPECT_EQ(a.write, TWriteOutcome::Queued);
    EXPECT_EQ(a.error, "");
    EXPECT_EQ(jumps.size(), 1u);
    ASSERT_TRUE(writes.WaitIdle());
    const auto reports = writes.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].end, TWriteEnd::Failed);
    // rfind(text, 0) == 0 checks only that the report starts with this text; the rest of the
    // report may vary.
    EXPECT_EQ(WriteReportText(reports[0])
                  .rfind("The value could not be written to [!W]: can not connect host", 0),
              0u)
        << WriteReportText(reports[0]);
}

// A sender that has stopped (the viewer closing) takes nothing: the click says so at once.
TEST_F(Clicks, AStoppedSenderFailsTheWriteAtOnce) {
    TScreenPage src;
    Writer(src, 0, "1");
    LoadLive(src);
    // The scope installs the local sender for the process. Keeping the old one lets the test check
    // it comes back when the scope ends.
    TWriteSender* installed = ProcessWriteSender();
    {
        TWriteSender none({});
        TWriteSenderScope scope(none);
        // Stopping with a zero wait leaves a sender that refuses every write. The click reports
        // this as Failed with an error text, instead of Queued.
        none.Stop(std::chrono::milliseconds(0));
        const TClickAction a = clicks.Click(Obj(0));
        EXPECT_EQ(a.write, TWriteOutcome::Failed);
        EXPECT_EQ(a.error, "The value could not be written to [!W]");
    }
    EXPECT_EQ(ProcessWriteSender(), installed);
    EXPECT_TRUE(Written().empty());
}

// auth is the number the object requires, with 0 meaning none; list is what gAuthList holds during
// the click.
struct AuthCase {
    std::string name;
    int32_t auth;
    std::vector<int32_t> list;
    bool proceeds;
};

class Authority : public Clicks, public ::testing::WithParamInterface<AuthCase> {};

TEST_P(Authority, AMissingNumberStopsTheWholeClick) {
    TScreenPage src;
    Writer(src, 0, "1").fEventAttrb.fAuth = GetParam().auth;
    LoadLive(src);
    gAuthList = GetParam().list;
    const TClickAction a = clicks.Click(Obj(0));
    const bool proceeds = GetParam().proceeds;
    // A missing number stops the write and the jump, and leaves no jump message.
    EXPECT_EQ(a.write, proceeds ? TWriteOutcome::Queued : TWriteOutcome::None);
    EXPECT_EQ(jumps.size(), proceeds ? 1u : 0u);
    EXPECT_EQ(a.jumpMessage, "");
}

INSTANTIATE_TEST_SUITE_P(Lists, Authority,
                         ::testing::Values(AuthCase{"NoneNeeded", 0, {}, true},
                                           AuthCase{"Held", 7, {3, 7}, true},
                                           AuthCase{"NotHeld", 7, {3}, false},
                                           AuthCase{"EmptyList", 1, {}, false}),
                         [](const auto& info) { return info.param.name; });

struct JumpCase {
    std::string name;
    std::string condition;
    std::vector<TReplaceTagAttrb> pairs;
    std::vector<std::string> commands;
};

class Jumps : public Clicks, public ::testing::WithParamInterface<JumpCase> {};

// These objects have no write target, so a plain Load is enough with no waiting for values.
TEST_P(Jumps, CommandCarriesTheRenamePairs) {
    TScreenPage src;
    Block(src, "j").fEventAttrb = {.fJumpEnableR = GetParam().condition,
                                   .fJumpFileR = "Next.KRVE",
                                   .fReplaceTag = GetParam().pairs};
    Load(src);
    clicks.Click(Obj(0));
    EXPECT_EQ(jumps, GetParam().commands);
}

// An empty or nil condition always jumps, and "0" or a false expression never does. Each pair is
// appended to the command as "from\tto;".
INSTANTIATE_TEST_SUITE_P(Conditions, Jumps,
                         ::testing::Values(JumpCase{"Always", "", {}, {"Next.KRVE;"}},
                                           JumpCase{"WithPairs",
                                                    "1",
                                                    {{"[!A]", "[!B]"}, {"[!C]", "[!D]"}},
                                                    {"Next.KRVE;[!A]\t[!B];[!C]\t[!D];"}},
                                           JumpCase{"Never", "0", {}, {}},
                                           JumpCase{"FalseExpression", "1 == 2", {}, {}},
                                           JumpCase{"NilHolds", "nil", {}, {"Next.KRVE;"}}),
                         [](const auto& info) { return info.param.name; });

TEST_F(Clicks, WithoutNavigationTheJumpIsShownAsAMessage) {
    // Without a navigation callback the click does not jump and returns the text to show instead.
    gJumpNotify = nullptr;
    TScreenPage src;
    Block(src, "j").fEventAttrb = {.fJumpEnableR = "", .fJumpFileR = "Next.KRVE"};
    Load(src);
    const TClickAction a = clicks.Click(Obj(0));
    EXPECT_FALSE(a.jumped);
    EXPECT_EQ(a.jumpMessage, "Jump to Next.KRVE");
}

// Objects under the pointer, topmost first: hidden ones let the click through, and an
// object without an event hands it to its group.
TEST_F(Clicks, HiddenObjectsAndGroups) {
    // Items are indexed in the order they are added: 0 below, 1 member, 2 own, 3 g, 4 top.
    TScreenPage src;
    Block(src, "below").fEventAttrb = {.fJumpEnableR = "", .fJumpFileR = "Below"};
    Block(src, "member");
    Block(src, "own").fEventAttrb = {.fJumpEnableR = "", .fJumpFileR = "Own"};
    TJDrawObject1& g = AddGroup(src, "g", {"member", "own"});
    g.fEventAttrb = {.fJumpEnableR = "", .fJumpFileR = "Group"};
    // When its condition holds the alternate hides the object: an alternate without a value hides,
    // as the draw object test checks.
    g.fDispAttrb.push_back({"hide_group == true", 0, 0});
    TJDrawObject1& top = Block(src, "top");
    top.fEventAttrb = {.fJumpEnableR = "", .fJumpFileR = "Top"};
    top.fDispAttrb.push_back({"hide_top == true", 0, 0});
    ASSERT_TRUE(Load(src));
    // Sets a global that the display conditions read.
    auto hide = [&](const std::string& name) {
        TSVVal1 pv;
        // rawset sets the global the display condition reads; the value of the whole expression is
        // discarded.
        comm.GetExpVal(pv, comm.DoRegExp("rawset(_G, '" + name + "', true) and 0"));
    };

    // Topmost first: top, then member, then below.
    std::vector<TJDrawObject1*> under = {Obj(4), Obj(1), Obj(0)};
    auto clickAll = [&] {
        jumps.clear();
        clicks.Click(under);
        return jumps;
    };
    // Display conditions only take effect after a refresh, so each hide is followed by DoRefresh.
    model.DoRefresh();
    EXPECT_EQ(clickAll(), std::vector<std::string>{"Top;"});
    // member has no event of its own, so its group's jump is used. own keeps its own event even
    // though it sits in the same group.
    EXPECT_EQ(clicks.Click(Obj(1)).jumped, true);
    EXPECT_EQ(jumps.back(), "Group;");
    clicks.Click(Obj(2));
    EXPECT_EQ(jumps.back(), "Own;");

    hide("hide_top");
    model.DoRefresh();
    EXPECT_EQ(clickAll(), std::vector<std::string>{"Group;"});

    hide("hide_group");
    model.DoRefresh();
    // With the group hidden, neither member nor g takes the click, and it passes through to below.
    EXPECT_EQ(clickAll(), std::vector<std::string>{"Below;"});
}

}  // namespace
}  // namespace krv
