// KRVMV: the launcher of up to 16 viewers.
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <clocale>

#include "FileTypeRegistration.h"
#include "FormKRVMV.h"
#include "LauncherVersion.h"
#include "SingleInstance.h"
#include "TermSignal.h"

int main(int argc, char** argv) {
    krv::ExeVersionData();  // read once, at start
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);

    // The switches work while a launcher runs: before the single-instance test.
    const QString first = args.value(0);
    if (first.compare(QLatin1String("/REGSERVER"), Qt::CaseInsensitive) == 0) {
        krv::RegisterFileType(QCoreApplication::applicationFilePath());
        return 0;
    }
    if (first.compare(QLatin1String("/UNREGSERVER"), Qt::CaseInsensitive) == 0) {
        krv::UnregisterFileType();
        return 0;
    }

    const krv::TSingleInstance instance;
    if (!instance.Acquired()) {
        QMessageBox::information(nullptr, QLatin1String(krv::TFormKRVMV::kTitle),
                                 QString::fromUtf8("すでに起動されています。"));
        return 0;
    }

    krv::TFormKRVMV form;
    form.SetArguments(args);
    if (QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier)) form.fIsDes = true;
    krv::TTermSignal term([&form] { form.StopAndQuit(); });
    form.show();
    return app.exec();
}
