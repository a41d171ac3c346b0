// A panel live on the test server: values into items, editors and their writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GridFixture.h"

namespace krv {
namespace {

using test::TValue;

// Items: 0 header, 1 text, 2 switch, 3 track, 4 progress, 5 state icon, 6 guarded switch.
const std::string kPanel =
    "1\tPlant\t1\tLevel\t=KRV_FORMAT('%.1f', [!LEVEL], '---')\t$C$m\n"
    "\t\t2\tPump\t\t\t[!PUMP]\t=[!PUMP.CMD]\n"
    "\t\t3\tSetpoint\t\t\t[!SP]\t[!SP]\t\t100\t0\n"
    "\t\t4\tFill\t\t\t[!LEVEL]\t\t\t\n"
    "\t\t11\tAlarm\t\t\t[!ALM]\n"
    "2\tGuarded\t2\tValve\t\t\t[!VALVE]\t[!VALVE.OPEN]\t\t\t\t7\t[!VALVE.AUTH]\n";

// Every test starts with the initial live values set on the fixture's test server; entry and item
// indices follow kPanel, with the valve row at index 7.
class LivePanel : public GridFixture {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        server.Data().live = {{"[!LEVEL]", 42.4},
                              {"[!PUMP]", int32_t{1}},
                              {"[!SP]", 50.0},
                              {"[!ALM]", int32_t{0}},
                              {"[!VALVE]", int32_t{0}}};
    }
    // Waits until the level text reads "42.4", so the tests below start with live values already
    // in the items.
    void LoadLive() {
        grid.Load(kPanel);
        ASSERT_TRUE(RefreshUntil([&] { return Item(1).detail == "42.4"; }));
    }
};

TEST_F(LivePanel, ItemsShowLiveValues) {
    LoadLive();
    // Two headers plus six rows.
    ASSERT_EQ(grid.Items().size(), 8u);
    EXPECT_EQ(Item(0).kind, TGridKind::Header);
    EXPECT_EQ(Item(0).caption, "Plant");
    EXPECT_EQ(Item(1).caption, "Level");
    EXPECT_EQ(Item(1).detail1, "m");
    EXPECT_EQ(Item(2).detail2, "1");
    EXPECT_EQ(Item(3).detail2, "50");
    EXPECT_EQ(Item(3).detail3, "100");
    EXPECT_EQ(Item(3).detail4, "0");
    ASSERT_TRUE(Item(3).picture.has_value());
    // The bar runs from x 8 over 64 pixels: value 50 of 0..100 gives 8 + 32 = 40, and the thumb's
    // left edge sits 4 pixels before the end of the fill.
    EXPECT_EQ(Item(3).picture->fillRight, 40);
    EXPECT_EQ(Item(3).picture->thumbLeft, 36);
    // No maximum: drawn against 100, the text says "no value".
    EXPECT_EQ(Item(4).detail3, "999999999");
    // 42.4 * 64 / 100 = 27.136, so fillRight is 35.136 and is not rounded.
    EXPECT_EQ(Item(4).picture->fillRight, 8 + 42.4 * 64 / 100);
    EXPECT_EQ(Item(5).icon, 2);  // type 11, value 0
    EXPECT_EQ(Item(6).kind, TGridKind::Header);

    // pictureSerial counts redraws of the track picture.
    const uint32_t serial = Item(3).pictureSerial;
    server.SetLive({{"[!PUMP]", int32_t{0}}, {"[!ALM]", int32_t{5}}, {"[!SP]", 75.0}});
    ASSERT_TRUE(RefreshUntil([&] { return Item(3).detail2 == "75"; }));
    EXPECT_EQ(Item(2).detail2, "0");
    EXPECT_EQ(Item(5).icon, 3);
    // 75 of 0..100 gives 8 + 48 = 56.
    EXPECT_EQ(Item(3).picture->fillRight, 56);
    EXPECT_EQ(Item(3).pictureSerial, serial + 1);
    // Unchanged texts: the picture is not drawn again.
    grid.RefreshItems();
    EXPECT_EQ(Item(3).pictureSerial, serial + 1);
}

// A row without a value shows it in every picture and its editors write nothing until a
// value is chosen: neither the last state, nor "999999999" clamped to the maximum.
TEST_F(LivePanel, RowWithoutValueShowsNoValueAndItsEditorsWriteNothing) {
    LoadLive();
    // A text for a numeric tag and empty values both count as no value.
    server.SetLive({{"[!SP]", std::string("off")}, {"[!PUMP]", TValue{}}, {"[!LEVEL]", TValue{}}});
    // No value reads "999999999" in number texts and "-1" as a switch state.
    ASSERT_TRUE(RefreshUntil([&] {
        return Item(3).detail2 == "999999999" && Item(2).detail2 == "-1" &&
               Item(4).detail2 == "999999999";
    }));
    for (size_t i : {3u, 4u}) {
        ASSERT_TRUE(Item(i).picture.has_value()) << i;
        EXPECT_TRUE(Item(i).picture->noValue) << i;
        EXPECT_FALSE(Item(i).picture->thumb) << i;
    }
    const auto sw = grid.OpenSwitch(2);
    ASSERT_TRUE(sw.has_value());
    EXPECT_EQ(sw->state, TSwitchState::NoValue);
    // nullopt is an unchanged choice and writes nothing.
    EXPECT_EQ(grid.WriteSwitch(sw->ticket, std::nullopt).outcome, TGridWriteOutcome::Kept);
    const auto tr = grid.OpenTrack(3);
    ASSERT_TRUE(tr.has_value());
    EXPECT_TRUE(tr->noValue);
    EXPECT_EQ(tr->count, "");
    TTrackRange range;
    range.SetMin(0);
    range.SetMax(100);
    // Writing back the empty count is kept rather than clamped into the range.
    EXPECT_EQ(grid.WriteTrack(tr->ticket, tr->count, range).outcome, TGridWriteOutcome::Kept);
    EXPECT_TRUE(Writes().empty());
    // A state or value chosen by the operator is written.
    EXPECT_EQ(grid.WriteSwitch(sw->ticket, false).outcome, TGridWriteOutcome::Queued);
    EXPECT_EQ(grid.WriteTrack(tr->ticket, "20", range).outcome, TGridWriteOutcome::Queued);
    ASSERT_EQ(Writes().size(), 2u);
    // Switch writes go out as doubles: false becomes 0.0.
    EXPECT_EQ(Writes()[0].value, TValue(0.0));
    EXPECT_EQ(Writes()[1].value, TValue(20.0));
    // The value back: the bar shows it again.
    server.SetLive("[!SP]", 30.0);
    ASSERT_TRUE(RefreshUntil([&] { return Item(3).detail2 == "30"; }));
    EXPECT_FALSE(Item(3).picture->noValue);
    EXPECT_TRUE(Item(3).picture->thumb);
}

// With the server gone no value is known: the switch and the bars say so, like the texts.
TEST_F(LivePanel, ServerDownShowsNoValueEverywhere) {
    LoadLive();
    server.Stop();
    // "---" is the fallback text of the level's KRV_FORMAT expression.
    ASSERT_TRUE(RefreshUntil([&] { return Item(1).detail == "---"; }));
    EXPECT_EQ(Item(2).detail2, "-1");
    EXPECT_TRUE(Item(3).picture->noValue);
    EXPECT_TRUE(Item(4).picture->noValue);
    // The state icon drops to -1.
    EXPECT_EQ(Item(5).icon, -1);
}

TEST_F(LivePanel, SwitchWritesOneAndZeroToItsTarget) {
    LoadLive();
    const auto sw = grid.OpenSwitch(2);
    ASSERT_TRUE(sw.has_value());
    EXPECT_EQ(sw->caption, "Pump");
    EXPECT_EQ(sw->state, TSwitchState::On);
    EXPECT_EQ(grid.WriteSwitch(sw->ticket, false).outcome, TGridWriteOutcome::Queued);
    // The row's value follows the written state at once, before the server reports it.
    EXPECT_EQ(grid.Entries()[2].row->Dbl(rfValue), 0.0);
    EXPECT_EQ(grid.WriteSwitch(sw->ticket, true).outcome, TGridWriteOutcome::Queued);
    const auto w = Writes();
    ASSERT_EQ(w.size(), 2u);
    // The target is field 7 with its "=" dropped.
    EXPECT_EQ(w[0].key, "[!PUMP.CMD]");
    EXPECT_EQ(w[0].value, TValue(0.0));
    EXPECT_EQ(w[1].key, "[!PUMP.CMD]");
    EXPECT_EQ(w[1].value, TValue(1.0));
}

TEST_F(LivePanel, AuthorityGuardsTheEditorAndPicksFieldTwelve) {
    LoadLive();
    // gAuthList holds the authorities the operator has; the valve row asks for 7 in field 11.
    gAuthList = {1, 2};
    EXPECT_FALSE(grid.OpenSwitch(7).has_value());
    EXPECT_TRUE(grid.OpenSwitch(2).has_value());  // no authority needed
    gAuthList = {1, 7};
    const auto sw = grid.OpenSwitch(7);
    ASSERT_TRUE(sw.has_value());
    EXPECT_EQ(sw->state, TSwitchState::Off);
    EXPECT_EQ(grid.WriteSwitch(sw->ticket, true).outcome, TGridWriteOutcome::Queued);
    ASSERT_EQ(Writes().size(), 1u);
    // With authority 7 granted, the write goes to field 12.
    EXPECT_EQ(Writes()[0].key, "[!VALVE.AUTH]");
}

TEST_F(LivePanel, EditorsOpenOnlyOnTheirRows) {
    LoadLive();
    EXPECT_FALSE(grid.OpenSwitch(0).has_value());  // header
    EXPECT_FALSE(grid.OpenSwitch(3).has_value());  // track row
    EXPECT_FALSE(grid.OpenTrack(4).has_value());   // progress row
    // An index past the items gives no editor.
    EXPECT_FALSE(grid.OpenTrack(99).has_value());
    const auto tr = grid.OpenTrack(3);
    ASSERT_TRUE(tr.has_value());
    EXPECT_EQ(tr->caption, "Setpoint");
    EXPECT_EQ(tr->count, "50");
    EXPECT_FALSE(tr->noValue);
    EXPECT_EQ(tr->min, "0");
    EXPECT_EQ(tr->max, "100");
}

TEST_F(LivePanel, TrackWritesNumbersWithinItsRange) {
    LoadLive();
    const auto tr = grid.OpenTrack(3);
    ASSERT_TRUE(tr.has_value());
    TTrackRange range;
    range.SetMin(0);
    range.SetMax(100);
    // 100.5 lies above the maximum; "abc" and "nan" are not numbers, so all three stay unsent.
    EXPECT_EQ(grid.WriteTrack(tr->ticket, "100.5", range).outcome, TGridWriteOutcome::Kept);
    EXPECT_EQ(grid.WriteTrack(tr->ticket, "abc", range).outcome, TGridWriteOutcome::Kept);
    EXPECT_EQ(grid.WriteTrack(tr->ticket, "nan", range).outcome, TGridWriteOutcome::Kept);
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(grid.WriteTrack(tr->ticket, "12.5", range).outcome, TGridWriteOutcome::Queued);
    // The maximum itself is within range.
    EXPECT_EQ(grid.WriteTrack(tr->ticket, "100", range).outcome, TGridWriteOutcome::Queued);
    const auto w = Writes();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].key, "[!SP]");
    EXPECT_EQ(w[0].value, TValue(12.5));
    EXPECT_EQ(w[1].value, TValue(100.0));
}

TEST_F(LivePanel, NoTargetKeepsTheEditorOpenAndWritesNothing) {
    // The first row has no field 7; the second has authority 5 and an empty field 12, so neither
    // has a target.
    grid.Load("\t\t2\tSw\t\t\t[!PUMP]\n\t\t2\tSw2\t\t\t[!PUMP]\t[!X]\t\t\t\t5\t\n");
    ASSERT_TRUE(RefreshUntil([&] { return Item(1).detail2 == "1"; }));
    gAuthList = {5};
    for (int i : {1, 2}) {
        const auto sw = grid.OpenSwitch(i);
        ASSERT_TRUE(sw.has_value());
        EXPECT_EQ(grid.WriteSwitch(sw->ticket, true).outcome, TGridWriteOutcome::Kept);
    }
    EXPECT_TRUE(Writes().empty());
}

TEST_F(LivePanel, ClearedPanelIgnoresClicksAndOldEditors) {
    LoadLive();
    const auto sw = grid.OpenSwitch(2);
    ASSERT_TRUE(sw.has_value());
    grid.Clear();
    EXPECT_EQ(grid.Items().size(), 8u);  // still on screen
    EXPECT_FALSE(grid.OpenSwitch(2).has_value());
    // RefreshItems returns false once the panel is cleared.
    EXPECT_FALSE(grid.RefreshItems());
    // Tickets from before Clear stay stale.
    EXPECT_EQ(grid.WriteSwitch(sw->ticket, true).outcome, TGridWriteOutcome::Stale);
    // A reload does not revive the old editor either.
    grid.Load(kPanel);
    EXPECT_EQ(grid.WriteSwitch(sw->ticket, true).outcome, TGridWriteOutcome::Stale);
    EXPECT_TRUE(Writes().empty());
}

// The editor's OK hands the write over; that it could not leave is the sender's report.
TEST_F(LivePanel, AWriteThatCannotConnectIsReportedFailed) {
    LoadLive();
    const auto sw = grid.OpenSwitch(2);
    ASSERT_TRUE(sw.has_value());
    // WriteSwitch only queues, so stopping the server does not change its outcome; the failure
    // comes later from the sender.
    server.Stop();
    const TGridWriteResult r = grid.WriteSwitch(sw->ticket, true);
    EXPECT_EQ(r.outcome, TGridWriteOutcome::Queued);
    // WaitIdle waits for the sender to finish before its reports are read.
    ASSERT_TRUE(writes.WaitIdle());
    const auto reports = writes.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].end, TWriteEnd::Failed);
    EXPECT_EQ(reports[0].targets, "[!PUMP.CMD]");
}

TEST(GridRegistration, IndicesFollowTheFileOnThePanelsClient) {
    TGridModel grid;
    grid.Load("\t\t3\t=1+1\tx\t=2+2\t=[!A]\t[!W]\t=3+3\t=[!M]\t=4+4\n\t\t1\t=1+1");
    const TItemDef& r = *grid.Entries().at(1).row;
    // Field 4 "x" and field 7 "[!W]" are not registered.
    EXPECT_EQ(r.fiExp, (std::array<int32_t, 8>{0, -1, 1, 2, -1, 3, 4, 5}));
    // The same text again is the same expression.
    EXPECT_EQ(grid.Entries().at(2).row->Exp(1), 0);
    // Constant expressions show their results right after Load: "1+1" as the caption and "2+2" as
    // detail1.
    EXPECT_EQ(grid.Items().at(1).caption, "2");
    EXPECT_EQ(grid.Items().at(1).detail1, "4");
    grid.Clear();
    // Unlike the items after Clear, the client and the entries are dropped.
    EXPECT_EQ(grid.Comm(), nullptr);
    EXPECT_TRUE(grid.Entries().empty());
}

}  // namespace
}  // namespace krv
