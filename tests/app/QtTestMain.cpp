// Runs the form tests on an offscreen application with a private runtime folder, so the
// viewer mutex of this process meets no other test's.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <filesystem>

#include "KRVApplication.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    char runtime[] = "/tmp/krv-apptest-XXXXXX";
    if (::mkdtemp(runtime)) ::setenv("XDG_RUNTIME_DIR", runtime, 1);
    // As the viewer: the web view shares its GL contexts with the window.
    // The spreadsheet library queues its own work on GLib's default main context; Qt must
    // not run it while a worker reads a workbook (the screens run it when none does).
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int qtArgc = 1;
    krv::TKRVApplication app(qtArgc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(runtime, ec);
    return rc;
}
