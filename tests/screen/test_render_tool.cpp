// krv-screen-render: screens written with the screen-file writer, rendered by the tool.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "PixelProbe.h"
#include "QtTestMain.h"
#include "ScreenWriter.h"

namespace krv {
namespace {

// exitCode stays -1 when the tool did not finish. That value equals none of the exit codes the
// tests expect.
struct TRun {
    int exitCode = -1;
    QString err;
};

// Runs the built tool at the path KRV_SCREEN_RENDER and waits up to 30 seconds. If the tool fails
// to start or does not finish in time, the result is the default TRun with an empty error text.
TRun RunTool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(KRV_SCREEN_RENDER), args);
    if (!p.waitForFinished(30000)) return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

// Blocks on a 200 x 100 page whose look depends on constant expressions.
TScreenPage ConstantScreen() {
    // There are four 40 × 80 blocks at x = 0, 50, 100 and 150 (top 10), all with a red brush, each
    // showing one rule in its own column.
    TScreenPage page;
    page.fPageWidth = 200;
    page.fPageHeight = 100;
    page.fPageBackColor = kWhite;
    // Returns a reference into the page, so each block can be adjusted after it has been placed.
    auto block = [&](float left, const char* name) -> TJDrawObject1& {
        TJDrawObject1& o = AddObject(page, okBlock, name);
        o.SetBox(left, 10, 40, 80);
        o.fLineAttrb[0].fLineStyle = 5;
        o.fBrushAttrb[0].fBkColor = kRed;
        o.fBrushAttrb[0].fBrColor = kRed;
        return o;
    };
    // A brush alternate whose condition holds, one whose condition does not.
    TJDrawObject1& holds = block(0, "holds");
    holds.fBrushAttrb.push_back({.fExpR = "1 < 2", .fBkColor = kBlue});
    TJDrawObject1& fails = block(50, "fails");
    fails.fBrushAttrb.push_back({.fExpR = "1 > 2", .fBkColor = kBlue});
    // A level fill of constants: the bottom quarter.
    TJDrawObject1& level = block(100, "level");
    // A value of 25 in the range 0 to 100 fills a quarter of the 80-pixel height, from y = 70 to y
    // = 90. That is why the probe at y = 85 is red and the one at y = 50 is page white.
    level.fFillAttrb = {.fEnable = 1, .fExpValueR = "25", .fExpMaxR = "100", .fExpMinR = "0"};
    // A tag reads as nil, which holds: the display alternate hides the object.
    TJDrawObject1& hidden = block(150, "hidden");
    // The zeros keep this alternate's other display settings at zero. Its condition holding hides
    // the whole block, so the probe at x = 170 sees page white.
    hidden.fDispAttrb.push_back({"[!TAG]", 0, 0});
    return page;
}

}  // namespace

class TestRenderTool : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test. All tests share fDir, so fixed names such as s.KRVE are overwritten
    // from one test to the next.
    void init() { QVERIFY(fDir.isValid()); }
    void constantsEvaluated();
    void liveTexts_data();
    void liveTexts();
    void renamesAndWidth();
    void failures_data();
    void failures();
    void liveWithoutValues();

private:
    QString Path(const QString& name) const { return fDir.filePath(name); }
    QImage RenderFile(const TScreenPage& page, QStringList extra = {});

    QTemporaryDir fDir;
};

// Removing the old PNG first means a failed run leaves no picture behind. QImage then comes back
// null, instead of loading an image from an earlier test. Extra options go before the two paths.
QImage TestRenderTool::RenderFile(const TScreenPage& page, QStringList extra) {
    SaveScreen(page, Path("s.KRVE").toStdString());
    QFile::remove(Path("s.png"));
    const TRun run = RunTool(extra << Path("s.KRVE") << Path("s.png"));
    if (run.exitCode != 0) qWarning() << run.err;
    return QImage(Path("s.png"));
}

// Blue at x = 20 shows the alternate whose condition holds replacing the red brush. Red at x = 70
// shows the failing one leaving the brush as it was.
void TestRenderTool::constantsEvaluated() {
    const QImage img = RenderFile(ConstantScreen());
    QCOMPARE(img.size(), QSize(200, 100));
    KRV_PROBE(img,
              (TProbes{{20, 50, kBlue},
                       {70, 50, kRed},
                       {120, 85, kRed},
                       {120, 50, kWhite},
                       {170, 50, kWhite}}),
              3);
}

void TestRenderTool::liveTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ink");
    // The expression joins two strings, and the result is drawn as text, so ink appears.
    QTest::newRow("expression") << QStringLiteral("=\"WW\" .. \"WW\"") << true;
    QTest::newRow("tag reads as nil") << QStringLiteral("=[!TAG]") << false;
    QTest::newRow("fixed") << QStringLiteral("WWWW") << true;
}

void TestRenderTool::liveTexts() {
    QFETCH(QString, text);
    QFETCH(bool, ink);
    TScreenPage page;
    page.fPageWidth = 100;
    page.fPageHeight = 50;
    TJDrawObject1& o = AddObject(page, okBlock, "t");
    o.SetBox(0, 0, 100, 50);
    o.fLineAttrb[0].fLineStyle = 5;
    o.fTextAttrb[0].fTextR = text.toStdString();
    o.fTextAttrb[0].fTextColor = kBlack;
    const QImage img = RenderFile(page);
    QVERIFY(!img.isNull());
    // Counting more than ten ink pixels separates drawn text from an empty box.
    QCOMPARE(InkCount(img, img.rect()) > 10, ink);
}

// A width of 400 scales the 200 × 100 page by two, so the probes sit at twice the coordinates used
// in constantsEvaluated. The rename maps SOURCE to a condition that holds, so the first block
// turns blue again.
void TestRenderTool::renamesAndWidth() {
    TScreenPage page = ConstantScreen();
    // fItems[0] is the "holds" block, and index 1 is its brush alternate.
    page.fItems[0]->fBrushAttrb[1].fExpR = "SOURCE";
    const QImage img = RenderFile(page, {"--width", "400", "--rename", "SOURCE=1 < 2"});
    QCOMPARE(img.size(), QSize(400, 200));
    KRV_PROBE(img, (TProbes{{40, 100, kBlue}, {140, 100, kRed}}), 3);
}

// Usage errors end with exit code 2 and load errors with exit code 1. In every row, no picture may
// be written.
void TestRenderTool::failures_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("no arguments") << QStringList{} << QByteArray() << 2 << "usage";
    QTest::newRow("bad width") << QStringList{"--width", "0"} << QByteArray("\x01") << 2 << "usage";
    QTest::newRow("unknown option")
        << QStringList{"--zoom", "2"} << QByteArray("\x01") << 2 << "usage";
    QTest::newRow("version 2") << QStringList{} << QByteArray("\x02\x00\x00", 3) << 1 << "ERROR";
    QTest::newRow("cut short") << QStringList{} << QByteArray("\x01\x00\x01", 3) << 1 << "damaged";
}

void TestRenderTool::failures() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, file);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // An empty byte array means no file and no paths are passed, so "no arguments" really passes
    // none.
    if (!file.isEmpty()) {
        QFile f(Path("bad.KRVE"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        args << Path("bad.KRVE") << Path("bad.png");
    }
    const TRun run = RunTool(args);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(!QFile::exists(Path("bad.png")));
}

// A live render that gets no values has not done its job: it says so, writes no picture and
// fails. The port is bound but not listening, so every connection is refused.
void TestRenderTool::liveWithoutValues() {
    // The zero-initialised address has port 0, so bind takes a free loopback port, and getsockname
    // reads back which port it was. The socket is kept open during the run so that the port stays
    // taken.
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(sock >= 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    QVERIFY(::bind(sock, reinterpret_cast<sockaddr*>(&addr), len) == 0);
    QVERIFY(::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len) == 0);
    TScreenPage page;
    page.fPageWidth = 100;
    page.fPageHeight = 50;
    AddObject(page, okBlock, "t").fTextAttrb[0].fTextR = "=[!TAG]";
    SaveScreen(page, Path("s.KRVE").toStdString());
    QFile::remove(Path("s.png"));
    // The 300 ms wait given here must appear in the tool's error message.
    const TRun run =
        RunTool({"--live", "--server", "127.0.0.1", "--port", QString::number(ntohs(addr.sin_port)),
                 "--customer", "C1", "--project", "P", "--user", "u", "--password", "p",
                 "--wait-ms", "300", Path("s.KRVE"), Path("s.png")});
    ::close(sock);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("no values within 300 ms"), qPrintable(run.err));
    QVERIFY(!QFile::exists(Path("s.png")));
}

}  // namespace krv

KRV_QTEST_MAIN(krv::TestRenderTool)
#include "test_render_tool.moc"
