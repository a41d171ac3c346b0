// krv-screen-render: a screen file rendered to a PNG, offscreen. Expressions that need no
// server are evaluated; tags read as nil.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <clocale>
#include <cstdio>
#include <exception>
#include <string>

#include "DocumentCommand.h"
#include "GroupLinks.h"
#include "KRVComm.h"
#include "MemStream.h"
#include "PaintCache.h"
#include "QtPictureDecoder.h"
#include "ScreenPainter.h"
#include "ScreenReader.h"
#include "ScreenRefresh.h"
#include "ScreenRegister.h"

namespace {

constexpr int kMaxWidth = 16384;

int Usage() {
    std::fprintf(stderr,
                 "usage: krv-screen-render [--width N] [--rename SOURCE=DEST]... SCREEN.KRVE "
                 "OUT.png\n"
                 "  --width N   image width in pixels (default: the page width)\n"
                 "  --rename    replace a whole text SOURCE by DEST while reading\n");
    return 2;
}

int Fail(const std::string& what) {
    std::fprintf(stderr, "krv-screen-render: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    int width = 0;
    krv::TRenameMap renames;
    QStringList files;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--width") && i + 1 < args.size()) {
            bool ok = false;
            width = args[++i].toInt(&ok);
            if (!ok || width <= 0 || width > kMaxWidth) return Usage();
        } else if (a == QLatin1String("--rename") && i + 1 < args.size()) {
            const QString pair = args[++i];
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            if (eq <= 0) return Usage();
            renames[pair.left(eq).toStdString()] = pair.mid(eq + 1).toStdString();
        } else if (a.startsWith(QLatin1String("--"))) {
            return Usage();
        } else {
            files << a;
        }
    }
    if (files.size() != 2) return Usage();

    QFile in(files[0]);
    if (!in.open(QIODevice::ReadOnly)) return Fail("cannot read " + files[0].toStdString());
    const QByteArray bytes = in.readAll();
    krv::TMemStream sr(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));

    krv::TScreenPage page;
    try {
        krv::InternalLoadFromStream(sr, page, renames, krv::QtPictureDecoder());
    } catch (const std::exception& e) {
        return Fail(files[0].toStdString() + ": " + e.what());
    }
    // Registered as a load does, then one refresh; the client has no subscription, so
    // every tag reads as nil.
    krv::LinkGroups(page.fItems);
    krv::TKRVComm comm;
    for (const auto& o : page.fItems) krv::RegisterObject(*o, comm);
    krv::TSVVal1 cell;
    for (const auto& o : page.fItems) krv::RefreshObject(*o, comm, cell);

    if (width == 0) width = std::min(page.fPageWidth, kMaxWidth);
    krv::TPaintCache cache;
    const QImage img = krv::RenderPage(page, width, cache);
    if (img.isNull()) return Fail("the page is empty");
    if (!img.save(files[1], "PNG")) return Fail("cannot write " + files[1].toStdString());
    return 0;
}
