// Runs the launcher's form tests on an offscreen application with private runtime, config
// and data folders, so the lock, the shared block and the recent list meet no other test's.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <clocale>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    char home[] = "/tmp/krv-launchertest-XXXXXX";
    if (::mkdtemp(home)) {
        const std::string h = home;
        for (const char* sub : {"/run", "/config", "/data", "/cache"})
            std::filesystem::create_directories(h + sub);
        std::filesystem::permissions(h + "/run", std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", (h + "/run").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (h + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (h + "/data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (h + "/cache").c_str(), 1);
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return rc;
}
