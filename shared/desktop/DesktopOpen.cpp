#include "DesktopOpen.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace krv {

namespace {

QString NoProgram(const QString& kind) {
    return QStringLiteral("No program that opens %1 was found.").arg(kind);
}

}  // namespace

void OpenWithDesktop(const QString& path, const QString& kind, QObject* owner,
                     std::function<void(const QString& why)> failed) {
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (launcher.isEmpty()) {
        // The platform may still know a way (a desktop portal); it tells only whether
        // it tried.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)) && failed)
            failed(NoProgram(kind));
        return;
    }
    // QDesktopServices would start xdg-open detached and call that a success even when
    // it finds no program: its exit status says more. It may run the program in the
    // foreground, so nothing waits for it.
    auto* process = new QProcess(owner);
    process->setProgram(launcher);
    process->setArguments({path});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, failed, kind](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         if (failed) failed(NoProgram(kind));
                         process->deleteLater();
                     });
    QObject::connect(
        process, &QProcess::finished, process,
        [process, failed, kind](int code, QProcess::ExitStatus status) {
            process->deleteLater();
            if (status != QProcess::NormalExit || !failed) return;
            // xdg-open's own codes: 3, no program (or tool) for the file; 4, it failed.
            if (code == 3) failed(NoProgram(kind));
            if (code == 4)
                failed(QStringLiteral("The program for %1 could not open it.").arg(kind));
        });
    process->start();
}

}  // namespace krv
