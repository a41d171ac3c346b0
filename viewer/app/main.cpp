// KRVViewer: the viewer program.
#include <unistd.h>

#include <QDir>
#include <QStandardPaths>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "FormKRV.h"
#include "Globals.h"
#include "KRVApplication.h"
#include "ViewerMutex.h"
#include "WebPane.h"

int main(int argc, char** argv) {
    const std::optional<std::string> envPassword = krv::TakeEnvironmentPassword();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (krv::ParseCommandLine(args).help) {
        std::fputs(krv::HelpText(), stdout);
        return 0;
    }

    krv::ViewerMutex();  // made once, at process start

    // Qt sees only the program name: the viewer's options are its own.
    // The web view of the document tab shares its GL contexts with the window.
    // The spreadsheet library queues its own work on GLib's default main context; Qt must
    // not run it while a worker reads a workbook (the screens run it when none does).
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    krv::PrepareWebEngine(geteuid());
    int qtArgc = 1;
    krv::TKRVApplication app(qtArgc, argv);
    std::setlocale(LC_NUMERIC, "C");

    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty()) docs = QDir::homePath() + QStringLiteral("/Documents");
    krv::SetDocumentsDir(docs.toStdString());

    krv::TViewerStart start;
    start.args = args;
    start.envPassword = envPassword;
    start.programDir = QCoreApplication::applicationDirPath().toStdString();
    krv::TFormKRV form(std::move(start));
    form.show();
    return app.exec();
}
