/*
 * Keeps a trend definition with its file and decides whether the definition may be written back.
 * Load stores the absolute path, marks a document with a path as a viewer document, turns
 * write-back on only for a user file, and records whether the read finished. AutoSave writes only
 * when all of its conditions hold, and the destructor calls it for unsaved changes.
 */
#include "TrendDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "TrendFile.h"

namespace krv {

TTrendDocument::~TTrendDocument() {
    // The destructor ignores the result, so a change that fails to save is lost without notice.
    if (fbChanged) AutoSave(fSavePath);
}

bool TTrendDocument::IsUserFile(const std::string& path) {
    return QFileInfo(QString::fromStdString(path))
        .fileName()
        .toUpper()
        .contains(QLatin1String("USER"));
}

bool TTrendDocument::Load(const QByteArray& bytes, const std::string& path) {
    // The path is made absolute now, against the current directory, so a later AutoSave does not
    // depend on a directory change.
    fSavePath = path.empty()
                    ? std::string()
                    : QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
    fbViewer = !path.empty();
    fbAutoSave = fbViewer && IsUserFile(path);
    // A partial read still fills fDef, but a false result keeps AutoSave from ever overwriting the
    // file.
    fbLoadedWhole = ReadTrendFile(bytes, fDef, &fLoadError);
    fbChanged = false;
    return fbLoadedWhole;
}

void TTrendDocument::Init() {
    fDef.Reset();
    fLoadError.clear();
    fbChanged = false;
}

bool TTrendDocument::AutoSave(const std::string& path) {
    if (!fbAutoSave || !fbLoadedWhole || path.empty()) return false;
    const QString abs = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    // A file that is gone is not created again.
    if (!QFileInfo(abs).isFile()) return false;
    const QByteArray bytes = WriteTrendFile(fDef);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves the old file whole.
    QSaveFile out(abs);
    if (!out.open(QIODevice::WriteOnly)) return false;
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) return false;
    // The changed mark is cleared only after a successful commit, so the destructor tries again
    // otherwise.
    fbChanged = false;
    return true;
}

}  // namespace krv
