// The real viewer, offscreen, closed while it reads a workbook whose calculation takes far
// longer than a close may (the launcher's terminate request closes the window as its close
// button does): the process ends within seconds, cleanly, without waiting for the worker.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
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
#include "ViewerChild.h"

namespace krv::test {
namespace {

using namespace std::chrono_literals;

TEST(ViewerClose, DuringALongLoadEndsTheProcessWithinSeconds) {
    // The demo project with a log of 40,000 running totals, whose calculation takes near two
    // minutes (one of 5,000 rows about a second).
    TTempDir project;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(KRV_DEMO_DATA) /
                                                             "projects/DEMO"))
        std::filesystem::copy(e.path(), project.Path() / e.path().filename());
    const std::vector<uint8_t> log = RunningTotalsXlsx(40000);
    project.Write("LOG.XLSX", std::string(log.begin(), log.end()));
    TServerData data = LoadServerData(KRV_DEMO_DATA);
    data.projects["DEMO"] = {project.Path(), 1700000000};
    TTestServer server(std::move(data));
    ASSERT_TRUE(server.Start(0));

    const TPrivateHome home;
    auto block = TSharedBlock::Create((home.Runtime() / "KRVMULTIVIEWER").string());
    ASSERT_NE(block, nullptr);
    auto env = home.Environment(server.Port());
    env["KRV_PASS"] = "pass";
    TViewerChild viewer(KRV_VIEWER,
                        {"-SERVER", "127.0.0.1", "-PROJ", "DEMO", "-USER", "operator", "-M", "1",
                         "-FILE", "LOG.XLSX"},
                        env);
    ASSERT_TRUE(viewer.Started());

    // The slot names the log once the viewer has handed it to its screen.
    const auto loginBy = std::chrono::steady_clock::now() + 90s;
    while (ReadSlot(block->Map(), 0).file != "LOG.XLSX" && !viewer.Ended() &&
           std::chrono::steady_clock::now() < loginBy)
        std::this_thread::sleep_for(50ms);
    ASSERT_EQ(ReadSlot(block->Map(), 0).file, "LOG.XLSX") << "the viewer did not open the log";

    // Closed at its next tick and within about two seconds more; the calculation would take
    // near two minutes.
    RequestTerminate(block->Map());
    const int status = viewer.Wait(30s);
    ASSERT_NE(status, -1) << "the viewer still ran 30 s after the close";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

}  // namespace
}  // namespace krv::test
