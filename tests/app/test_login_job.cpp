// The login's worker against the server double: download, update rule, messages, regions.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "FrameBytes.h"
#include "Globals.h"
#include "LoginJob.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "TestLogin.h"
#include "TestServer.h"
#include "ZipBuilder.h"

namespace krv {
namespace {

using namespace std::chrono_literals;

// The server's project stamp in seconds; the client sets it as the .krvproj file's time and sends
// it back on the next login.
constexpr int64_t kStamp = 1700000000;

class LoginJobTest : public ::testing::Test {
protected:
    // Each test gets a fresh temp tree: the config home is redirected there, and it holds an empty
    // projects folder and a server project with a menu, a region list and a startup screen.
    void SetUp() override {
        std::filesystem::create_directories(dir.Path() / "config");
        // setenv replaces XDG_CONFIG_HOME for the whole process, so settings are written under the
        // temp tree.
        setenv("XDG_CONFIG_HOME", (dir.Path() / "config").c_str(), 1);
        projects = (dir.Path() / "Projects").string();
        std::filesystem::create_directories(projects);
        serverProject = dir.Path() / "server" / "PRJ";
        WriteServerFile("SYSTEM.KRVMENU", "KRVMENU\t北工場\nStart\tSTARTUP.KRVE\n");
        // A non-numeric line sits between 3 and 7; only 3 and 7 are expected to be registered, so
        // such lines are skipped.
        WriteServerFile("SYSTEM.REGION", "3\nnot a number\n7\n");
        WriteServerFile("STARTUP.KRVE", "screen");
        // The user "operator" with password "pass" under customer C1 has the authorities 3, 10 and
        // 7.
        server.Data().users = {{"C1", "operator", "pass", "3,10,7"}};
        server.Data().projects["PRJ"] = {serverProject, kStamp};
        ASSERT_TRUE(server.Start());
        // SetTestLogin is given the port only after Start, once the server is listening.
        SetTestLogin(server.Port());
    }
    void TearDown() override { server.Stop(); }

    void WriteServerFile(const std::string& name, const std::string& content) {
        std::filesystem::create_directories((serverProject / name).parent_path());
        std::ofstream(serverProject / name, std::ios::binary) << content;
    }
    // Runs the login job synchronously with no cancel flag.
    TLoginResult Run(const std::string& id = "PRJ") { return RunLoginJob(projects, id, nullptr); }
    std::vector<test::TRecordedRequest> Requests(uint32_t command) const {
        std::vector<test::TRecordedRequest> out;
        for (auto& r : server.Requests()) {
            if (r.command == command) out.push_back(r);
        }
        return out;
    }
    // Reads the first eight body bytes as a little-endian int64: byte 7 is shifted in first, so
    // byte 0 ends up lowest. For kStamp 1700000000 the body starts 00 F1 53 65 00 00 00 00.
    int64_t SentStamp(const test::TRecordedRequest& r) const {
        int64_t v = 0;
        for (int i = 7; i >= 0; --i) v = (v << 8) | r.body.at(static_cast<size_t>(i));
        return v;
    }

    // server is declared after dir, so it is destroyed first, while the temp tree still exists.
    test::TTempDir dir;
    std::string projects;
    std::filesystem::path serverProject;
    test::TTestServer server;
};

// A first login downloads and unpacks the archive, sets PRJ.krvproj's time to the stamp, reads the
// menu and registers regions 3 and 7 on a connection it keeps.
TEST_F(LoginJobTest, FirstLoginUnpacksReadsTheMenuAndRegistersTheRegions) {
    const TLoginResult r = Run();
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.status, dsContent);
    EXPECT_EQ(r.auth, (std::vector<int32_t>{3, 10, 7}));
    EXPECT_EQ(r.projectDir, projects + "/PRJ");
    EXPECT_EQ(ReadAll(r.projectDir + "/STARTUP.KRVE"), "screen");
    EXPECT_EQ(MTime(projects + "/PRJ.krvproj"), kStamp);
    EXPECT_EQ(r.menu.caption, "北工場");
    EXPECT_EQ(r.menu.model.Startup(), "STARTUP.KRVE");
    EXPECT_EQ(r.regions.ids, (std::vector<int32_t>{3, 7}));
    EXPECT_EQ(r.regions.text, "3,7,");
    ASSERT_NE(r.regiComm, nullptr);
    ASSERT_TRUE(server.WaitForRegionConnections(1, 60s));
    const auto regs = Requests(0x4500);
    ASSERT_EQ(regs.size(), 1u);
    // The registration frame carries the session id, the count 2, and the ids in file order.
    EXPECT_EQ(regs[0].raw, RequestHeader(0x4500).i32(gSessionId).i32(2).i32(3).i32(7).frame());
    // The registration is the viewer's: its notifications raise the flag.
    server.NotifyRegion(7);
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!r.regiComm->fbAlarm && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(r.regiComm->fbAlarm);
}

// A second login with the same stamp reports dsUpToDate and touches nothing, not even a file that
// exists only locally.
TEST_F(LoginJobTest, UpToDateLeavesEveryFileAlone) {
    ASSERT_EQ(Run().error, "");
    dir.Write("Projects/PRJ/LOCAL.ONLY", "kept");
    const auto before = Tree(projects);
    const TLoginResult r = Run();
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.status, dsUpToDate);
    EXPECT_EQ(Tree(projects), before);
    const auto logins = Requests(0x9000);
    ASSERT_EQ(logins.size(), 2u);
    // The first login sends 0 because no PRJ.krvproj existed yet; the second sends the kStamp read
    // back from it.
    EXPECT_EQ(SentStamp(logins[0]), 0);
    EXPECT_EQ(SentStamp(logins[1]), kStamp);
}

// The server says "up to date" but the unpacked folder is gone or lost its menu: the
// stored archive is unpacked again instead of failing every login.
class UpToDateDamage
    : public LoginJobTest,
      public ::testing::WithParamInterface<std::function<void(const std::string&)>> {};

// Each parameter damages the unpacked folder after a good login; the next up-to-date login must
// restore it from PRJ.krvproj without changing the stamp.
TEST_P(UpToDateDamage, UnpacksTheStoredArchiveAgain) {
    ASSERT_EQ(Run().error, "");
    GetParam()(projects);
    const TLoginResult r = Run();
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.status, dsUpToDate);
    EXPECT_EQ(r.menu.caption, "北工場");
    EXPECT_EQ(ReadAll(r.projectDir + "/STARTUP.KRVE"), "screen");
    EXPECT_EQ(MTime(projects + "/PRJ.krvproj"), kStamp) << "the stamp stays";
    EXPECT_EQ(SentStamp(Requests(0x9000).back()), kStamp);
}

INSTANTIATE_TEST_SUITE_P(Damage, UpToDateDamage,
                         ::testing::Values(
                             [](const std::string& projects) {
                                 std::filesystem::remove_all(projects + "/PRJ");
                             },
                             [](const std::string& projects) {
                                 std::filesystem::remove(projects + "/PRJ/SYSTEM.KRVMENU");
                             }));

// A newer stamp replaces the folder: files the server dropped disappear and new subfolders appear,
// but the local TREND.USER1.KRVT keeps its content instead of taking the server's copy.
TEST_F(LoginJobTest, NewerArchiveReplacesTheFolderButNotTheUsersTrends) {
    WriteServerFile("OLD.KRVE", "old");
    ASSERT_EQ(Run().error, "");
    dir.Write("Projects/PRJ/TREND.USER1.KRVT", "mine");
    std::filesystem::remove(serverProject / "OLD.KRVE");
    WriteServerFile("TREND.USER1.KRVT", "server's");
    WriteServerFile("sub/NEW.KRVE", "new");
    // Raising the stamp by 60 makes the stored stamp older than the server's, so new content is
    // sent.
    server.Data().projects["PRJ"].stamp = kStamp + 60;
    const TLoginResult r = Run();
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.status, dsContent);
    EXPECT_FALSE(std::filesystem::exists(r.projectDir + "/OLD.KRVE"));
    EXPECT_EQ(ReadAll(r.projectDir + "/TREND.USER1.KRVT"), "mine");
    EXPECT_EQ(ReadAll(r.projectDir + "/sub/NEW.KRVE"), "new");
    EXPECT_EQ(MTime(projects + "/PRJ.krvproj"), kStamp + 60);
}

// password is set in gPassword, serverDown stops the server before the run, and error is the exact
// message expected.
struct TFailCase {
    std::string label;
    std::string password;
    std::string project;
    bool serverDown;
    std::string error;  // "*" for gLastError's text
};

class LoginFailure : public LoginJobTest, public ::testing::WithParamInterface<TFailCase> {};

TEST_P(LoginFailure, ShowsTheMessageAndKeepsNoRegistration) {
    const TFailCase& c = GetParam();
    gPassword.Set(c.password);
    if (c.serverDown) server.Stop();
    const TLoginResult r = Run(c.project);
    // With no server, the message comes from gLastError, so it is compared with that instead of
    // fixed text.
    if (c.error == "*") {
        EXPECT_EQ(r.status, dsNoReply);
        EXPECT_FALSE(r.error.empty());
        EXPECT_EQ(r.error, gLastError.Get());
    } else {
        EXPECT_EQ(r.error, c.error);
    }
    EXPECT_EQ(r.regiComm, nullptr);
    // No failure leaves a project folder behind.
    EXPECT_FALSE(std::filesystem::exists(projects + "/" + c.project));
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, LoginFailure,
    ::testing::Values(TFailCase{"Refused", "wrong", "PRJ", false,
                                "ProjectID/UserID/Passwrd Incorrect errcode =1001"},
                      TFailCase{"UnknownProject", "pass", "NOPE", false,
                                "ProjectID/UserID/Passwrd Incorrect errcode =1002"},
                      TFailCase{"NoServer", "pass", "PRJ", true, "*"}),
    [](const auto& info) { return info.param.label; });

// Ids with path separators, a parent reference or a drive prefix are rejected before any request
// or file write, with the id placed between >> and << in the message.
TEST_F(LoginJobTest, UnsafeProjectIdsNeverReachTheServer) {
    for (const std::string id : {"../PRJ", "a/b", "..", "sub\\PRJ", "C:PRJ"}) {
        const auto before = Tree(dir.Path());
        const TLoginResult r = Run(id);
        EXPECT_EQ(r.error, "ProjectID Incorrect >>" + id + "<<");
        EXPECT_EQ(Tree(dir.Path()), before) << id;
    }
    EXPECT_EQ(server.RequestCount(), 0u);
}

// Without SYSTEM.REGION, the registration sends count 1 and id 999999, then the connection is
// dropped: no regiComm and no live region connection.
TEST_F(LoginJobTest, NoRegionsRegisters999999AndDropsTheConnection) {
    std::filesystem::remove(serverProject / "SYSTEM.REGION");
    const TLoginResult r = Run();
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.regiComm, nullptr);
    EXPECT_EQ(r.regions.text, "");
    const auto regs = Requests(0x4500);
    ASSERT_EQ(regs.size(), 1u);
    EXPECT_EQ(regs[0].raw, RequestHeader(0x4500).i32(gSessionId).i32(1).i32(999999).frame());
    EXPECT_TRUE(server.WaitForRegionConnections(0, 60s));
}

// The other viewers of the user wait while the login runs: a server that sends the region
// registration's reply a byte at a time holds the login no longer than the reply time-out,
// and the login completes, its region thread registering again.
TEST_F(LoginJobTest, ATrickledRegistrationReplyEndsByTheReplyTimeOut) {
    // 4 KiB at a byte per 20 ms: over a minute, while the reply time-out is 300 ms.
    server.SetReply(0x4500, Reply().i32(0).raw(std::string(4000, 'z')).frame());
    // The 0x4500 reply is sent one byte every 20 ms.
    server.SetPacing(test::TrickleReplies({0x4500}, 1, 20ms));
    TNetLimits net;
    net.replyTimeoutMs = 300;
    std::atomic<bool> cancel{false};  // a hang found must not hang the test too
    // Runs in another thread so the test can bound the wait; the last arguments give an empty
    // value and the 300 ms limits.
    auto job = std::async(std::launch::async,
                          [&] { return RunLoginJob(projects, "PRJ", &cancel, {}, net); });
    // Far beyond 300 ms, and half of what the default reply time-out would take.
    const bool ends = job.wait_for(30s) == std::future_status::ready;
    // A still-running job gets the cancel flag, because the std::async future's destructor would
    // otherwise block until the job ends.
    cancel = !ends;
    ASSERT_TRUE(ends) << "the login waited for the whole trickle";
    const TLoginResult r = job.get();
    EXPECT_EQ(r.error, "");
    ASSERT_NE(r.regiComm, nullptr);
    const auto end = std::chrono::steady_clock::now() + 60s;
    // After the timed-out reply, the region thread registers again, so a second 0x4500 request
    // must appear.
    while (Requests(0x4500).size() < 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    EXPECT_GE(Requests(0x4500).size(), 2u);
}

// A lower-case menu file name is accepted; after it is removed and the stamp is raised to force a
// fresh unpack, the login fails naming the upper-case path and registers no regions.
TEST_F(LoginJobTest, MenuFileIsFoundInAnyCaseAndItsAbsenceFailsTheLogin) {
    std::filesystem::rename(serverProject / "SYSTEM.KRVMENU", serverProject / "system.krvmenu");
    EXPECT_EQ(Run().menu.caption, "北工場");
    std::filesystem::remove(serverProject / "system.krvmenu");
    server.Data().projects["PRJ"].stamp = kStamp + 1;
    // Clearing the records limits the later empty check to the second login.
    server.ClearRecords();
    const TLoginResult r = Run();
    EXPECT_TRUE(r.error.starts_with("Cannot open file \"" + projects + "/PRJ/SYSTEM.KRVMENU\""))
        << r.error;
    EXPECT_EQ(r.regiComm, nullptr);
    EXPECT_TRUE(Requests(0x4500).empty());
}

TEST_F(LoginJobTest, MenuLineWithoutATabFailsTheLoginNamingTheLine) {
    WriteServerFile("SYSTEM.KRVMENU", "KRVMENU\tPlant\nStart\tSTARTUP.KRVE\nPumps/P1 P1.KRVE\n");
    const TLoginResult r = Run();
    EXPECT_EQ(r.error, "Menu file \"" + projects +
                           "/PRJ/SYSTEM.KRVMENU\", line 3 has no tab: Pumps/P1 P1.KRVE");
    EXPECT_EQ(r.regiComm, nullptr);
    EXPECT_TRUE(Requests(0x4500).empty());
}

// An archive entry named ../../evil.txt is rejected and nothing changes on disk; because no stamp
// was stored, the next login sends 0 and downloads again.
TEST_F(LoginJobTest, HostileArchiveFailsWritesNothingOutsideAndIsRetried) {
    const auto zip = BuildZip({{"SYSTEM.KRVMENU", "H\tX\n"}, {"../../evil.txt", "x"}});
    server.SetHandler(0x9000, [&](const test::TRecordedRequest&) {
        return Reply("KR01")
            .i32(2)
            .i32(0)
            .i64(kStamp)
            .i32(0)
            .raw(std::string(zip.begin(), zip.end()))
            .frame();
    });
    const auto before = Tree(dir.Path());
    const TLoginResult bad = Run();
    EXPECT_TRUE(bad.error.starts_with("Project update failed: unsafe entry name")) << bad.error;
    EXPECT_EQ(Tree(dir.Path()), before);

    // Dropping the custom handler makes the server send its normal archive.
    server.ClearScripts();
    const TLoginResult good = Run();
    ASSERT_EQ(good.error, "");
    EXPECT_EQ(good.status, dsContent) << "the failed update is downloaded again";
    EXPECT_EQ(SentStamp(Requests(0x9000).back()), 0);
}

// The archive's time holds the server's stamp as it came, so the next login sends it back
// unchanged in any zone, even for a wall-clock time that a change to summer time skips.
class StampZone : public LoginJobTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Saves TZ, sets the parameter's zone and calls tzset before the base SetUp, so every file
    // time in the test uses that zone.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        savedTz = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", GetParam(), 1);
        tzset();
        LoginJobTest::SetUp();
    }
    // The base teardown runs first, and then the saved TZ, or its absence, is restored and tzset
    // reapplied.
    void TearDown() override {
        LoginJobTest::TearDown();
        if (savedTz) {
            setenv("TZ", savedTz->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    std::optional<std::string> savedTz;
};

TEST_P(StampZone, StampComesBackExactly) {
    // Each stamp is stored, read back unchanged as the file time, and sent again on an up-to-date
    // login.
    for (const int64_t stamp : {int64_t{1616898600} /* 2021-03-28 02:30 */, int64_t{1635643800}}) {
        server.Data().projects["PRJ"].stamp = stamp;
        // Clearing the records keeps each round's requests to its own logins.
        server.ClearRecords();
        ASSERT_EQ(Run().error, "");
        EXPECT_EQ(MTime(projects + "/PRJ.krvproj"), stamp);
        const TLoginResult again = Run();
        EXPECT_EQ(again.status, dsUpToDate) << GetParam() << " " << stamp;
        EXPECT_EQ(SentStamp(Requests(0x9000).back()), stamp);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Zones, StampZone, ::testing::Values("Asia/Tokyo", "Europe/Berlin"), [](const auto& info) {
        // Names each instance by the part before the slash, so "Asia/Tokyo" gives "Asia".
        return std::string(info.param).substr(0, std::string(info.param).find('/'));
    });

// TrimLogin strips blanks and control characters at both ends but keeps inner spaces and non-ASCII
// text; input made only of controls becomes empty.
TEST(TrimLogin, RemovesControlsAndBlanksAtBothEnds) {
    EXPECT_EQ(TrimLogin(" \t PRJ 1\r\n"), "PRJ 1");
    EXPECT_EQ(TrimLogin("\x01\x1F"), "");
    EXPECT_EQ(TrimLogin("工場"), "工場");
}

}  // namespace
}  // namespace krv
