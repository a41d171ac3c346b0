// The zoom and pan host and the screen control on screen (offscreen): fit, wheel, double
// click, pinch, resize, loading and painting.
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest>
#include <cmath>

#include "KRVChart.h"
#include "KRVPanel.h"
#include "PixelProbe.h"
#include "QtTestMain.h"
#include "ScreenWriter.h"

namespace krv {
namespace {

// A 640 x 480 page with a red block at (100, 100, 200, 100).
QByteArray ScreenFile(int w = 640, int h = 480) {
    TScreenPage page;
    page.fPageWidth = w;
    page.fPageHeight = h;
    page.fPageBackColor = kWhite;
    TJDrawObject1& o = AddObject(page, okBlock, "red");
    o.SetBox(100, 100, 200, 100);
    o.fBrushAttrb[0].fBkColor = kRed;
    o.fTextAttrb[0].fTextR = "[!A]";
    const std::vector<uint8_t> bytes = WriteScreen(page);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// Lets the event loop run: Qt brings scroll bars through it, and a layout undone there is
// what the operator would see.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

}  // namespace

class TestZoomHost : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fitCentres();
    void wheelZoomsWithinBounds();
    void wheelKeepsPointUnderMouse_data();
    void wheelKeepsPointUnderMouse();
    void doubleClickToggles();
    void narrowPageDoubleClickZoomsAgain();
    void pinchFollowsFingers();
    void touchpadZoom();
    void resizeRefits();
    void clearKeepsLayout();
    void loadAppliesRenamesAndFails();
    void paintsTheChart();
    void hitRegionsStayInPageUnits();
    void emptyPageDoesNotFail();

private:
    // A panel of w x h showing the screen file.
    void Show(int w, int h, const QByteArray& file = ScreenFile());
    QRect ChartRect() const { return fPanel->Chart()->geometry(); }
    QWidget* View() const { return fPanel->viewport(); }
    // A wheel turn and a double click as the window system delivers them: to the window,
    // at a point of the view, then through the event loop.
    void WheelAt(QPoint inView, int delta);
    void DoubleClickAt(QPoint inView);
    // The page point under a point of the view.
    QPointF PageAt(QPoint inView) const;
    // The chart's rectangle in the view's coordinates (what shows of the page and where).
    QRect ChartInView() const;
    bool BarsShown(bool horizontal, bool vertical) const;

    std::unique_ptr<TKRVPanel> fPanel;
};

void TestZoomHost::init() {
    fPanel = std::make_unique<TKRVPanel>();
}

void TestZoomHost::cleanup() {
    fPanel.reset();
}

void TestZoomHost::Show(int w, int h, const QByteArray& file) {
    fPanel->resize(w, h);
    fPanel->show();
    QVERIFY(QTest::qWaitForWindowExposed(fPanel.get()));
    fPanel->LoadFromStream(file, {});
    Settle();
}

void TestZoomHost::WheelAt(QPoint inView, int delta) {
    QWindow* window = fPanel->windowHandle();
    const QPoint inWindow = View()->mapTo(fPanel.get(), inView);
    QWheelEvent e(inWindow, View()->mapToGlobal(QPointF(inView)), QPoint(), QPoint(0, delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &e);
    Settle();
}

void TestZoomHost::DoubleClickAt(QPoint inView) {
    QTest::mouseDClick(fPanel->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                       View()->mapTo(fPanel.get(), inView));
    Settle();
}

QPointF TestZoomHost::PageAt(QPoint inView) const {
    TKRVChart* chart = fPanel->Chart();
    return chart->ToPage(chart->mapFrom(View(), inView));
}

QRect TestZoomHost::ChartInView() const {
    TKRVChart* chart = fPanel->Chart();
    return QRect(chart->mapTo(View(), QPoint(0, 0)), chart->size());
}

bool TestZoomHost::BarsShown(bool horizontal, bool vertical) const {
    return fPanel->horizontalScrollBar()->isVisible() == horizontal &&
           fPanel->verticalScrollBar()->isVisible() == vertical;
}

void TestZoomHost::fitCentres() {
    Show(1280, 480);
    QCOMPARE(ChartRect(), QRect(320, 0, 640, 480));
    QCOMPARE(fPanel->Panel()->size(), QSize(1280, 480));
    QCOMPARE(fPanel->Chart()->fWidth0, 640.0f);
    QCOMPARE(fPanel->Chart()->fHeight0, 480.0f);
    QVERIFY(BarsShown(false, false));
}

void TestZoomHost::wheelZoomsWithinBounds() {
    Show(640, 480);
    TKRVChart* chart = fPanel->Chart();
    WheelAt(QPoint(320, 240), 120);
    QCOMPARE(chart->size(), QSize(760, 570));
    QVERIFY(BarsShown(true, true));
    for (int i = 0; i < 10; ++i) WheelAt(QPoint(10, 10), 120);
    QCOMPARE(chart->size(), QSize(1280, 960));
    for (int i = 0; i < 10; ++i) WheelAt(QPoint(10, 10), -120);
    QCOMPARE(chart->size(), QSize(640, 480));
    QCOMPARE(ChartRect().topLeft(), QPoint(0, 0));
    QVERIFY(BarsShown(false, false));
    QCOMPARE(View()->size(), QSize(640, 480));
}

// On each axis on which the zoomed page is larger than what shows of it, the page point
// under the mouse stays there; on the others the page is centred in what shows.
void TestZoomHost::wheelKeepsPointUnderMouse_data() {
    QTest::addColumn<QSize>("host");
    QTest::addColumn<QSize>("page");
    QTest::addColumn<QPoint>("mouse");  // in the view
    QTest::addColumn<int>("notches");
    QTest::newRow("larger on both axes")
        << QSize(640, 480) << QSize(640, 480) << QPoint(400, 300) << 3;
    QTest::newRow("near an edge") << QSize(640, 480) << QSize(640, 480) << QPoint(600, 20) << 2;
    QTest::newRow("from side margins")
        << QSize(700, 480) << QSize(640, 480) << QPoint(500, 200) << 1;
    QTest::newRow("wide view: higher only")
        << QSize(1280, 480) << QSize(640, 480) << QPoint(700, 300) << 1;
    QTest::newRow("tall view: wider only")
        << QSize(480, 900) << QSize(640, 480) << QPoint(100, 450) << 1;
}

void TestZoomHost::wheelKeepsPointUnderMouse() {
    QFETCH(QSize, host);
    QFETCH(QSize, page);
    QFETCH(QPoint, mouse);
    QFETCH(int, notches);
    Show(host.width(), host.height(), ScreenFile(page.width(), page.height()));
    const QPointF before = PageAt(mouse);
    const double fitWidth = fPanel->Chart()->width();
    for (int i = 0; i < notches; ++i) WheelAt(mouse, 120);
    QCOMPARE(fPanel->Chart()->width(), qRound(fitWidth + 120 * notches));
    const QPointF after = PageAt(mouse);
    const QRect chart = ChartInView();
    const QSize shown = View()->size();
    const bool wider = chart.width() > shown.width();
    const bool higher = chart.height() > shown.height();
    QVERIFY(BarsShown(wider, higher));
    QVERIFY(wider || higher);
    // Page units are view units at the fit: rounding moves the point by about one.
    const double tolX = 1.5 * page.width() / fitWidth;
    if (wider) {
        QVERIFY2(std::abs(after.x() - before.x()) < tolX,
                 qPrintable(QStringLiteral("x %1 became %2").arg(before.x()).arg(after.x())));
    } else {
        QVERIFY(std::abs(chart.left() - (shown.width() - chart.right() - 1)) <= 1);
    }
    if (higher) {
        QVERIFY2(std::abs(after.y() - before.y()) < tolX,
                 qPrintable(QStringLiteral("y %1 became %2").arg(before.y()).arg(after.y())));
    } else {
        QVERIFY(std::abs(chart.top() - (shown.height() - chart.bottom() - 1)) <= 1);
    }
}

void TestZoomHost::doubleClickToggles() {
    Show(640, 480);
    TKRVChart* chart = fPanel->Chart();
    const QPoint at(160, 120);  // a quarter into the page on both axes
    const QPointF under = PageAt(at);
    DoubleClickAt(at);
    QCOMPARE(chart->size(), QSize(960, 720));
    QVERIFY(BarsShown(true, true));
    // The clicked point stays under the mouse.
    QCOMPARE(chart->mapFrom(View(), at), QPoint(240, 180));
    QVERIFY(std::abs(PageAt(at).x() - under.x()) < 1.5);
    DoubleClickAt(at);
    QCOMPARE(chart->size(), QSize(640, 480));
    QCOMPARE(fPanel->horizontalScrollBar()->value(), 0);
    QVERIFY(BarsShown(false, false));
    DoubleClickAt(at);  // and in again
    QCOMPARE(chart->size(), QSize(960, 720));
}

void TestZoomHost::narrowPageDoubleClickZoomsAgain() {
    // A narrow page in a wide view: one and a half times the fit is still within 1.1 times
    // the view's width, so each double click zooms in again.
    Show(1280, 480, ScreenFile(320, 480));
    TKRVChart* chart = fPanel->Chart();
    QCOMPARE(chart->width(), 320);
    DoubleClickAt(QPoint(640, 100));
    QCOMPARE(chart->width(), 480);
    QCOMPARE(fPanel->Panel()->width(), View()->width());
    DoubleClickAt(QPoint(640, 100));
    QCOMPARE(chart->width(), 480);
    WheelAt(QPoint(640, 100), -120);  // the wheel zooms out
    QCOMPARE(chart->width(), 360);
}

void TestZoomHost::pinchFollowsFingers() {
    Show(640, 480);
    TKRVChart* chart = fPanel->Chart();
    const QPointF centre = chart->mapToGlobal(QPointF(320, 240));
    using P = TKRVPanel::TGesturePhase;
    fPanel->DoPinch(P::Begin, centre, 100);
    Settle();
    QCOMPARE(chart->width(), 640);
    fPanel->DoPinch(P::Update, centre, 150);
    Settle();
    QCOMPARE(chart->width(), 690);
    fPanel->DoPinch(P::Update, centre, 2000);
    Settle();
    QCOMPARE(chart->width(), 1280);
    fPanel->DoPinch(P::End, centre, 2100);
    Settle();
    QCOMPARE(chart->width(), 1280);
    fPanel->DoPinch(P::Begin, centre, 100);
    fPanel->DoPinch(P::Update, centre, 50);
    Settle();
    QCOMPARE(chart->width(), 1230);
}

void TestZoomHost::touchpadZoom() {
    Show(640, 480);
    TKRVChart* chart = fPanel->Chart();
    const QPointF local(320, 240);
    QNativeGestureEvent e(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, local,
                          local, chart->mapToGlobal(local), 0.25, QPointF());
    QCoreApplication::sendEvent(chart, &e);
    Settle();
    QCOMPARE(chart->width(), 800);
}

void TestZoomHost::resizeRefits() {
    Show(640, 480);
    WheelAt(QPoint(320, 240), 240);
    QCOMPARE(fPanel->Chart()->width(), 880);
    fPanel->resize(800, 480);
    Settle();
    QCOMPARE(ChartRect(), QRect(80, 0, 640, 480));
    QVERIFY(BarsShown(false, false));
}

void TestZoomHost::clearKeepsLayout() {
    Show(640, 480);
    WheelAt(QPoint(320, 240), 120);
    fPanel->Clear();
    Settle();
    QCOMPARE(fPanel->Chart()->size(), QSize(760, 570));
    QVERIFY(fPanel->Chart()->Page().fItems.empty());
    QCOMPARE(fPanel->Chart()->Page().fPageWidth, 640);
}

void TestZoomHost::loadAppliesRenamesAndFails() {
    Show(640, 480);
    fPanel->LoadFromStream(ScreenFile(), {{"[!A]", "[!B]"}});
    QCOMPARE(fPanel->Chart()->Page().fItems.at(0)->fTextAttrb[0].fTextR, std::string("[!B]"));
    QByteArray bad = ScreenFile();
    bad[0] = 2;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, fPanel->LoadFromStream(bad, {}));
    QVERIFY(fPanel->Chart()->Page().fItems.empty());
}

void TestZoomHost::paintsTheChart() {
    Show(1280, 480);
    const QImage img = fPanel->grab().toImage();
    // The block at (100, 100) of the page, the page centred with margins of 320.
    KRV_PROBE(img, (TProbes{{520, 150, kRed}, {320 + 50, 50, kWhite}}), 3);
    WheelAt(QPoint(320, 0), 640);  // twice the fit, the top-left in view
    KRV_PROBE(fPanel->grab().toImage(), (TProbes{{250, 250, kRed}, {190, 250, kWhite}}), 3);
}

void TestZoomHost::hitRegionsStayInPageUnits() {
    Show(640, 480);
    TKRVChart* chart = fPanel->Chart();
    chart->grab();
    const auto atFit = chart->Page().fItems.at(0)->fPathData;
    QVERIFY(atFit.has_value());
    WheelAt(QPoint(320, 240), 640);
    chart->grab(QRect(0, 0, 10, 10));
    QCOMPARE(chart->Page().fItems.at(0)->fPathData, atFit);
}

void TestZoomHost::emptyPageDoesNotFail() {
    Show(640, 480);
    TScreenPage& page = fPanel->Chart()->Page();
    page.fPageWidth = 0;
    fPanel->Fit();
    WheelAt(QPoint(0, 0), 120);
    DoubleClickAt(QPoint(10, 10));
    fPanel->Chart()->grab();
    QCOMPARE(fPanel->Chart()->fWidth0, 0.0f);
}

}  // namespace krv

KRV_QTEST_MAIN(krv::TestZoomHost)
#include "test_zoom_host.moc"
