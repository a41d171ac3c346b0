// Where the launcher finds the viewer program: beside itself first, then on PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QString>
#include <string>

#include "TempDir.h"
#include "ViewerProcess.h"

namespace krv {
namespace {

QString Q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// PATH is set to just pathDir, so no viewer installed on the system can be found; with none
// anywhere the result is empty.
TEST(ViewerProgram, BesideTheLauncherFirstThenOnPath) {
    test::TTempDir launcherDir, pathDir;
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(pathDir.Path().string()));

    EXPECT_TRUE(FindViewerProgram(Q(launcherDir.Path())).isEmpty()) << "nowhere";

    const auto onPath = pathDir.Write("KRVViewer", "#!/bin/sh\n");
    ::chmod(onPath.c_str(), 0700);
    EXPECT_EQ(FindViewerProgram(Q(launcherDir.Path())), Q(onPath));

    // A file beside the launcher that is not executable is skipped in favour of the one on PATH.
    const auto beside = launcherDir.Write("KRVViewer", "#!/bin/sh\n");
    EXPECT_EQ(FindViewerProgram(Q(launcherDir.Path())), Q(onPath)) << "not executable";
    ::chmod(beside.c_str(), 0700);
    // Once the file beside the launcher is executable, it wins over PATH.
    EXPECT_EQ(FindViewerProgram(Q(launcherDir.Path())), Q(beside));

    qputenv("PATH", oldPath);
}

// An empty program path and a nonexistent one both make StartViewer fail with a non-empty reason.
TEST(ViewerProgram, NoProgramIsAFailureWithItsReason) {
    QString error;
    EXPECT_FALSE(StartViewer({}, TViewerLaunch{{"-M", "1"}, "", false}, error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(
        StartViewer("/nonexistent/KRVViewer", TViewerLaunch{{"-M", "1"}, "", false}, error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace krv
