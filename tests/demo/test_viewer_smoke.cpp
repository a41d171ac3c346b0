// Smoke test of the demo: KRVViewer, offscreen with a private home, logs in to a test server
// with the demo data and shows the start-up screen, then ends on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "LiveFrame.h"
#include "PrivateHome.h"
#include "ServerDataLoader.h"
#include "TempDir.h"
#include "TestServer.h"
#include "ViewerChild.h"

namespace krv::test {
namespace {

using namespace std::chrono_literals;

// Command codes that Seen compares with the command field of each request the test server
// recorded.
constexpr uint32_t kLogin = 0x9000;
constexpr uint32_t kSubscribe = 0x6000;
constexpr uint32_t kRegion = 0x4500;

// Scans every recorded request and returns on the first match; it is false while nothing matching
// has been recorded yet.
bool Seen(const TTestServer& server, uint32_t command) {
    for (const TRecordedRequest& r : server.Requests())
        if (r.command == command) return true;
    return false;
}

// Polls cond every 20 ms. cond is checked at least once even with a zero timeout, and false is
// returned only after a failed check past the deadline.
template <typename F>
bool WaitFor(F cond, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

TEST(DemoViewer, LogsInShowsTheStartupScreenAndEndsOnSigterm) {
    // Start(0) is followed by Port() for the viewer's environment, so the test reads back the port
    // the server listens on rather than fixing one.
    TTestServer server(LoadServerData(KRV_DEMO_DATA));
    ASSERT_TRUE(server.Start(0));

    const TPrivateHome home;
    // The password goes in through KRV_PASS because the command line carries no -PASS; the login
    // check below expects exactly "pass".
    auto env = home.Environment(server.Port());
    env["KRV_PASS"] = "pass";
    TViewerChild viewer(KRV_VIEWER, {"-SERVER", "127.0.0.1", "-PROJ", "DEMO", "-USER", "operator"},
                        env);
    ASSERT_TRUE(viewer.Started());

    // The login: the project download with the demo user, then the region registration.
    ASSERT_TRUE(WaitFor([&] { return Seen(server, kRegion) || viewer.Ended(); }, 60s))
        << "no region registration";
    // The wait above also stops when the viewer exits, so an early exit fails here at once instead
    // of after the full 60 s.
    ASSERT_FALSE(viewer.Ended()) << "the viewer ended during the login";
    // Every recorded login must carry the demo customer, user and password, and at least one login
    // must have been recorded.
    bool loggedIn = false;
    for (const TRecordedRequest& r : server.Requests()) {
        if (r.command != kLogin) continue;
        EXPECT_EQ(r.customer, "C1");
        EXPECT_EQ(r.user, "operator");
        EXPECT_EQ(r.password, "pass");
        loggedIn = true;
    }
    EXPECT_TRUE(loggedIn);

    // The start-up screen is shown live: its tags are subscribed.
    ASSERT_TRUE(WaitFor([&] { return Seen(server, kSubscribe) || viewer.Ended(); }, 60s))
        << "the start-up screen subscribed nothing";
    // Keys are gathered from all recorded subscriptions, so each expected tag only has to appear
    // in one of them.
    std::vector<std::string> keys;
    for (const TRecordedRequest& r : server.Requests()) {
        if (r.command != kSubscribe) continue;
        for (const TSubscribedTag& t : DecodeSubscription(r.body)) keys.push_back(t.key);
    }
    for (const char* key : {"[!TANK_1.LEVEL]", "[!PUMP_1]", "[!VALVE_1]"})
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
    EXPECT_TRUE(server.WaitForSubscribers(1, 60s));

    // Terminate returns a wait status, or -1 if the viewer is still running after 20 s. A clean
    // end is either exit code 0 or death by SIGTERM itself.
    const int status = viewer.Terminate(20s);
    ASSERT_NE(status, -1) << "the viewer did not end on SIGTERM";
    const bool clean = (WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
                       (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_TRUE(clean) << "wait status " << status;
}

// --help answers on standard output without opening a window: no display is needed.
TEST(DemoViewer, HelpPrintsTheOptionsAndExits) {
    const std::string command =
        std::string("env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb '") + KRV_VIEWER +
        "' --help 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int status = ::pclose(p);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    for (const char* part :
         {"usage: KRVViewer", "-SERVER", "-PROJ", "-USER", "-PASS", "-FILE", "-M", "-X", "-W",
          "KRV_PASS", "KRV_PORT", "KRV_DEBUG", "KRVViewer.ini", "Projects/"}) {
        EXPECT_NE(out.find(part), std::string::npos) << part;
    }
}

}  // namespace
}  // namespace krv::test
