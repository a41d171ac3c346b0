// KRVViewer: the viewer program.
#include <unistd.h>

#include <QDir>
#include <QStandardPaths>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "FormKRV.h"
#include "Globals.h"
#include "KRVApplication.h"
#include "SheetWorkKeeper.h"
#include "TaskKeeper.h"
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
    // Qt's event loop keeps off GLib's default context: what the spreadsheet library queues
    // through other GLib users may land there (its own queued work has a context of its
    // own, run by the screens while no worker is inside the library).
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
    int rc = 0;
    {
        krv::TFormKRV form(std::move(start));
        form.show();
        rc = app.exec();
    }
    // The window is closed. A workbook that a worker still reads (the library cannot stop
    // inside a load) or frees is waited for only briefly, a document still being read not
    // at all; then the program leaves at once, without the final clean-up that must not run
    // under a worker. Nothing is lost: the files users keep are written, each in one step,
    // when they change.
    if (!krv::WaitForSheetWork(std::chrono::milliseconds(1500)) || krv::KeptTasksRemain()) {
        std::fflush(nullptr);
        std::_Exit(rc);
    }
    return rc;
}
