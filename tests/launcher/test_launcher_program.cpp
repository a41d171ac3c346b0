// The real launcher, offscreen: KRVMV opens a launcher file with two ticked rows, runs it at
// once, the two real KRVViewer log in to a test server with the demo data and report their
// slots; SIGTERM stops the run and every viewer closes on the terminate request, also the
// viewers of a launcher that was killed before.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LauncherFile.h"
#include "PrivateHome.h"
#include "ServerDataLoader.h"
#include "SharedBlock.h"
#include "SlotAccess.h"
#include "TempDir.h"
#include "TestServer.h"

extern char** environ;

namespace krv::test {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kLogin = 0x9000;
constexpr uint32_t kSubscribe = 0x6000;

template <typename F>
bool WaitFor(F cond, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// The processes whose parent is this one: the launcher, and the viewers it started, which
// this process adopts as their subreaper.
std::set<pid_t> Children() {
    std::set<pid_t> pids;
    const std::string self = std::to_string(::getpid());
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(e.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::string state, ppid;
        std::istringstream rest(line.substr(close + 1));
        rest >> state >> ppid;
        if (ppid == self && state != "Z") pids.insert(std::stoi(name));
    }
    return pids;
}

// The inodes of the files named path (or path " (deleted)") that process pid maps.
std::set<ino_t> MappedInodes(pid_t pid, const std::string& path) {
    std::set<ino_t> inodes;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, perms, offset, dev, file;
        ino_t inode = 0;
        fields >> range >> perms >> offset >> dev >> inode >> file;
        if (file == path) inodes.insert(inode);
    }
    return inodes;
}

// How many processes of Children() map the block now at path, and nothing else of that name.
size_t MappingTheBlock(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    size_t n = 0;
    for (pid_t pid : Children()) n += MappedInodes(pid, path) == std::set<ino_t>{st.st_ino};
    return n;
}

void Reap() {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

size_t Count(const TTestServer& server, uint32_t command) {
    size_t n = 0;
    for (const TRecordedRequest& r : server.Requests()) n += r.command == command;
    return n;
}

// Starts KRVMV with these arguments and this environment over the test's own (KRV_PASS
// left out).
pid_t SpawnLauncher(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env) {
    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string kv = *e;
        const std::string key = kv.substr(0, kv.find('='));
        if (!env.contains(key) && key != "KRV_PASS") envText.push_back(kv);
    }
    for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(KRV_LAUNCHER)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, KRV_LAUNCHER, nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return pid;
}

// The wait status of a process that ends within the timeout, else -1.
int WaitEnd(pid_t pid, std::chrono::milliseconds timeout) {
    int status = 0;
    if (!WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeout)) return -1;
    return status;
}

class LauncherProgram : public ::testing::Test {
protected:
    void SetUp() override { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    // A launcher file in home whose rows 1 and 2 start viewers side by side on the demo.
    static std::string TwoViewerFile(const TPrivateHome& home) {
        TLauncherTable table;
        table.server = "127.0.0.1";
        table.project = "DEMO";
        table.user = "operator";
        table.password = "pass";
        table.rows[0] = {"1",   "127.0.0.1", "DEMO",     "",     "0",    "0",
                         "640", "480",       "operator", "pass", "first"};
        table.rows[1] = {"1",   "127.0.0.1", "DEMO",     "",     "660",   "0",
                         "640", "480",       "operator", "pass", "second"};
        return home.Dir().Write("plant.krvmv", JoinFileLines(TableToLines(table)));
    }
    // The launcher's environment in home, with the viewer program on PATH.
    static std::map<std::string, std::string> LauncherEnvironment(const TPrivateHome& home,
                                                                  int port) {
        std::map<std::string, std::string> env = home.Environment(port);
        env["PATH"] =
            std::string(KRV_VIEWER_DIR) + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
        return env;
    }
    // Every viewer of the run has ended and left the server.
    static void ExpectViewersGone(const TTestServer& server) {
        EXPECT_TRUE(WaitFor(
            [] {
                Reap();
                return Children().empty();
            },
            20s))
            << "viewers still running: " << Children().size();
        EXPECT_TRUE(server.WaitForSubscribers(0, 60s));
    }
    void TearDown() override {
        for (pid_t pid : Children()) ::kill(pid, SIGKILL);
        WaitFor(
            [] {
                Reap();
                return Children().empty();
            },
            10s);
    }
};

TEST_F(LauncherProgram, RunsTwoViewersAgainstTheServerAndStopsThemOnSigterm) {
    TTestServer server(LoadServerData(KRV_DEMO_DATA));
    ASSERT_TRUE(server.Start(0));

    const TPrivateHome home;
    const std::filesystem::path runtime = home.Runtime();

    const std::string file = TwoViewerFile(home);
    const pid_t launcher = SpawnLauncher({file}, LauncherEnvironment(home, server.Port()));
    ASSERT_GT(launcher, 0);

    // Both viewers log in with the row's values and show their start-up screen live.
    ASSERT_TRUE(WaitFor([&] { return Count(server, kLogin) >= 2; }, 90s))
        << "logins seen: " << Count(server, kLogin);
    for (const TRecordedRequest& r : server.Requests()) {
        if (r.command != kLogin) continue;
        EXPECT_EQ(r.user, "operator");
        EXPECT_EQ(r.password, "pass");
    }
    ASSERT_TRUE(server.WaitForSubscribers(2, 90s)) << "subscribers: " << server.SubscriberCount();
    EXPECT_EQ(Children().size(), 3u) << "the launcher and two viewers";

    // Their slots carry what they show; the launcher takes them each second.
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    auto block = TSharedBlock::Open();
    ASSERT_NE(block, nullptr) << "the launcher made no shared block";
    ASSERT_TRUE(WaitFor(
        [&] {
            return ReadSlot(block->Map(), 0).project == "DEMO" &&
                   ReadSlot(block->Map(), 1).project == "DEMO";
        },
        10s));
    EXPECT_EQ(ReadSlot(block->Map(), 0).user, "operator");
    EXPECT_EQ(ReadSlot(block->Map(), 1).password, "pass");
    EXPECT_EQ(ReadSlot(block->Map(), 2).project, "") << "no third viewer";
    block.reset();

    // SIGTERM stops the run: the terminate request closes both viewers, the launcher ends.
    ASSERT_EQ(::kill(launcher, SIGTERM), 0);
    const int status = WaitEnd(launcher, 20s);
    ASSERT_NE(status, -1) << "the launcher did not end on SIGTERM";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    ExpectViewersGone(server);
}

// A launcher killed while its viewers run leaves them holding its block; the next launcher
// takes that block for its run, so its stop ends the viewers of both runs.
TEST_F(LauncherProgram, AStopAfterAKilledLauncherEndsTheViewersOfBothRuns) {
    TTestServer server(LoadServerData(KRV_DEMO_DATA));
    ASSERT_TRUE(server.Start(0));
    const TPrivateHome home;
    const std::string file = TwoViewerFile(home);
    const std::map<std::string, std::string> env = LauncherEnvironment(home, server.Port());

    const std::string block = (home.Runtime() / "KRVMULTIVIEWER").string();

    const pid_t killed = SpawnLauncher({file}, env);
    ASSERT_GT(killed, 0);
    ASSERT_TRUE(server.WaitForSubscribers(2, 90s)) << "subscribers: " << server.SubscriberCount();
    ASSERT_TRUE(WaitFor([&] { return MappingTheBlock(block) == 3; }, 30s))
        << "the launcher and both viewers map the block: " << MappingTheBlock(block);
    ASSERT_EQ(::kill(killed, SIGKILL), 0);
    ASSERT_NE(WaitEnd(killed, 20s), -1);
    ASSERT_EQ(Children().size(), 2u) << "the first run's viewers outlive their launcher";

    // The new launcher and its viewers map the block that the old viewers hold, not a new one
    // beside it.
    const pid_t launcher = SpawnLauncher({file}, env);
    ASSERT_GT(launcher, 0);
    ASSERT_TRUE(server.WaitForSubscribers(4, 90s)) << "subscribers: " << server.SubscriberCount();
    ASSERT_EQ(Children().size(), 5u) << "the launcher and the viewers of both runs";
    ASSERT_TRUE(WaitFor([&] { return MappingTheBlock(block) == 5; }, 30s))
        << "processes mapping the block: " << MappingTheBlock(block) << " of 5";

    ASSERT_EQ(::kill(launcher, SIGTERM), 0);
    ASSERT_NE(WaitEnd(launcher, 20s), -1) << "the launcher did not end on SIGTERM";
    ExpectViewersGone(server);
}

TEST_F(LauncherProgram, FileTypeSwitchesInAnyCaseWorkWithoutAWindow) {
    TTempDir home;
    const std::string data = (home.Path() / "data").string();
    // No display to connect to (an install script's session): the switches need none.
    const std::map<std::string, std::string> env = {{"HOME", home.Path().string()},
                                                    {"XDG_DATA_HOME", data},
                                                    {"QT_QPA_PLATFORM", "xcb"},
                                                    {"DISPLAY", ":9876"},
                                                    {"WAYLAND_DISPLAY", "krv-none"}};
    const std::filesystem::path desktop = home.Path() / "data/applications/KRVMVFile.desktop";
    // Only the first argument counts.
    const pid_t reg = SpawnLauncher({"/RegServer", "/UNREGSERVER"}, env);
    ASSERT_GT(reg, 0);
    EXPECT_EQ(WaitEnd(reg, 30s), 0);
    ASSERT_TRUE(std::filesystem::exists(desktop));
    std::ifstream in(desktop);
    const std::string entry((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(entry.find(std::string("Exec=\"") + KRV_LAUNCHER + "\" %f"), std::string::npos)
        << entry;

    const pid_t unreg = SpawnLauncher({"/unregserver"}, env);
    ASSERT_GT(unreg, 0);
    EXPECT_EQ(WaitEnd(unreg, 30s), 0);
    EXPECT_FALSE(std::filesystem::exists(desktop));
}

}  // namespace
}  // namespace krv::test
