// krv-guide-pdf: an operator's guide kept as Markdown text, written to a PDF document (A4,
// Qt's own text layout), for the programs' help buttons. Runs at build time, offscreen.
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <cstdio>

namespace {

int Fail(const QString& what) {
    std::fprintf(stderr, "krv-guide-pdf: %s\n", qPrintable(what));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr,
                     "usage: krv-guide-pdf GUIDE.md OUT.pdf\n"
                     "  writes the Markdown text GUIDE.md as an A4 PDF document; its first\n"
                     "  heading becomes the document title\n");
        return 2;
    }
    QFile in(args[1]);
    if (!in.open(QIODevice::ReadOnly)) return Fail("cannot read " + args[1]);
    const QString text = QString::fromUtf8(in.readAll());

    QTextDocument doc;
    // Angle brackets are text ("Projects/<project>"), never markup that swallows what follows.
    doc.setMarkdown(text, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                          QTextDocument::MarkdownNoHTML));
    if (doc.isEmpty()) return Fail(args[1] + " holds no text");
    QFont font = doc.defaultFont();
    font.setPointSizeF(10.5);
    doc.setDefaultFont(font);
    // The first heading names the document in the reader's title bar.
    QString title;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("# "))) {
            title = line.mid(2).trimmed();
            break;
        }
    }

    // The PDF takes the place of an older one only when complete.
    QSaveFile out(args[2]);
    if (!out.open(QIODevice::WriteOnly)) return Fail("cannot write " + args[2]);
    {
        QPdfWriter pdf(&out);
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("krv-guide-pdf"));
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(20, 18, 20, 18), QPageLayout::Millimeter));
        doc.print(&pdf);
    }
    if (!out.commit()) return Fail("cannot write " + args[2]);
    return 0;
}
