/*
 * Registers and unregisters the launcher's file type for the current user on a freedesktop
 * desktop. RegisterFileType writes two text files under the generic data location: a MIME package
 * and then a desktop entry whose Exec line holds the quoted launcher path. It stops at the first
 * write that fails, and it refreshes the caches only after both files are written.
 * UnregisterFileType deletes both files and refreshes the caches whether or not the files existed.
 * Both functions do nothing when no data location can be found.
 */
#include "FileTypeRegistration.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace krv {

namespace {

// This one MIME type is named in the package and in the desktop entry's MimeType key, which is
// what ties the two files together.
const char* const kMimeType = "application/x-krvmv";

// Both public functions return at once when this is empty, so no path is ever built from an empty
// base.
QString DataHome() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString MimePackage() {
    return DataHome() + QStringLiteral("/mime/packages/KRVMVFile.xml");
}

QString DesktopEntry() {
    return DataHome() + QStringLiteral("/applications/KRVMVFile.desktop");
}

// QSaveFile writes to a temporary file and replaces the target only on commit(). A failed mkpath,
// open or write therefore leaves any old file whole and returns false.
bool WriteText(const QString& path, const QString& text) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(text.toUtf8());
    return f.commit();
}

// Desktop-entry quoting of an argument: in double quotes, with \ " ` $ escaped.
QString QuoteExec(const QString& path) {
    QString q;
    for (QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') q += u'\\';
        q += c;
    }
    // Doubling % keeps a % in the path from being read as a field code such as %f.
    q.replace(u'%', QStringLiteral("%%"));  // field codes
    // The desktop file reader unescapes one level of backslashes first.
    q.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return u'"' + q + u'"';
}

// QProcess::execute blocks until each tool exits. A tool that is not on PATH is skipped, and the
// exit codes are ignored.
void RefreshCaches() {
    const QString data = DataHome();
    const QString mime = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (!mime.isEmpty()) QProcess::execute(mime, {data + QStringLiteral("/mime")});
    const QString desktop =
        QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (!desktop.isEmpty()) QProcess::execute(desktop, {data + QStringLiteral("/applications")});
}

}  // namespace

void RegisterFileType(const QString& launcherPath) {
    if (DataHome().isEmpty()) return;
    const QString mime = QStringLiteral(
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<mime-info "
                             "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                             "  <mime-type type=\"%1\">\n"
                             "    <comment>KRV MultiViewer</comment>\n"
                             "    <glob pattern=\"*.krvmv\"/>\n"
                             "  </mime-type>\n"
                             "</mime-info>\n")
                             .arg(QLatin1String(kMimeType));
    if (!WriteText(MimePackage(), mime)) return;
    // %f is not a numbered marker, so arg() leaves it in the Exec line for the desktop to replace
    // with the opened file.
    const QString entry = QStringLiteral(
                              "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=KRV MultiViewer\n"
                              "Exec=%1 %f\n"
                              "MimeType=%2;\n"
                              "NoDisplay=true\n")
                              .arg(QuoteExec(launcherPath), QLatin1String(kMimeType));
    // The caches are refreshed only when both files were written.
    if (!WriteText(DesktopEntry(), entry)) return;
    RefreshCaches();
}

void UnregisterFileType() {
    if (DataHome().isEmpty()) return;
    QFile::remove(MimePackage());
    // Failures to remove either file are ignored.
    QFile::remove(DesktopEntry());
    RefreshCaches();
}

}  // namespace krv
