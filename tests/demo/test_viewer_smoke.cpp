// Smoke test of the demo: KRVViewer, offscreen with a private home, logs in to a test server
// with the demo data and shows the start-up screen, then ends on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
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

extern char** environ;

namespace krv::test {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kLogin = 0x9000;
constexpr uint32_t kSubscribe = 0x6000;
constexpr uint32_t kRegion = 0x4500;

// The viewer as a child process; killed if a test leaves it running.
class TViewerProcess {
public:
    TViewerProcess(const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env) {
        std::vector<std::string> envText;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string kv = *e;
            if (!env.contains(kv.substr(0, kv.find('=')))) envText.push_back(kv);
        }
        for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
        std::vector<char*> argv{const_cast<char*>(KRV_VIEWER)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : envText) envp.push_back(e.data());
        envp.push_back(nullptr);
        if (::posix_spawn(&pid_, KRV_VIEWER, nullptr, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
    }
    ~TViewerProcess() {
        if (pid_ > 0 && !Ended()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status_, 0);
        }
    }
    TViewerProcess(const TViewerProcess&) = delete;
    TViewerProcess& operator=(const TViewerProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    bool Ended() {
        if (ended_) return true;
        ended_ = ::waitpid(pid_, &status_, WNOHANG) == pid_;
        return ended_;
    }
    // Sends SIGTERM and waits for the end; the wait status, or -1 after the timeout.
    int Terminate(std::chrono::milliseconds timeout) {
        if (!Ended()) ::kill(pid_, SIGTERM);
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!Ended()) {
            if (std::chrono::steady_clock::now() > end) return -1;
            std::this_thread::sleep_for(20ms);
        }
        return status_;
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

bool Seen(const TTestServer& server, uint32_t command) {
    for (const TRecordedRequest& r : server.Requests())
        if (r.command == command) return true;
    return false;
}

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
    TTestServer server(LoadServerData(KRV_DEMO_DATA));
    ASSERT_TRUE(server.Start(0));

    const TPrivateHome home;
    auto env = home.Environment(server.Port());
    env["KRV_PASS"] = "pass";
    TViewerProcess viewer({"-SERVER", "127.0.0.1", "-PROJ", "DEMO", "-USER", "operator"}, env);
    ASSERT_TRUE(viewer.Started());

    // The login: the project download with the demo user, then the region registration.
    ASSERT_TRUE(WaitFor([&] { return Seen(server, kRegion) || viewer.Ended(); }, 60s))
        << "no region registration";
    ASSERT_FALSE(viewer.Ended()) << "the viewer ended during the login";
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
    std::vector<std::string> keys;
    for (const TRecordedRequest& r : server.Requests()) {
        if (r.command != kSubscribe) continue;
        for (const TSubscribedTag& t : DecodeSubscription(r.body)) keys.push_back(t.key);
    }
    for (const char* key : {"[!TANK_1.LEVEL]", "[!PUMP_1]", "[!VALVE_1]"})
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
    EXPECT_TRUE(server.WaitForSubscribers(1, 10s));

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
