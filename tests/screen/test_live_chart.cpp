// The screen control live on a test server: refresh from pushed values, clicks through the
// overlays into writes and jumps, messages, and krv-screen-render's live mode.
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "EventLoopPause.h"
#include "FormExt.h"
#include "Globals.h"
#include "KRVChart.h"
#include "PixelProbe.h"
#include "QtTestMain.h"
#include "ScreenWriter.h"
#include "TestServer.h"
#include "TestWrites.h"

namespace krv {
namespace {

constexpr int kScale = 2;  // the 100 x 100 pages are shown 200 x 200

// A 100 x 100 page with one red block over most of it, without outline.
TScreenPage Page() {
    TScreenPage page;
    page.fPageWidth = 100;
    page.fPageHeight = 100;
    page.fPageBackColor = kWhite;
    TJDrawObject1& o = AddObject(page, okBlock, "o");
    o.SetBox(10, 10, 80, 80);
    o.fLineAttrb[0].fLineStyle = 5;
    o.fBrushAttrb[0].fBkColor = kRed;
    o.fBrushAttrb[0].fBkStyle = 1;
    return page;
}

// The block writes expr (type 0) or an entry (type 1, 2) to [!W] and jumps with a pair.
TScreenPage WriterPage(int32_t type, bool dialog, std::string expr) {
    TScreenPage page = Page();
    page.fItems[0]->fEventAttrb = {.fJumpEnableR = "1",
                                   .fJumpFileR = "F.KRVE",
                                   .fReplaceTag = {{"[!A]", "[!B]"}},
                                   .fWriteEnable = true,
                                   .fWriteType = type,
                                   .fWriteAssignR = "[!W]",
                                   .fWriteExpR = std::move(expr),
                                   .fDlgEnable = dialog};
    return page;
}

constexpr const char* kJump = "F.KRVE;[!A]\t[!B];";

QVariant AsVariant(const test::TValue& v) {
    if (const auto* i = std::get_if<int32_t>(&v)) return *i;
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* s = std::get_if<std::string>(&v)) return QString::fromStdString(*s);
    return {};
}

}  // namespace

class TestLiveChart : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void liveValuesFollowTheServer();
    void staticLoadStopsTheTimer();
    void firstPaintShowsTheFirstFrame();
    void exposeBeforeTheFirstFrameShowsNoObjects();
    void aStuckLinkShowsNoValue_data();
    void aStuckLinkShowsNoValue();
    void clicksAskWriteAndJump_data();
    void clicksAskWriteAndJump();
    void failedWriteIsTheSendersToReport();
    void jumpWithoutNotifyIsAMessage();
    void clearHidesTheOverlay();
    void renderToolLiveMode();
    void renderToolReplay_data();
    void renderToolReplay();

private:
    void Load(const TScreenPage& src);
    // Waits until the write target of the first object has its first value, then paints
    // so that the hit regions exist.
    void WaitForTarget();
    void Release(Qt::MouseButton button = Qt::LeftButton, QPoint at = {50, 50});
    template <typename T>
    T* Find(const char* name) {
        return chart->findChild<T*>(QLatin1String(name));
    }
    // What the server carried out once every write handed over has ended.
    QVariantList Written() {
        if (!writes->WaitIdle()) return {QStringLiteral("writes still on their way")};
        QVariantList out;
        for (const auto& w : server->Writes()) {
            if (w.key == "[!W]") out << AsVariant(w.value);
        }
        return out;
    }

    std::unique_ptr<test::TTestServer> server;
    std::unique_ptr<TTestWrites> writes;
    std::unique_ptr<TKRVChart> chart;
    std::vector<std::string> jumps;
    QList<QPair<TChartMessage, QString>> messages;
};

void TestLiveChart::init() {
    server = std::make_unique<test::TTestServer>();
    server->Data().live = {{"[!W]", int32_t{0}}, {"[!LV]", 25.0}, {"[!T]", std::string("abc")}};
    QVERIFY(server->Start(0));
    writes = std::make_unique<TTestWrites>();
    SetServerPort(server->Port());
    gServer.Set("127.0.0.1");
    gCustomer.Set("C1");
    gProject.Set("PRJ");
    gUser.Set("operator");
    gPassword.Set("pass");
    gAuthList.clear();
    jumps.clear();
    messages.clear();
    chart = std::make_unique<TKRVChart>();
    chart->Comm().fNet.replyTimeoutMs = 3000;
    chart->resize(100 * kScale, 100 * kScale);
    chart->fShowMessage = [this](TChartMessage kind, const QString& text) {
        messages.append({kind, text});
    };
    gJumpNotify = [this](const void* sender, const std::string& command) {
        QCOMPARE(sender, static_cast<const void*>(chart.get()));
        jumps.push_back(command);
    };
    chart->show();
    QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
}

void TestLiveChart::cleanup() {
    chart.reset();
    writes.reset();
    server.reset();
    gJumpNotify = nullptr;
}

void TestLiveChart::Load(const TScreenPage& src) {
    TMemStream sr(WriteScreen(src));
    chart->LoadFromStream(sr, {});
}

void TestLiveChart::WaitForTarget() {
    const int idx = chart->Page().fItems[0]->fEventAttrb.fiWriteAssignExp;
    QVERIFY(idx >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(chart->Comm().TagCell(idx)->fTy != tyNone, 60000);
    chart->grab();
}

void TestLiveChart::Release(Qt::MouseButton button, QPoint at) {
    const QPointF local(at * kScale);
    QMouseEvent e(QEvent::MouseButtonRelease, local, chart->mapToGlobal(local), button,
                  Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chart.get(), &e);
}

void TestLiveChart::liveValuesFollowTheServer() {
    TScreenPage src = Page();
    src.fItems[0]->fFillAttrb = {
        .fEnable = 1, .fExpValueR = "[!LV]", .fExpMaxR = "100", .fExpMinR = "0"};
    TJDrawObject1& text = AddObject(src, okBlock, "t");
    text.SetBox(0, 0, 5, 5);
    text.fTextAttrb[0].fTextR = "=[!T]";
    // The first frame shows at once, not at a tick: none comes within the hour here.
    chart->fRefreshMs = 3600000;
    Load(src);
    QVERIFY(chart->TimerActive());
    QTRY_VERIFY_WITH_TIMEOUT(chart->Page().fItems[1]->fTextAttrb[0].fTextR == "abc", 60000);
    QCOMPARE(chart->Page().fItems[0]->fFillAttrb.fVal[0], 25.0f);
    KRV_PROBE(chart->grab().toImage(), (TProbes{{100, 170, kRed}, {100, 100, kWhite}}), 3);

    // Later values show at the one-second ticks.
    chart->fRefreshMs = 1000;
    Load(src);
    const TFillAttrb& fill = chart->Page().fItems[0]->fFillAttrb;
    QTRY_VERIFY_WITH_TIMEOUT(chart->Page().fItems[1]->fTextAttrb[0].fTextR == "abc", 60000);
    server->SetLive("[!LV]", 75.0);
    QTRY_COMPARE_WITH_TIMEOUT(fill.fVal[0], 75.0f, 60000);
    KRV_PROBE(chart->grab().toImage(), (TProbes{{100, 100, kRed}, {100, 40, kWhite}}), 3);
}

// Records the live text of the second object at every paint of the control.
class TPaintSpy : public QObject {
public:
    explicit TPaintSpy(TKRVChart& chart) : fChart(chart) { chart.installEventFilter(this); }
    std::vector<std::string> fShown;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && fChart.Page().fItems.size() > 1)
            fShown.push_back(fChart.Page().fItems[1]->fTextAttrb[0].fTextR);
        return false;
    }

private:
    TKRVChart& fChart;
};

// A new live screen is painted first with its first frame applied, not with a missing
// value (an error text) that the frame replaces a moment later. The wait for the frame is
// long here, so that only the frame ends it however slowly it comes.
void TestLiveChart::firstPaintShowsTheFirstFrame() {
    TScreenPage src = Page();
    TJDrawObject1& text = AddObject(src, okBlock, "t");
    text.SetBox(0, 0, 50, 20);
    text.fTextAttrb[0].fTextR = "=[!T] .. '!'";
    chart->fFirstFrameWaitMs = 3600000;
    for (int round = 0; round < 3; ++round) {
        TPaintSpy spy(*chart);
        Load(src);
        QTRY_VERIFY_WITH_TIMEOUT(!spy.fShown.empty(), 60000);
        QCOMPARE(spy.fShown.front(), std::string("abc!"));
    }
}

// On a slow link the new screen is exposed (the menu drawer closing over it) before its
// first frame is in: that paint shows none of its objects, so none is seen without its value;
// the frame then paints them with it.
void TestLiveChart::exposeBeforeTheFirstFrameShowsNoObjects() {
    TScreenPage src = Page();
    TJDrawObject1& text = AddObject(src, okBlock, "t");
    text.SetBox(0, 0, 50, 20);
    text.fTextAttrb[0].fTextR = "=[!T] .. '!'";
    server->SetFaults({.pieceSize = 1});  // the first frame comes in pieces over ~100 ms
    Load(src);
    QVERIFY(!chart->Comm().Linked());
    const QImage early = chart->grab().toImage();
    QCOMPARE(early.pixelColor(100, 100), QColor(Qt::white));  // not the red block
    QTRY_VERIFY_WITH_TIMEOUT(chart->Page().fItems[1]->fTextAttrb[0].fTextR == "abc!", 60000);
    QCOMPARE(chart->grab().toImage().pixelColor(100, 100), QColor(Qt::red));
}

void TestLiveChart::aStuckLinkShowsNoValue_data() {
    QTest::addColumn<bool>("endless");
    QTest::newRow("a frame that never ends") << true;
    QTest::newRow("a server that stops sending") << false;
}

// A link on which no frame completes any more: the window runs on, the link is renewed
// after the silence time (short here), and the screen shows the values as missing until
// the server answers again.
void TestLiveChart::aStuckLinkShowsNoValue() {
    QFETCH(bool, endless);
    chart->Comm().fSilenceMs = 300;
    TScreenPage src = Page();
    TJDrawObject1& text = AddObject(src, okBlock, "t");
    text.SetBox(0, 0, 50, 20);
    text.fTextAttrb[0].fTextR = "=[!T] or '---'";
    Load(src);
    const std::string& shown = chart->Page().fItems[1]->fTextAttrb[0].fTextR;
    QTRY_VERIFY_WITH_TIMEOUT(shown == "abc", 60000);

    test::TFaults hung;
    hung.stall = true;  // a renewal gets no answer
    server->SetFaults(hung);
    if (endless)
        server->SetSubscriptionTrickle(test::TTrickle{16 << 20, std::chrono::milliseconds(20)});
    else
        server->SetSubscriptionSilent(true);
    const qint64 pause = test::LongestPause([&] { return shown != "---"; }, 60000);
    QCOMPARE(shown, std::string("---"));
    QVERIFY2(pause < 1000, qPrintable(QString("the window paused %1 ms").arg(pause)));

    server->SetSubscriptionTrickle(std::nullopt);
    server->SetSubscriptionSilent(false);
    server->SetFaults({});
    QTRY_VERIFY_WITH_TIMEOUT(shown == "abc", 60000);
}

void TestLiveChart::staticLoadStopsTheTimer() {
    TScreenPage live = Page();
    live.fItems[0]->fTextAttrb[0].fTextR = "=[!T]";
    Load(live);
    QVERIFY(chart->TimerActive());
    QVERIFY(server->WaitForSubscribers(1, std::chrono::seconds(60)));
    Load(Page());
    QVERIFY(!chart->TimerActive());
    QVERIFY(!chart->Comm().Connected());
    QVERIFY(server->WaitForSubscribers(0, std::chrono::seconds(60)));
}

void TestLiveChart::clicksAskWriteAndJump_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("entryName");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QVariantList>("written");
    // A right-button release clicks as well.
    QTest::addColumn<int>("mouse");

    const QVariantList none;
    const int left = Qt::LeftButton;
    QTest::newRow("confirm OK") << 0 << true << "RectangleExp"
                                << ""
                                << ""
                                << "btnOKExp" << QVariantList{42} << left;
    QTest::newRow("confirm Cancel") << 0 << true << "RectangleExp"
                                    << ""
                                    << ""
                                    << "btnCancelExp" << none << int(Qt::RightButton);
    QTest::newRow("number Enter") << 1 << false << "RectangleNum"
                                  << "edtInputNum"
                                  << "3"
                                  << "btnEnterNum" << QVariantList{3} << left;
    QTest::newRow("number Cancel") << 1 << false << "RectangleNum"
                                   << "edtInputNum"
                                   << "3"
                                   << "btnCancelNum" << none << left;
    QTest::newRow("text Enter") << 2 << false << "RectangleStr"
                                << "edtInputStr"
                                << "on"
                                << "btnEnterStr" << QVariantList{QStringLiteral("on")} << left;
    QTest::newRow("text empty is null") << 2 << false << "RectangleStr"
                                        << "edtInputStr"
                                        << ""
                                        << "btnEnterStr" << QVariantList{QVariant()} << left;
}

void TestLiveChart::clicksAskWriteAndJump() {
    QFETCH(int, type);
    QFETCH(bool, dialog);
    QFETCH(QString, panel);
    QFETCH(QString, entryName);
    QFETCH(QString, entry);
    QFETCH(QString, button);
    QFETCH(QVariantList, written);
    QFETCH(int, mouse);

    TScreenPage src = WriterPage(type, dialog, "42");
    // A corner block that writes at once, without asking.
    TJDrawObject1& direct = AddObject(src, okBlock, "direct");
    direct.SetBox(91, 91, 8, 8);
    direct.fBrushAttrb[0].fBkColor = kBlue;
    direct.fEventAttrb = {.fWriteEnable = true, .fWriteAssignR = "[!W]", .fWriteExpR = "5"};
    Load(src);
    WaitForTarget();
    Release(static_cast<Qt::MouseButton>(mouse));
    QVERIFY(gExtForm != nullptr && gExtForm->ShowEdit());
    auto* shown = Find<QFrame>(qPrintable(panel));
    QVERIFY(shown != nullptr && shown->isVisible());
    // Centred over the visible part of the control.
    QVERIFY((shown->geometry().center() - chart->rect().center()).manhattanLength() <= 2);
    QVERIFY(server->Writes().empty());
    // Ignored while the overlay shows.
    Release(Qt::LeftButton, {95, 95});
    QVERIFY(Written().isEmpty());
    if (!entryName.isEmpty()) Find<QLineEdit>(qPrintable(entryName))->setText(entry);
    Find<QPushButton>(qPrintable(button))->click();

    QVERIFY(!gExtForm->ShowEdit());
    QCOMPARE(Written(), written);
    const std::vector<std::string> jumped =
        written.isEmpty() ? std::vector<std::string>{} : std::vector<std::string>{kJump};
    QCOMPARE(jumps, jumped);
    QVERIFY(messages.isEmpty());
}

// The click hands the write over and jumps at once: the screen may be gone when the write
// ends, so the sender reports it, not the control.
void TestLiveChart::failedWriteIsTheSendersToReport() {
    Load(WriterPage(0, false, "1"));
    WaitForTarget();
    server->Stop();
    Release();
    QCOMPARE(jumps, std::vector<std::string>{kJump});
    QVERIFY(writes->WaitIdle());
    QVERIFY(messages.isEmpty());
    const auto reports = writes->Reports();
    QCOMPARE(reports.size(), size_t{1});
    QCOMPARE(reports[0].end, TWriteEnd::Failed);
    QCOMPARE(reports[0].targets, std::string("[!W]"));
}

void TestLiveChart::jumpWithoutNotifyIsAMessage() {
    gJumpNotify = nullptr;
    TScreenPage src = Page();
    src.fItems[0]->fEventAttrb = {.fJumpEnableR = "", .fJumpFileR = "Next.KRVE"};
    Load(src);
    chart->grab();
    Release({}, {95, 95});  // outside the block
    QVERIFY(messages.isEmpty());
    Release();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].first, TChartMessage::Jump);
    QCOMPARE(messages[0].second, QStringLiteral("Jump to Next.KRVE"));
}

void TestLiveChart::clearHidesTheOverlay() {
    Load(WriterPage(0, true, "42"));
    WaitForTarget();
    Release();
    QVERIFY(gExtForm->ShowEdit());
    chart->Clear();
    QVERIFY(!gExtForm->ShowEdit());
    QVERIFY(chart->Page().fItems.empty());
    // Clear leaves the timer running: it only scans frames now.
    QVERIFY(chart->TimerActive());
    QVERIFY(Written().isEmpty());
    QVERIFY(jumps.empty());
}

void TestLiveChart::renderToolLiveMode() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TScreenPage src = WriterPage(0, true, "7");
    src.fItems[0]->fFillAttrb = {
        .fEnable = 1, .fExpValueR = "[!LV]", .fExpMaxR = "100", .fExpMinR = "0"};
    server->SetLive("[!LV]", 75.0);
    const QString screen = dir.filePath(QStringLiteral("s.KRVE"));
    const QString png = dir.filePath(QStringLiteral("s.png"));
    const QString script = dir.filePath(QStringLiteral("clicks.txt"));
    SaveScreen(src, screen.toStdString());
    {
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("click 95 95\nclick 50 50\nanswer OK\n");
    }
    QProcess p;
    p.start(QStringLiteral(KRV_SCREEN_RENDER),
            {"--live", "--server", "127.0.0.1", "--port", QString::number(server->Port()),
             "--customer", "C1", "--project", "PRJ", "--user", "operator", "--password", "pass",
             "--wait-ms", "5000", "--clicks", script, screen, png});
    QVERIFY(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(p.exitCode() == 0, qPrintable(QString::fromUtf8(p.readAllStandardError())));
    QVERIFY2(out.contains(QLatin1String("ASK CONFIRM")), qPrintable(out));
    QVERIFY2(out.contains(QLatin1String("WRITE SENT")), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("JUMP ") + QLatin1String(kJump)), qPrintable(out));
    QCOMPARE(Written(), QVariantList{7});
    // The live level (three quarters) is in the picture.
    const QImage img(png);
    QCOMPARE(img.size(), QSize(100, 100));
    KRV_PROBE(img, (TProbes{{50, 50, kRed}, {50, 15, kWhite}}), 3);
}

// The replay takes lines as the screen control does: a click while an overlay waits is
// ignored, a refused number keeps the overlay, and the authority list decides.
void TestLiveChart::renderToolReplay_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("auth");
    QTest::addColumn<QString>("authList");  // empty: no --auth
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QVariantList>("written");

    const QString jump = QStringLiteral("JUMP ") + QLatin1String(kJump);
    const QString confirm = QStringLiteral("ASK CONFIRM title=\"Valve\" message=\"Open it?\"");
    QTest::newRow("click during an overlay is ignored")
        << 0 << 0 << ""
        << "click 50 50\nclick 50 50\nanswer OK\n"
        << QStringList{confirm, "IGNORED click 50 50 (an overlay is open)", jump, "WRITE SENT"}
        << QVariantList{42};
    QTest::newRow("number refused stays open, rounded value written")
        << 1 << 0 << ""
        << "click 50 50\nanswer OK 100.01\nclick 50 50\nanswer OK 2.345\n"
        << QStringList{"ASK NUMBER title=\"Set\" min=\"-1.50\" max=\"100.00\" entry=\"\"",
                       "REFUSED 入力した値が範囲外です", "IGNORED click 50 50 (an overlay is open)",
                       jump, "WRITE SENT"}
        << QVariantList{2.35};
    QTest::newRow("text entry") << 2 << 0 << ""
                                << "answer OK x\nclick 50 50\nanswer OK two words\n"
                                << QStringList{"IGNORED answer OK x (no overlay is open)",
                                               "ASK TEXT title=\"Set\" entry=\"\"", jump,
                                               "WRITE SENT"}
                                << QVariantList{QStringLiteral("two words")};
    QTest::newRow("authority in the list") << 0 << 7 << "3,7"
                                           << "click 50 50\nanswer CANCEL\n"
                                           << QStringList{confirm} << QVariantList{};
    QTest::newRow("authority not in the list") << 0 << 5 << "3,7"
                                               << "click 50 50\n"
                                               << QStringList{} << QVariantList{};
    QTest::newRow("no authority list") << 0 << 7 << ""
                                       << "click 50 50\n"
                                       << QStringList{} << QVariantList{};
}

void TestLiveChart::renderToolReplay() {
    QFETCH(int, type);
    QFETCH(int, auth);
    QFETCH(QString, authList);
    QFETCH(QString, script);
    QFETCH(QStringList, lines);
    QFETCH(QVariantList, written);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TScreenPage src = WriterPage(type, true, "42");
    TEventAttrb& e = src.fItems[0]->fEventAttrb;
    e.fAuth = auth;
    e.fDlgTitleR = "Valve";
    e.fDlgMsgR = "Open it?";
    e.fTitleR = "Set";
    e.fMinR = "-1.5";
    e.fMaxR = "100";
    e.fDigits = 2;
    const QString screen = dir.filePath(QStringLiteral("s.KRVE"));
    const QString clicks = dir.filePath(QStringLiteral("clicks.txt"));
    SaveScreen(src, screen.toStdString());
    {
        QFile f(clicks);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(script.toUtf8());
    }
    QStringList args{
        "--live",     "--server",   "127.0.0.1", "--port",   QString::number(server->Port()),
        "--customer", "C1",         "--project", "PRJ",      "--user",
        "operator",   "--password", "pass",      "--clicks", clicks};
    if (!authList.isEmpty()) args << "--auth" << authList;
    args << screen << dir.filePath(QStringLiteral("s.png"));
    QProcess p;
    p.start(QStringLiteral(KRV_SCREEN_RENDER), args);
    QVERIFY(p.waitForFinished(30000));
    QVERIFY2(p.exitCode() == 0, qPrintable(QString::fromUtf8(p.readAllStandardError())));
    const QStringList out =
        QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(out, lines);
    QCOMPARE(Written(), written);
}

}  // namespace krv

KRV_QTEST_MAIN(krv::TestLiveChart)
#include "test_live_chart.moc"
