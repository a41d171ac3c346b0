/*
 * Finds the viewer program and starts one detached viewer per call, with the launcher's
 * environment apart from the password variable.
 */
#include "ViewerProcess.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace krv {

QString FindViewerProgram(const QString& launcherDir) {
    const QFileInfo beside(launcherDir + QStringLiteral("/KRVViewer"));
    // Only an executable regular file counts beside the launcher; otherwise PATH is searched,
    // giving an empty string when nothing matches.
    if (beside.isFile() && beside.isExecutable()) return beside.absoluteFilePath();
    return QStandardPaths::findExecutable(QStringLiteral("KRVViewer"));
}

bool StartViewer(const QString& program, const TViewerLaunch& launch, QString& error) {
    if (program.isEmpty()) {
        error = QStringLiteral("KRVViewer was found neither beside the launcher nor on PATH");
        return false;
    }
    QStringList args;
    for (const std::string& a : launch.args) args << QString::fromStdString(a);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed first, so a viewer gets KRV_PASS only when the launch holds a password.
    env.remove(QStringLiteral("KRV_PASS"));
    if (launch.hasPassword)
        env.insert(QStringLiteral("KRV_PASS"), QString::fromStdString(launch.password));
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    process.setProcessEnvironment(env);
    // The viewer reads from the null device, not from the launcher's input.
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        error = process.errorString();
        return false;
    }
    return true;
}

}  // namespace krv
