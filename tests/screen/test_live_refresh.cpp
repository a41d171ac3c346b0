// Loading a screen live, and the refresh ticks that follow.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "LiveFixture.h"
#include "LiveFrame.h"
#include "Wire.h"

namespace krv {
namespace {

using std::chrono::seconds;

// The keys of the first subscription request the server received.
std::vector<std::string> SubscribedKeys(const test::TTestServer& server) {
    // Requests are scanned in the order the server received them: only the first subscribe request
    // counts, and its body is decoded into tag entries whose keys are kept in wire order.
    for (const auto& r : server.Requests()) {
        if (r.command != cmdSubscribe) continue;
        std::vector<std::string> keys;
        for (const auto& t : test::DecodeSubscription(r.body)) keys.push_back(t.key);
        return keys;
    }
    // An empty list means that no subscribe request arrived, as with a screen that registers no
    // tag.
    return {};
}

using LiveLoad = LiveFixture;

// One object on each of two blocks uses every kind of expression, so the subscription shows the
// order in which a load registers their tags.
TEST_F(LiveLoad, RegistersTagsInTheLoadOrder) {
    TScreenPage src;
    TJDrawObject1& o = Block(src, "o");
    o.fTextAttrb[0].fTextR = "=[!A]";
    // Block evidently gives each list a first element already, since the test writes fTextAttrb[0]
    // without pushing; these pushes add the alternates behind it.
    o.fLineAttrb.push_back({.fExpR = "[!B]==1"});
    o.fLineAttrb.push_back({.fExpR = "[!C]==1"});
    o.fBrushAttrb.push_back({.fExpR = "[!D]"});
    o.fDispAttrb.push_back({"[!E]", 0, 1});
    o.fTextAttrb.push_back({.fExpR = "[!F]", .fTextR = "=[!G]"});
    o.fTextAttrb.push_back({.fExpR = "[!H]", .fTextR = "fixed"});
    o.fFillAttrb = {.fEnable = 1, .fExpValueR = "[!I]", .fExpMaxR = "[!J]", .fExpMinR = "[!K]"};
    TEventAttrb& e = o.fEventAttrb;
    e.fJumpEnableR = "[!L]==1";
    e.fJumpFileR = "X.KRVE";
    e.fWriteEnable = true;
    // A write target without brackets is still subscribed, under its own text, as W_TAG in the
    // expected keys shows.
    e.fWriteAssignR = "W_TAG";
    e.fWriteExpR = "[!M]";
    e.fDlgEnable = e.fDlgTitleEnable = e.fDlgMsgEnable = true;
    e.fDlgTitleR = "[!N]";
    e.fDlgMsgR = "[!O]";
    TJDrawObject1& n = Block(src, "n");
    n.fEventAttrb = {.fWriteEnable = true,
                     .fWriteType = 1,
                     .fWriteAssignR = "[!P]",
                     .fMinR = "[!Q]",
                     .fMaxR = "[!R]"};

    ASSERT_TRUE(Load(src));
    EXPECT_TRUE(comm.Connected());
    ASSERT_TRUE(server.WaitForSubscribers(1, seconds(60)));
    // The alternates pushed onto a list come in reverse (C before B). For the text alternates the
    // last comes first (H), then index 1 with its live text before its condition (G, then F). The
    // fill, the event and the second block follow in field order.
    EXPECT_EQ(SubscribedKeys(server),
              (std::vector<std::string>{"[!A]", "[!C]", "[!B]", "[!D]", "[!E]", "[!H]", "[!G]",
                                        "[!F]", "[!I]", "[!J]", "[!K]", "[!L]", "W_TAG", "[!M]",
                                        "[!N]", "[!O]", "[!P]", "[!Q]", "[!R]"}));
}

// Constant expressions make the numbering visible: expression k yields the k-th number.
TEST_F(LiveLoad, NumbersExpressionsInTheLoadOrderAndReusesTexts) {
    TScreenPage src;
    TJDrawObject1& o = Block(src, "o");
    // A leading "=" marks a live text: "=101" registers the expression 101 as number 0.
    o.fTextAttrb[0].fTextR = "=101";
    o.fLineAttrb.push_back({.fExpR = "102"});
    o.fLineAttrb.push_back({.fExpR = "103"});
    o.fBrushAttrb.push_back({.fExpR = "101"});  // the same text: the same number
    o.fTextAttrb.push_back({.fExpR = "104", .fTextR = "=105"});
    o.fFillAttrb = {.fEnable = 2, .fExpValueR = "106", .fExpMaxR = "107", .fExpMinR = "108"};
    o.fEventAttrb = {.fJumpEnableR = "109",
                     .fJumpFileR = "X.KRVE",
                     .fWriteEnable = true,
                     .fWriteType = 5,
                     .fWriteAssignR = "T",
                     .fWriteExpR = "110",
                     .fDlgEnable = true,
                     .fDlgMsgEnable = true,
                     .fDlgTitleR = "title",
                     .fDlgMsgR = "111"};
    ASSERT_TRUE(Load(src));

    std::vector<double> order;
    // Eleven distinct texts are registered: 101 through 111, with the brush's second 101 reusing
    // number 0.
    for (int k = 0; k < 11; ++k) {
        TSVVal1 pv;
        comm.GetExpVal(pv, k);
        order.push_back(pv.fdbl);
    }
    // Each number k yields the k-th value, so the list reads the numbering directly: 103 before
    // 102 and 105 before 104 repeat the reversed registration of alternates seen in the test
    // above.
    EXPECT_EQ(order, (std::vector<double>{101, 103, 102, 105, 104, 106, 107, 108, 109, 110, 111}));
    const TJDrawObject1& r = *page.fItems[0];
    EXPECT_EQ(r.fBrushAttrb[1].fiExp, 0);
    // A live text is emptied at load and filled only by a refresh.
    EXPECT_EQ(r.fTextAttrb[0].fTextR, "");  // waits for its first value
    // The three fill expressions 106, 107 and 108 got numbers 5, 6 and 7.
    EXPECT_EQ(r.fFillAttrb.fiExp, (std::array<int32_t, 3>{5, 6, 7}));
    EXPECT_EQ(r.fEventAttrb.fWriteType, 0);  // 5 is written like an expression
    // The title is not registered because fDlgTitleEnable is left false, even though fDlgTitleR is
    // set.
    EXPECT_EQ(r.fEventAttrb.fiDlgTitleExp, -1);
    // The target is 0 although expression 0 is 101: targets are numbered apart from expressions,
    // as WaitForTarget's TagCell lookup by this index shows.
    EXPECT_EQ(r.fEventAttrb.fiWriteAssignExp, 0);
}

// Each case gives one object's event and fill and the expected outcome of loading it: Load's
// result, whether comm connected, and the jump index and fill mode left on the object.
struct LoadCase {
    std::string name;
    TEventAttrb event;
    TFillAttrb fill;
    bool live;
    bool subscribed;
    int32_t jumpIndex;
    int32_t fillEnable;
};

class LoadCases : public LiveFixture, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadCases, DecideTimerAndSubscription) {
    const LoadCase& c = GetParam();
    TScreenPage src;
    TJDrawObject1& o = Block(src, "o");
    o.fEventAttrb = c.event;
    o.fFillAttrb = c.fill;
    EXPECT_EQ(Load(src), c.live);
    EXPECT_EQ(comm.Connected(), c.subscribed);
    EXPECT_EQ(page.fItems[0]->fEventAttrb.fiJumpEnableExp, c.jumpIndex);
    EXPECT_EQ(page.fItems[0]->fFillAttrb.fEnable, c.fillEnable);
}

// An empty condition or the constant "1" gives index -2 and a live screen without a subscription.
// "0", or a jump with no file, gives -1 and a static screen. A tag condition gets number 0 and
// subscribes. A fill missing its minimum is switched off (0). Fill mode 2 is kept but leaves the
// screen static. A write without a target does not make it live.
INSTANTIATE_TEST_SUITE_P(
    Screens, LoadCases,
    ::testing::Values(
        LoadCase{"Static", {}, {}, false, false, -1, 0},
        LoadCase{"JumpAlways", {.fJumpEnableR = "", .fJumpFileR = "F"}, {}, true, false, -2, 0},
        LoadCase{"JumpOne", {.fJumpEnableR = "1", .fJumpFileR = "F"}, {}, true, false, -2, 0},
        LoadCase{"JumpNever", {.fJumpEnableR = "0", .fJumpFileR = "F"}, {}, false, false, -1, 0},
        LoadCase{"JumpWithoutTarget", {.fJumpEnableR = "[!A]"}, {}, false, false, -1, 0},
        LoadCase{"JumpOnTag", {.fJumpEnableR = "[!A]", .fJumpFileR = "F"}, {}, true, true, 0, 0},
        LoadCase{"FillMissingMinimum",
                 {},
                 {.fEnable = 1, .fExpValueR = "[!A]", .fExpMaxR = "1"},
                 false,
                 false,
                 -1,
                 0},
        LoadCase{"FillOnlyRegistered",
                 {},
                 {.fEnable = 2, .fExpValueR = "[!A]", .fExpMaxR = "1", .fExpMinR = "0"},
                 false,
                 false,
                 -1,
                 2},
        LoadCase{"WriteWithoutTarget",
                 {.fWriteEnable = true, .fWriteExpR = "1"},
                 {},
                 false,
                 false,
                 -1,
                 0}),
    [](const auto& info) { return info.param.name; });

TEST_F(LiveLoad, AFailedReadLeavesNothingToEvaluate) {
    TScreenPage src;
    Block(src, "o").fTextAttrb[0].fTextR = "=1";
    std::vector<uint8_t> bytes = WriteScreen(src);
    // Dropping the last three bytes makes the read fail partway through the stream.
    bytes.resize(bytes.size() - 3);
    TMemStream sr(bytes);
    // After the throw the model is neither live nor able to refresh, so no part of the half-read
    // screen is evaluated.
    EXPECT_THROW(model.LoadFromStream(sr, {}, {}), std::runtime_error);
    EXPECT_FALSE(model.Live());
    EXPECT_FALSE(model.DoRefresh());
}

// A load sets the screen before aside (its objects and Lua state) instead of freeing it
// on the new screen's path; the new screen is live and evaluates meanwhile.
TEST_F(LiveLoad, AReloadSetsTheScreenBeforeAsideUntilReleased) {
    TScreenPage first;
    // The Lua function sets the global G in the first screen's state, so the second screen can
    // tell whether it shares that state.
    Block(first, "a").fTextAttrb[0].fTextR = "=(function() G = 1 return 'first' end)()";
    ASSERT_TRUE(Load(first));
    ASSERT_TRUE(RefreshUntil([&] { return page.fItems[0]->fTextAttrb[0].fTextR == "first"; }));
    const TJDrawObject1* before = page.fItems[0].get();
    EXPECT_FALSE(model.HasRetired());

    TScreenPage second;
    // G reads nil here, giving "new state": the new screen evaluates in a fresh Lua state while
    // the old one is still held aside.
    Block(second, "b").fTextAttrb[0].fTextR = "=G or 'new state'";
    ASSERT_TRUE(Load(second));
    EXPECT_TRUE(model.HasRetired());
    EXPECT_NE(page.fItems[0].get(), before);  // the old object is still alive: not reused
    ASSERT_TRUE(RefreshUntil([&] { return page.fItems[0]->fTextAttrb[0].fTextR == "new state"; }));
    // Releasing frees the retired parts in both the model and comm; the refresh after it shows the
    // live screen is unaffected.
    model.ReleaseRetired();
    EXPECT_FALSE(model.HasRetired());
    EXPECT_FALSE(comm.HasRetired());
    model.DoRefresh();
    EXPECT_EQ(page.fItems[0]->fTextAttrb[0].fTextR, "new state");
}

// --- refresh

struct AlternateCase {
    std::string name;
    std::vector<std::string> conditions;
    int32_t active;
};

class FirstTrue : public LiveFixture, public ::testing::WithParamInterface<AlternateCase> {};

TEST_P(FirstTrue, PicksTheSameElementInEveryList) {
    TScreenPage src;
    TJDrawObject1& o = Block(src, "o");
    for (const std::string& c : GetParam().conditions) {
        o.fLineAttrb.push_back({.fExpR = c});
        o.fBrushAttrb.push_back({.fExpR = c});
        o.fDispAttrb.push_back({c, 0, 1});
        o.fTextAttrb.push_back({.fExpR = c});
    }
    ASSERT_TRUE(Load(src));
    const int32_t want = GetParam().active;
    // The active indexes start at 0, so a refresh reports a change exactly when some condition
    // holds.
    EXPECT_EQ(model.DoRefresh(), want != 0);
    const TJDrawObject1& r = *page.fItems[0];
    EXPECT_EQ(r.fLineActive, want);
    EXPECT_EQ(r.fBrushActive, want);
    EXPECT_EQ(r.fDispActive, want);
    EXPECT_EQ(r.fTextActive, want);
    EXPECT_FALSE(model.DoRefresh());  // nothing changed since
}

// nil and NaN count as holding. Texts, including '1' and an error text, do not. 0 and false do
// not, while any other number does: in "0", "2", "1" the pick is 2.
INSTANTIATE_TEST_SUITE_P(Conditions, FirstTrue,
                         ::testing::Values(AlternateCase{"NilHolds", {"nil"}, 1},
                                           AlternateCase{"TextDoesNot", {"'abc'"}, 0},
                                           AlternateCase{"NaNHolds", {"0/0"}, 1},
                                           AlternateCase{"FalseThenTrue", {"false", "true"}, 2},
                                           AlternateCase{"FirstOfSeveral", {"0", "2", "1"}, 2},
                                           AlternateCase{"TextThenNil", {"'1'", "nil"}, 2},
                                           AlternateCase{"ErrorText", {"error('x')", "1"}, 2},
                                           AlternateCase{"NoneHolds", {"false", "0", "1 == 2"}, 0}),
                         [](const auto& info) { return info.param.name; });

struct TextCase {
    std::string name;
    std::string expression;
    std::string text;
};

class LiveText : public LiveFixture, public ::testing::WithParamInterface<TextCase> {};

// The first block takes index 0, so the expression under test is evaluated on the object at index
// 1.
TEST_P(LiveText, ShowsTheValueText) {
    TScreenPage src;
    TJDrawObject1& o = Block(src, "o");
    o.fTextAttrb[0].fTextR = "='before'";
    Block(src, "p").fTextAttrb[0].fTextR = "=" + GetParam().expression;
    ASSERT_TRUE(Load(src));
    model.DoRefresh();
    EXPECT_EQ(page.fItems[1]->fTextAttrb[0].fTextR, GetParam().text);
}

// A fractional number shows two decimals, including -0.5 as "-0.50". A whole number, even 42.0,
// shows none. true shows "1", and nil or a table shows nothing.
INSTANTIATE_TEST_SUITE_P(
    Formats, LiveText,
    ::testing::Values(TextCase{"Fraction", "1.234", "1.23"}, TextCase{"Whole", "42", "42"},
                      TextCase{"WholeDouble", "42.0", "42"}, TextCase{"Negative", "-0.5", "-0.50"},
                      TextCase{"Text", "'abc'", "abc"}, TextCase{"Boolean", "true", "1"},
                      TextCase{"Nil", "nil", ""}, TextCase{"TableKeepsNoOtherText", "{}", ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(LiveLoad, LevelFillTakesNumbersAndResetsForTexts) {
    TScreenPage src;
    TJDrawObject1& o = Block(src, "o");
    // A text where a number belongs does not stop the fill: the minimum 'x' falls back to 0.
    o.fFillAttrb = {.fEnable = 1, .fExpValueR = "50", .fExpMaxR = "100", .fExpMinR = "'x'"};
    ASSERT_TRUE(Load(src));
    EXPECT_TRUE(model.DoRefresh());
    EXPECT_EQ(page.fItems[0]->fFillAttrb.fVal, (std::array<float, 3>{50, 100, 0}));
    // The same values as before give no change, so no paint is asked for.
    EXPECT_FALSE(model.DoRefresh());
}

TEST_F(LiveLoad, NaNLevelAlwaysCountsAsAChange) {
    TScreenPage src;
    Block(src, "o").fFillAttrb = {
        .fEnable = 1, .fExpValueR = "0/0", .fExpMaxR = "1e300", .fExpMinR = "0"};
    ASSERT_TRUE(Load(src));
    EXPECT_TRUE(model.DoRefresh());
    EXPECT_TRUE(std::isinf(page.fItems[0]->fFillAttrb.fVal[1]));
    // NaN never compares equal to itself, so every refresh reports a change.
    EXPECT_TRUE(model.DoRefresh());
}

TEST_F(LiveLoad, LiveValuesRepaintOnceAndABadFrameIsLost) {
    server.Data().live["[!T]"] = 1.5;
    TScreenPage src;
    Block(src, "o").fTextAttrb[0].fTextR = "=[!T]";
    ASSERT_TRUE(Load(src));
    ASSERT_TRUE(RefreshUntil([&] { return page.fItems[0]->fTextAttrb[0].fTextR == "1.50"; }));

    // A frame naming a tag that was never registered fails in the scan.
    TMemStream bad;
    // The first int32 is a placeholder for the frame size, patched below once the body is
    // complete.
    WriteInt32(bad, 0);
    WriteInt32(bad, 1);
    WriteByte(bad, kCodeInt32);
    WritePadToAlign(bad);
    // 999 is the id the comment calls never registered, followed by the value 5.
    WriteInt32(bad, 999);
    WriteInt32(bad, 5);
    bad.PutInt32At(0, static_cast<int32_t>(bad.Size()));
    server.PushRaw(bad.Bytes());
    // Forty refreshes over about 200 ms give the pushed frame time to arrive; its scan failure
    // must not escape DoRefresh.
    for (int i = 0; i < 40; ++i) {
        EXPECT_NO_THROW(model.DoRefresh());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // A value pushed after the bad frame still arrives and shows, so only the bad frame was lost
    // and the link is intact.
    server.SetLive("[!T]", int32_t{7});
    bool repaint = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (page.fItems[0]->fTextAttrb[0].fTextR != "7" && std::chrono::steady_clock::now() < end) {
        repaint |= model.DoRefresh();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(page.fItems[0]->fTextAttrb[0].fTextR, "7");
    EXPECT_TRUE(repaint);
    // Once "7" is shown, a further refresh finds nothing new and asks for no paint.
    EXPECT_FALSE(model.DoRefresh());
}

TEST_F(LiveLoad, ClearKeepsTheSubscriptionAndEvaluatesNothing) {
    server.Data().live["[!T]"] = 1.0;
    TScreenPage src;
    Block(src, "o").fTextAttrb[0].fTextR = "=[!T]";
    ASSERT_TRUE(Load(src));
    const uint64_t generation = model.Generation();
    // Clear gives a new generation and an empty page at default width 640 but keeps comm
    // connected; with no objects, a refresh changes nothing.
    model.Clear();
    EXPECT_NE(model.Generation(), generation);
    EXPECT_TRUE(page.fItems.empty());
    EXPECT_EQ(page.fPageWidth, 640);
    EXPECT_TRUE(comm.Connected());
    EXPECT_FALSE(model.DoRefresh());
}

// --- order of the evaluations

// Every evaluation adds its label to the state's global "order", then yields result.
std::string Labelled(const std::string& label, const std::string& result) {
    // For example, Labelled("T0", "1") gives a Lua call that appends "T0 " to the global order and
    // returns 1. The label is placed inside single quotes, so it must not contain one.
    return "(function() order = (order or '') .. '" + label + " ' return " + result + " end)()";
}

// The labels so far; the next ones start afresh.
std::string TakeOrder(TKRVComm& comm) {
    TSVVal1 pv;
    // Registering "order" again yields the same number each call, as the numbering test showed for
    // repeated texts.
    comm.GetExpVal(pv, comm.DoRegExp("order"));
    TSVVal1 reset;
    // The reset runs right after the read, so labels from the next refresh do not pile onto these.
    comm.GetExpVal(reset, comm.DoRegExp("(function() order = '' end)()"));
    return pv.fstr;
}

// Object by object: live texts in list order, then the line, brush, display and text
// alternates, each up to its first true condition, then the three level-fill values.
TEST_F(LiveLoad, RefreshEvaluatesInTheObjectsOrder) {
    TScreenPage src;
    TJDrawObject1& a = Block(src, "a");
    a.fTextAttrb[0].fTextR = "=" + Labelled("T0", "1");
    a.fLineAttrb.push_back({.fExpR = Labelled("L1", "false")});
    a.fLineAttrb.push_back({.fExpR = Labelled("L2", "true")});
    a.fLineAttrb.push_back({.fExpR = Labelled("L3", "true")});
    a.fBrushAttrb.push_back({.fExpR = Labelled("B1", "false")});
    a.fDispAttrb.push_back({Labelled("D1", "true"), 0, 1});
    a.fTextAttrb.push_back(
        {.fExpR = Labelled("C1", "true"), .fTextR = "=" + Labelled("X1", "'x'")});
    a.fTextAttrb.push_back({.fExpR = Labelled("C2", "true"), .fTextR = "fixed"});
    a.fFillAttrb = {.fEnable = 1,
                    .fExpValueR = Labelled("F1", "5"),
                    .fExpMaxR = Labelled("F2", "10"),
                    .fExpMinR = Labelled("F3", "0")};
    Block(src, "b").fTextAttrb[0].fTextR = "no value";
    TJDrawObject1& c = Block(src, "c");
    c.fTextAttrb[0].fTextR = "=" + Labelled("T9", "2");
    c.fBrushAttrb.push_back({.fExpR = Labelled("B9", "1")});
    ASSERT_TRUE(Load(src));
    // The evaluation follows list order, unlike the reversed registration. L3 and C2 are skipped
    // because L2 and C1 held first, block b has no live text, and the "fixed" text adds no label.
    const std::string want = "T0 X1 L1 L2 B1 D1 C1 F1 F2 F3 T9 B9 ";
    EXPECT_TRUE(model.DoRefresh());
    EXPECT_EQ(TakeOrder(comm), want);
    const TJDrawObject1& ra = *page.fItems[0];
    EXPECT_EQ(ra.fTextAttrb[0].fTextR, "1");
    EXPECT_EQ(ra.fTextAttrb[1].fTextR, "x");
    EXPECT_EQ(ra.fLineActive, 2);
    // B1 was false and no other brush condition was pushed, so no brush alternate holds.
    EXPECT_EQ(ra.fBrushActive, 0);
    EXPECT_EQ(ra.fDispActive, 1);
    EXPECT_EQ(ra.fTextActive, 1);
    EXPECT_EQ(ra.fFillAttrb.fVal, (std::array<float, 3>{5, 10, 0}));
    EXPECT_EQ(page.fItems[2]->fTextAttrb[0].fTextR, "2");
    EXPECT_EQ(page.fItems[2]->fBrushActive, 1);

    // The next tick runs the same evaluations and, nothing having changed, asks for no paint.
    EXPECT_FALSE(model.DoRefresh());
    EXPECT_EQ(TakeOrder(comm), want);
}

// A failure is the outcome of its own evaluation only: the refresh goes on after it, in the
// same order, each evaluation made once.
TEST_F(LiveLoad, AFailureEndsOnlyItsOwnEvaluation) {
    TScreenPage src;
    TJDrawObject1& a = Block(src, "a");
    // An error in a live text puts its message in the shown text, as the find below checks.
    a.fTextAttrb[0].fTextR = "=" + Labelled("T0", "error('T0 failed')");
    a.fLineAttrb.push_back({.fExpR = Labelled("L1", "error('no')")});
    a.fLineAttrb.push_back({.fExpR = Labelled("L2", "true")});
    a.fFillAttrb = {.fEnable = 1,
                    .fExpValueR = Labelled("F1", "5"),
                    .fExpMaxR = Labelled("F2", "nil + 1"),
                    .fExpMinR = Labelled("F3", "1")};
    TJDrawObject1& b = Block(src, "b");
    b.fTextAttrb[0].fTextR = "=" + Labelled("T1", "error('T1 failed')");
    b.fBrushAttrb.push_back({.fExpR = Labelled("B1", "error('no')")});
    TJDrawObject1& c = Block(src, "c");
    c.fTextAttrb[0].fTextR = "=" + Labelled("T2", "7");
    ASSERT_TRUE(Load(src));

    EXPECT_TRUE(model.DoRefresh());
    // Each label appears once: a failed condition (L1, B1) moves on to the next alternate, and a
    // failed object does not stop the next object.
    EXPECT_EQ(TakeOrder(comm), "T0 L1 L2 F1 F2 F3 T1 B1 T2 ");
    const TJDrawObject1& ra = *page.fItems[0];
    EXPECT_NE(ra.fTextAttrb[0].fTextR.find("T0 failed"), std::string::npos);
    EXPECT_EQ(ra.fLineActive, 2);
    EXPECT_EQ(ra.fFillAttrb.fVal, (std::array<float, 3>{5, 0, 1}));
    EXPECT_NE(page.fItems[1]->fTextAttrb[0].fTextR.find("T1 failed"), std::string::npos);
    EXPECT_EQ(page.fItems[1]->fBrushActive, 0);
    EXPECT_EQ(page.fItems[2]->fTextAttrb[0].fTextR, "7");
}

// Objects taken away behind the model: the refresh must not use what it planned on them.
TEST_F(LiveLoad, PageClearedBehindTheModelIsNotRefreshedFromThePlan) {
    TScreenPage src;
    Block(src, "o").fTextAttrb[0].fTextR = "=1 + 1";
    ASSERT_TRUE(Load(src));
    EXPECT_TRUE(model.DoRefresh());
    // page.Clear empties the page without telling the model, so what the model planned at load
    // must not be applied to it.
    page.Clear();
    EXPECT_FALSE(model.DoRefresh());
    Block(page, "p").fTextAttrb[0].fTextR = "not registered";
    EXPECT_FALSE(model.DoRefresh());
    // An object added afterwards was never registered, so the refresh leaves its text as written.
    EXPECT_EQ(page.fItems[0]->fTextAttrb[0].fTextR, "not registered");
}

}  // namespace
}  // namespace krv
