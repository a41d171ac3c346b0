// The real viewer, offscreen, closed while it reads a workbook whose calculation takes far
// longer than a close may (the launcher's terminate request closes the window as its close
// button does): the process ends within seconds, cleanly, without waiting for the worker.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "../sheet/XlsxFixture.h"
#include "PrivateHome.h"
#include "ServerDataLoader.h"
#include "SharedBlock.h"
#include "SlotAccess.h"
#include "TempDir.h"
#include "TestServer.h"

namespace krv::test {
namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// A log of running totals: every total reads every row above it (about a second for 5,000
// rows, some 16 times that here).
std::vector<uint8_t> LongLog(int rows) {
    std::string xml;
    for (int r = 1; r <= rows; ++r) {
        const std::string n = std::to_string(r);
        xml += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>1</v></c><c r=\"B" + n + "\"><f>A" + n +
               "*2</f></c><c r=\"C" + n + "\"><f>SUM($B$1:B" + n + ")</f></c></row>";
    }
    return Xlsx(SheetXml(xml));
}

// The viewer with these arguments, in this environment (over the test's own).
pid_t SpawnViewer(const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env) {
    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string kv = *e;
        if (!env.contains(kv.substr(0, kv.find('=')))) envText.push_back(kv);
    }
    for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(KRV_VIEWER)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, KRV_VIEWER, nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

TEST(ViewerClose, DuringALongLoadEndsTheProcessWithinSeconds) {
    TTempDir project;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(KRV_DEMO_DATA) /
                                                             "projects/DEMO"))
        std::filesystem::copy(e.path(), project.Path() / e.path().filename());
    const std::vector<uint8_t> log = LongLog(20000);
    project.Write("LOG.XLSX", std::string(log.begin(), log.end()));
    TServerData data = LoadServerData(KRV_DEMO_DATA);
    data.projects["DEMO"] = {project.Path(), 1700000000};
    TTestServer server(std::move(data));
    ASSERT_TRUE(server.Start(0));

    const TPrivateHome home;
    auto block = TSharedBlock::Create((home.Runtime() / "KRVMULTIVIEWER").string());
    ASSERT_NE(block, nullptr);
    std::map<std::string, std::string> env = home.Environment(server.Port());
    env["KRV_PASS"] = "pass";
    const pid_t viewer = SpawnViewer({"-SERVER", "127.0.0.1", "-PROJ", "DEMO", "-USER", "operator",
                                      "-M", "1", "-FILE", "LOG.XLSX"},
                                     env);
    ASSERT_GT(viewer, 0);
    int status = 0;
    const auto ended = [&] { return ::waitpid(viewer, &status, WNOHANG) == viewer; };

    // The slot names the log once the viewer has handed it to its screen.
    const auto loginBy = TClock::now() + 90s;
    while (ReadSlot(block->Map(), 0).file != "LOG.XLSX" && TClock::now() < loginBy && !ended())
        std::this_thread::sleep_for(50ms);
    ASSERT_EQ(ReadSlot(block->Map(), 0).file, "LOG.XLSX") << "the viewer did not open the log";

    // Closed at its next tick, within a second; the calculation would take many more.
    RequestTerminate(block->Map());
    const auto closeBy = TClock::now() + 12s;
    bool gone = false;
    while (!(gone = ended()) && TClock::now() < closeBy) std::this_thread::sleep_for(50ms);
    if (!gone) {
        ::kill(viewer, SIGKILL);
        ::waitpid(viewer, &status, 0);
    }
    ASSERT_TRUE(gone) << "the viewer still ran 12 s after the close";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

}  // namespace
}  // namespace krv::test
