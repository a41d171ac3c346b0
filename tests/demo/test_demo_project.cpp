// The demo plant as the server serves it: committed files match the generator, every tag
// of its screens has a live value, and its valve and jump buttons work on the engine.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ChartModel.h"
#include "ClickModel.h"
#include "DemoProject.h"
#include "DocumentCommand.h"
#include "Globals.h"
#include "GridModel.h"
#include "KRVComm.h"
#include "LiveFrame.h"
#include "MenuFile.h"
#include "ScreenWriter.h"
#include "ServerDataLoader.h"
#include "TestLogin.h"
#include "TestServer.h"
#include "TestWrites.h"
#include "Wire.h"

namespace krv {
namespace {

using std::chrono::seconds;
namespace fs = std::filesystem;

// KRV_DEMO_DATA comes from the build. The project's screen files sit under projects/DEMO, and the
// folders the menu points at sit under files.
const fs::path kDataDir = KRV_DEMO_DATA;
const fs::path kProjectDir = kDataDir / "projects" / "DEMO";

// A missing file yields an empty vector, so an absent file fails the comparison below instead of
// throwing.
std::vector<uint8_t> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file the generator produces must match the committed copy byte for byte. The failure
// message names the command that rewrites them.
TEST(DemoFiles, CommittedFilesAreTheGeneratorsOutput) {
    for (const demo::TDemoFile& f : demo::DemoProjectFiles()) {
        EXPECT_TRUE(ReadBytes(kProjectDir / f.name) == f.bytes)
            << f.name << " is stale: run krv-demo-project " << kProjectDir.string();
    }
}

TEST(DemoFiles, MenuStartsOnTheOverviewAndListsEveryScreen) {
    std::vector<uint8_t> bytes = ReadBytes(kProjectDir / "SYSTEM.KRVMENU");
    TMenuFile menu;
    // The parsed menu supplies the caption and the startup screen. The other screens are checked
    // in the raw text, where each entry follows a tab.
    ASSERT_TRUE(ParseMenuFile(std::string(bytes.begin(), bytes.end()), menu));
    EXPECT_EQ(menu.caption, "Korvane Demo Plant");
    EXPECT_EQ(menu.model.Startup(), "STARTUP.KRVE");
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("\tDETAIL.KRVE"), std::string::npos);
    EXPECT_NE(text.find("\tPANEL.KRVG"), std::string::npos);
    EXPECT_NE(text.find("\tLIST.KRVALARM"), std::string::npos);
}

// A demo screen loaded live against the demo data, as the viewer would.
class DemoScreen : public ::testing::Test {
protected:
    // Port 0 lets the server pick a free port, and the test login then points at it. The authority
    // list and the jump hook are globals, so TearDown must reset both.
    void SetUp() override {
        ASSERT_TRUE(server.Start(0));
        SetTestLogin(server.Port(), "DEMO");
        comm.fNet.replyTimeoutMs = 3000;
        gAuthList = {1, 2, 3};  // the demo user's authority
        gJumpNotify = [this](const void*, const std::string& cmd) { jumps.push_back(cmd); };
    }
    // The connection is dropped before the server stops. The globals are cleared so the next test
    // starts without this one's authority list or jump hook.
    void TearDown() override {
        comm.SetConnected(false);
        server.Stop();
        gAuthList.clear();
        gJumpNotify = nullptr;
    }
    // The screen goes through WriteScreen and LoadFromStream as a saved file would. The wait for
    // one subscriber means the screen's tags have been requested before the test reads anything.
    void Load(const TScreenPage& src) {
        TMemStream sr(WriteScreen(src));
        ASSERT_TRUE(model.LoadFromStream(sr, {}, {}));
        ASSERT_TRUE(server.WaitForSubscribers(1, seconds(60)));
    }
    TJDrawObject1* Object(const std::string& name) {
        for (auto& o : page.fItems)
            if (o->fName == name) return o.get();
        ADD_FAILURE() << "no object " << name;
        return nullptr;
    }
    // Only the first subscribe request is decoded. Tests that load several screens therefore call
    // ClearRecords before each Load so the request found belongs to the new screen.
    std::vector<std::string> SubscribedKeys() const {
        for (const auto& r : server.Requests()) {
            if (r.command != cmdSubscribe) continue;
            std::vector<std::string> keys;
            for (const auto& t : test::DecodeSubscription(r.body)) keys.push_back(t.key);
            return keys;
        }
        return {};
    }
    // Refreshes until cond holds: the first frame arrives on the receive thread.
    template <typename F>
    bool RefreshUntil(F cond) {
        const auto end = std::chrono::steady_clock::now() + seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            model.DoRefresh();
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Members are built in declaration order: page and comm come before model, which takes both,
    // and model comes before clicks. The server is declared first, so it is destroyed last.
    test::TTestServer server{test::LoadServerData(kDataDir)};
    TTestWrites writes;
    TScreenPage page;
    TKRVComm comm;
    TChartModel model{page, comm};
    TClickModel clicks{model, this};
    std::vector<std::string> jumps;
};

// For each screen, every subscribed key must exist in the live data the server loaded. Waiting for
// zero subscribers keeps the next Load from counting the old screen's subscription.
TEST_F(DemoScreen, EveryTagOfBothScreensHasALiveValue) {
    for (const TScreenPage& src : {demo::OverviewScreen(), demo::DetailScreen()}) {
        server.ClearRecords();
        Load(src);
        const std::vector<std::string> keys = SubscribedKeys();
        EXPECT_GE(keys.size(), 5u);
        for (const std::string& key : keys)
            EXPECT_TRUE(server.Data().live.contains(key)) << key << " has no value in live.tsv";
        comm.SetConnected(false);
        ASSERT_TRUE(server.WaitForSubscribers(0, seconds(60)));
    }
}

TEST_F(DemoScreen, ValveAsksThenWritesItsOtherState) {
    Load(demo::OverviewScreen());
    TJDrawObject1* valve = Object("V1");
    // Brush index 1 is the open state. The value arrives asynchronously, hence the polling.
    ASSERT_TRUE(RefreshUntil([&] { return valve->fBrushActive == 1; }));  // open: green

    // The first click only asks for confirmation, so no write may reach the server yet.
    const TClickAction ask = clicks.Click(valve);
    ASSERT_EQ(ask.overlay, TOverlay::Confirm);
    EXPECT_EQ(ask.message, "Close valve V1?");
    EXPECT_TRUE(server.Writes().empty());
    // Answering 1 to the ticket confirms and only queues the write. WaitIdle then waits until it
    // has been sent.
    const TClickAction done = clicks.Answer(ask.ticket, 1, {});
    EXPECT_EQ(done.write, TWriteOutcome::Queued);
    ASSERT_TRUE(writes.WaitIdle());
    ASSERT_EQ(server.Writes().size(), 1u);
    EXPECT_EQ(server.Writes()[0].key, "[!VALVE_1]");
    EXPECT_EQ(server.Writes()[0].value, test::TValue{std::string("CLOSED")});
    // The server pushes the new value back, and the valve's brush moves to index 2.
    EXPECT_TRUE(RefreshUntil([&] { return valve->fBrushActive == 2; }));  // pushed back: red

    // With authority 2 removed, the same click shows no overlay at all.
    gAuthList = {1, 3};  // without authority 2 the valve does nothing
    EXPECT_EQ(clicks.Click(valve).overlay, TOverlay::None);
}

// The text an object shows now.
std::string Shown(const TJDrawObject1& o) {
    // The text attribute chosen by fTextActive is the one the object currently draws.
    return o.fTextAttrb[static_cast<size_t>(o.fTextActive)].fTextR;
}

TEST_F(DemoScreen, AStoppedPumpShowsNoFlow) {
    Load(demo::DetailScreen());
    // State 7 reads STOPPED, and the flow shows 0.0 even though the flow tag holds 12.5. State 3
    // then lets the real flow through.
    server.SetLive({{"[!PUMP_1]", int32_t{7}}, {"[!PUMP_1.FLOW]", 12.5}});
    ASSERT_TRUE(RefreshUntil([&] { return Shown(*Object("P1_FLOW_PANEL_VALUE")) == "0.0 m3/h"; }));
    EXPECT_EQ(Shown(*Object("P1_STATE")), "STOPPED");
    server.SetLive("[!PUMP_1]", int32_t{3});
    ASSERT_TRUE(RefreshUntil([&] { return Shown(*Object("P1_FLOW_PANEL_VALUE")) == "12.5 m3/h"; }));
    EXPECT_EQ(Shown(*Object("P1_STATE")), "RUNNING");
}

// While no value has come (server down, tag unknown), every text shows its no-value state
// and no expression fails: nothing paints Lua's error text.
TEST(DemoWithoutValues, ShowsDashesAndNoError) {
    // Starting and then stopping the server leaves a port the login points at but nothing answers
    // on.
    test::TTestServer server;
    ASSERT_TRUE(server.Start(0));
    SetTestLogin(server.Port(), "DEMO");
    server.Stop();  // nothing listens there any more
    for (const TScreenPage& src : {demo::OverviewScreen(), demo::DetailScreen()}) {
        TScreenPage page;
        TKRVComm comm;
        TChartModel model(page, comm);
        TMemStream sr(WriteScreen(src));
        ASSERT_TRUE(model.LoadFromStream(sr, {}, {}));
        // One refresh is enough: no value will ever come, so the no-value state must already be
        // drawn.
        model.DoRefresh();
        for (const auto& o : page.fItems) {
            for (const TTextAttrb& t : o->fTextAttrb) {
                // "attempt to" and "[string" are fragments of Lua runtime error messages. Either
                // one in a text means an expression failed and its error was painted.
                EXPECT_EQ(t.fTextR.find("attempt to"), std::string::npos)
                    << o->fName << ": " << t.fTextR;
                EXPECT_EQ(t.fTextR.find("[string"), std::string::npos)
                    << o->fName << ": " << t.fTextR;
            }
            // Value texts for flows, levels and pump states must show three dashes when there is
            // nothing to format.
            if (o->fName.ends_with("_FLOW") || o->fName.ends_with("_FLOW_PANEL_VALUE") ||
                o->fName.ends_with("_LEVEL") ||
                (o->fName.starts_with("P") && o->fName.ends_with("_STATE"))) {
                EXPECT_EQ(Shown(*o), "---") << o->fName;
            }
            if (o->fName == "V1_STATE") {
                EXPECT_EQ(Shown(*o), "Valve ---");
            }
            // No water, and the tank, the pumps and the pipes in their unknown look (grey
            // diagonals, dashes), so that none reads as empty, stopped or dry.
            if (o->fName.ends_with("_WATER")) {
                EXPECT_EQ(o->fFillAttrb.fVal[0], 0.0f) << o->fName;
            }
            const bool pump = o->fName == "P1" || o->fName == "P2";
            if (o->fName.ends_with("_SHELL") || pump) {
                // at throws if the active brush index has no attribute, and gtest reports that as
                // a failure.
                const TBrushAttrb& b = o->fBrushAttrb.at(static_cast<size_t>(o->fBrushActive));
                // For shells and pumps, the unknown look is a non-zero brush index with background
                // style 4. V1, checked below, keeps index 0 as its unknown colour instead.
                EXPECT_GT(o->fBrushActive, 0) << o->fName;
                EXPECT_EQ(b.fBkStyle, 4) << o->fName << " in its unknown look";
            }
            if (pump) {
                EXPECT_EQ(o->fTextActive, 1) << o->fName;
            }
            if (o->fName.starts_with("PIPE_")) {
                // Line style 1 is the dashed line the existing comment asks for.
                EXPECT_EQ(o->fLineAttrb.at(static_cast<size_t>(o->fLineActive)).fLineStyle, 1)
                    << o->fName << " dashed";
            }
            if (o->fName == "V1") {
                EXPECT_EQ(o->fBrushActive, 0) << o->fName << " in its unknown colour";
            }
        }
        comm.SetConnected(false);
    }
}

// The connection is dropped between loads so that Load's wait for one subscriber counts the detail
// screen's own subscription. Each jump command names the target screen followed by a semicolon.
TEST_F(DemoScreen, JumpButtonsLinkTheTwoScreens) {
    Load(demo::OverviewScreen());
    clicks.Click(Object("GO_DETAIL"));
    comm.SetConnected(false);
    Load(demo::DetailScreen());
    clicks.Click(Object("GO_OVERVIEW"));
    EXPECT_EQ(jumps, (std::vector<std::string>{"DETAIL.KRVE;", "STARTUP.KRVE;"}));
}

// The list panel live against the demo data: every row shows a value, the bars are drawn
// and the mixer switch writes.
class DemoPanel : public ::testing::Test {
protected:
    // The setup matches DemoScreen's, minus the jump hook; the grid carries its own network
    // limits.
    void SetUp() override {
        ASSERT_TRUE(server.Start(0));
        SetTestLogin(server.Port(), "DEMO");
        grid.fNet.replyTimeoutMs = 3000;
        gAuthList = {1, 2, 3};
    }
    void TearDown() override {
        grid.Clear();
        server.Stop();
        gAuthList.clear();
    }
    template <typename F>
    bool RefreshUntil(F cond) {
        const auto end = std::chrono::steady_clock::now() + seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            grid.RefreshItems();
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Returns the index of the first non-header row with this caption. On a miss it records a
    // failure and returns -1.
    int Row(const std::string& caption) const {
        const auto& items = grid.Items();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].kind != TGridKind::Header && items[i].caption == caption)
                return static_cast<int>(i);
        ADD_FAILURE() << "no row " << caption;
        return -1;
    }

    test::TTestServer server{test::LoadServerData(kDataDir)};
    TTestWrites writes;
    TGridModel grid;
};

TEST_F(DemoPanel, RowsShowLiveValuesAndTheMixerWrites) {
    grid.Load(demo::PanelFile());
    // Row 1 reading 5.00 is the sign that the first values have arrived.
    ASSERT_TRUE(RefreshUntil([&] { return grid.Items().at(1).detail == "5.00"; }));
    for (const TGridItem& it : grid.Items()) {
        if (it.kind == TGridKind::Header) continue;
        EXPECT_EQ(it.detail.find("---"), std::string::npos) << it.caption;
        // Item3 and Item4 rows carry a picture, which must be built once values are there.
        if (it.kind == TGridKind::Item3 || it.kind == TGridKind::Item4) {
            EXPECT_TRUE(it.picture.has_value()) << it.caption;
        }
    }
    // Icon 1 marks a running pump and icon 0 a stopped one.
    EXPECT_EQ(grid.Items()[static_cast<size_t>(Row("Pump P1"))].icon, 1);  // duty pump runs
    EXPECT_EQ(grid.Items()[static_cast<size_t>(Row("Pump P2"))].icon, 0);

    // Opening the switch reports its current state and a ticket. Writing true with that ticket
    // sends 1.0 to the mixer's command tag.
    const auto sw = grid.OpenSwitch(Row("Mixer M1"));
    ASSERT_TRUE(sw.has_value());
    EXPECT_EQ(sw->state, TSwitchState::Off);
    EXPECT_EQ(grid.WriteSwitch(sw->ticket, true).outcome, TGridWriteOutcome::Queued);
    ASSERT_TRUE(writes.WaitIdle());
    ASSERT_EQ(server.Writes().size(), 1u);
    EXPECT_EQ(server.Writes()[0].key, "[!MIXER_1.CMD]");
    EXPECT_EQ(server.Writes()[0].value, test::TValue(1.0));
    const auto mixer = static_cast<size_t>(Row("Mixer M1"));
    // The pushed-back value shows as ON, with detail2 holding 1. Without a value detail2 is -1, as
    // the next test checks.
    EXPECT_TRUE(RefreshUntil([&] { return grid.Items()[mixer].detail == "ON"; }));
    EXPECT_EQ(grid.Items()[mixer].detail2, "1");
}

// With the server gone every row says "---" and no picture contradicts it: no pump icon,
// the mixer's switch in neither state, the bars greyed.
TEST_F(DemoPanel, WithoutValuesEveryRowShowsNoValue) {
    grid.Load(demo::PanelFile());
    ASSERT_TRUE(RefreshUntil([&] { return grid.Items().at(1).detail == "5.00"; }));
    // After the stop, the rows must fall back to --- on their own; row 1 is polled until it does.
    server.Stop();
    ASSERT_TRUE(RefreshUntil([&] { return grid.Items().at(1).detail == "---"; }));
    for (const TGridItem& it : grid.Items()) {
        if (it.kind == TGridKind::Header) continue;
        if (it.kind == TGridKind::Item3 || it.kind == TGridKind::Item4) {
            ASSERT_TRUE(it.picture.has_value()) << it.caption;
            EXPECT_TRUE(it.picture->noValue) << it.caption;
        }
        // Item4 rows are exempt from the dash check. For them, the picture's noValue flag carries
        // the no-value state.
        if (it.kind != TGridKind::Item4) {
            EXPECT_EQ(it.detail, "---") << it.caption;
        }
        // Icon -1 means no icon, so no pump looks either running or stopped.
        EXPECT_EQ(it.icon, -1) << it.caption;
    }
    EXPECT_EQ(grid.Items()[static_cast<size_t>(Row("Mixer M1"))].detail2, "-1");
}

TEST_F(DemoPanel, AStoppedPumpShowsNoFlow) {
    grid.Load(demo::PanelFile());
    const auto p2 = static_cast<size_t>(Row("Pump P2"));
    // For pump 2 on the panel, state 3 shows zero flow and the stopped icon. State 8 shows the
    // real flow and the running icon.
    server.SetLive({{"[!PUMP_2]", int32_t{3}}, {"[!PUMP_2.FLOW]", 8.5}});
    EXPECT_TRUE(RefreshUntil([&] { return grid.Items()[p2].detail == "0.0"; }));
    EXPECT_EQ(grid.Items()[p2].icon, 0);
    server.SetLive("[!PUMP_2]", int32_t{8});
    EXPECT_TRUE(RefreshUntil([&] { return grid.Items()[p2].detail == "8.5"; }));
    EXPECT_EQ(grid.Items()[p2].icon, 1);
}

// The menu's server folders (manuals, pictures) exist in the demo server's files and hold
// only what the viewer shows for their kind.
TEST(DemoFiles, MenuServerFoldersHoldFilesOfTheirKind) {
    const std::vector<uint8_t> bytes = ReadBytes(kProjectDir / "SYSTEM.KRVMENU");
    const std::string text(bytes.begin(), bytes.end());
    struct Kind {
        std::string prefix;
        std::set<std::string> extensions;
    };
    int folders = 0;
    for (const Kind& k : {Kind{":PDF:", {".pdf"}}, Kind{":JPG:", {".png", ".jpg"}}}) {
        // Each menu entry made of a tab and the prefix names a folder running to the end of its
        // line. Searching again from at + 1 moves on to the next such entry.
        for (size_t at = text.find("\t" + k.prefix); at != std::string::npos;
             at = text.find("\t" + k.prefix, at + 1)) {
            const size_t start = at + 1 + k.prefix.size();
            // If an entry had no newline, find would return npos, and substr would take the rest
            // of the text.
            const fs::path dir =
                kDataDir / "files" / text.substr(start, text.find('\n', at) - start);
            ASSERT_TRUE(fs::is_directory(dir)) << dir;
            int files = 0;
            for (const auto& e : fs::directory_iterator(dir)) {
                // Every file in the folder must carry one of the kind's extensions, and the folder
                // must hold at least one file.
                EXPECT_TRUE(k.extensions.contains(e.path().extension().string())) << e.path();
                ++files;
            }
            EXPECT_GT(files, 0) << dir;
            ++folders;
        }
    }
    // Exactly two such folders must be found across both kinds.
    EXPECT_EQ(folders, 2);
}

TEST_F(DemoScreen, TheWebPageButtonOpensAPageWithoutAServer) {
    Load(demo::OverviewScreen());
    clicks.Click(Object("GO_WEB"));
    ASSERT_EQ(jumps.size(), 1u);
    // The web button sends its jump through the same hook. Parsed, it is a URL command whose whole
    // page is embedded as a data URL.
    const TDocumentCommand cmd = ParseDocumentCommand(jumps[0]);
    EXPECT_EQ(cmd.kind, ckUrl);
    EXPECT_TRUE(cmd.target.starts_with("data:text/html,")) << cmd.target;
    // The whole page is in the address: nothing that would end or escape it early.
    EXPECT_EQ(cmd.target.find_first_of("#%"), std::string::npos);
    EXPECT_NE(cmd.target.find("</html>"), std::string::npos);
}

}  // namespace
}  // namespace krv
