#pragma once

#include <QApplication>
#include <QtTest>
#include <clocale>

// main() of a Qt test: offscreen unless a platform is set (test discovery runs the binary
// without the CTest environment), numbers with "." whatever the locale.
#define KRV_QTEST_MAIN(TestClass)                           \
    int main(int argc, char** argv) {                       \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) \
            qputenv("QT_QPA_PLATFORM", "offscreen");        \
        qputenv("QT_NO_GLIB", "1"); /* as the viewer */     \
        QApplication app(argc, argv);                       \
        std::setlocale(LC_NUMERIC, "C");                    \
        TestClass test;                                     \
        return QTest::qExec(&test, argc, argv);             \
    }
