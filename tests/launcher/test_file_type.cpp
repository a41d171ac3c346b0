// The launcher file type on the desktop: registered under $XDG_DATA_HOME and removed again.
#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>

#include "FileTypeRegistration.h"

namespace krv {
namespace {

QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(FileType, RegisterWritesMimeAndDesktopEntryAndUnregisterRemovesThem) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    ASSERT_TRUE(data.startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
    const QString mime = data + "/mime/packages/KRVMVFile.xml";
    const QString desktop = data + "/applications/KRVMVFile.desktop";
    RegisterFileType("/opt/krv dir/KRVMV");
    EXPECT_TRUE(ReadText(mime).contains("<glob pattern=\"*.krvmv\"/>"));
    const QString entry = ReadText(desktop);
    EXPECT_TRUE(entry.contains("Exec=\"/opt/krv dir/KRVMV\" %f")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("MimeType=application/x-krvmv;"));
    RegisterFileType("/opt/krv dir/KRVMV");  // again: rewritten, no failure
    EXPECT_TRUE(QFile::exists(desktop));
    UnregisterFileType();
    EXPECT_FALSE(QFile::exists(mime));
    EXPECT_FALSE(QFile::exists(desktop));
    UnregisterFileType();  // nothing left to remove: silent
}

}  // namespace
}  // namespace krv
