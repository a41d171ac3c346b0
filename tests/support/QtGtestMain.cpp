// main() of the GoogleTest suites that need a QApplication: offscreen unless a platform is
// set (test discovery runs the binary without the CTest environment), numbers with "."
// whatever the locale.
#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The spreadsheet library queues its own work on GLib's default main context; Qt must
    // not run it while a worker reads a workbook (the screens run it when none does).
    qputenv("QT_NO_GLIB", "1");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
