// KRVMV: the launcher of up to 16 viewers.
#include <QApplication>
#include <QCoreApplication>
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
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);

    // The switches work while a launcher runs (before the single-instance test) and without
    // a display (no window is made).
    const QString first = args.value(0);
    const bool reg = first.compare(QLatin1String("/REGSERVER"), Qt::CaseInsensitive) == 0;
    const bool unreg = first.compare(QLatin1String("/UNREGSERVER"), Qt::CaseInsensitive) == 0;
    if (reg || unreg) {
        const QCoreApplication core(qtArgc, argv);
        if (reg)
            krv::RegisterFileType(QCoreApplication::applicationFilePath());
        else
            krv::UnregisterFileType();
        return 0;
    }

    QApplication app(qtArgc, argv);
    std::setlocale(LC_NUMERIC, "C");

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
