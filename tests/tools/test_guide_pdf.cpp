// krv-guide-pdf: Markdown guides written as PDF, and the viewer's guide the build leaves
// beside the program.
#include <gtest/gtest.h>

#include <QFile>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Runs the tool; its exit code, or -1 when it did not finish.
int RunTool(const QStringList& args) {
    // KRV_GUIDE_PDF is the tool's path from the build. Both a 30-second timeout and an abnormal
    // exit give -1.
    QProcess p;
    p.start(QStringLiteral(KRV_GUIDE_PDF), args);
    if (!p.waitForFinished(30000)) return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A newline after each page keeps the last word of one page from joining the first word of the
// next.
QString AllText(QPdfDocument& doc) {
    QString text;
    for (int i = 0; i < doc.pageCount(); ++i) text += doc.getAllText(i).text() + '\n';
    return text;
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A failed ASSERT ends only this helper, but it still marks the test failed.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(GuidePdf, WritesTheMarkdownAsPagesWithItsTitle) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray md =
        "# Plant Guide\n\nPress **Connect**.\n\n| option | meaning |\n|---|---|\n"
        "| -SERVER HOST | server address |\n\n"
        "Projects/<project> holds the project; text after it stays.\n\n";
    // Long enough for a second page.
    for (int i = 0; i < 120; ++i) md += "Paragraph " + QByteArray::number(i) + ".\n\n";
    md += "Last line 接続.\n";
    Write(dir.filePath("g.md"), md);
    const QString pdf = dir.filePath("g.pdf");
    // The arguments are the input Markdown path, then the output PDF path; 0 is success.
    ASSERT_EQ(RunTool({dir.filePath("g.md"), pdf}), 0);

    QPdfDocument doc;
    ASSERT_EQ(doc.load(pdf), QPdfDocument::Error::None);
    EXPECT_GE(doc.pageCount(), 2);
    EXPECT_EQ(doc.metaData(QPdfDocument::MetaDataField::Title).toString(), "Plant Guide");
    const QString text = AllText(doc);
    for (const char* part :
         {"Plant Guide", "Connect", "-SERVER HOST", "server address", "Paragraph 119", "Last line",
          "Projects/<project> holds", "text after it stays"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
    }
    // The ** around Connect must be rendered as emphasis, not copied into the text.
    EXPECT_FALSE(text.contains("**")) << "Markdown marks are layout, not text";
}

TEST(GuidePdf, FailuresLeaveNoDocument) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Write(dir.filePath("empty.md"), "");
    Write(dir.filePath("ok.md"), "# T\n\ntext\n");
    const QString out = dir.filePath("out.pdf");
    struct {
        QStringList args;
        int code;
    } cases[] = {
        {{}, 2},
        {{dir.filePath("ok.md")}, 2},
        {{dir.filePath("missing.md"), out}, 1},
        {{dir.filePath("empty.md"), out}, 1},
        {{dir.filePath("ok.md"), dir.filePath("no/such/folder/out.pdf")}, 1},
    };
    // A usage error (no arguments or one) gives 2; a missing input, an empty input or an
    // unwritable folder gives 1. In every case out.pdf must not exist afterwards.
    for (const auto& c : cases) {
        EXPECT_EQ(RunTool(c.args), c.code) << c.args.join(' ').toStdString();
        EXPECT_FALSE(QFile::exists(out)) << c.args.join(' ').toStdString();
    }
}

// What Help and "?" open: built with the program, readable, about the viewer.
TEST(GuidePdf, ViewerGuideIsBesideTheProgram) {
    // KRV_VIEWER_DIR comes from the build, so this test needs the viewer to have been built first.
    const QString pdf = QStringLiteral(KRV_VIEWER_DIR "/KRVViewer.pdf");
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    QPdfDocument doc;
    ASSERT_EQ(doc.load(pdf), QPdfDocument::Error::None);
    EXPECT_GE(doc.pageCount(), 2);
    const QString text = AllText(doc);
    for (const char* part : {"Operator's Guide", "Logging in", "side menu", "Writing a value",
                             "Going back", "Alarms", "-SERVER", "KRV_PASS"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
    }
}

// What the launcher's Help > User's Guide opens when its current folder has none.
TEST(GuidePdf, LauncherGuideIsBesideTheProgram) {
    const QString pdf = QStringLiteral(KRV_LAUNCHER_DIR "/KRVMultiViewer.pdf");
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    QPdfDocument doc;
    ASSERT_EQ(doc.load(pdf), QPdfDocument::Error::None);
    const QString text = AllText(doc);
    for (const char* part :
         {"KRVMultiViewer", "Launcher files", "Starting", "The tray", "/REGSERVER", "Passwords"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
    }
}

}  // namespace
