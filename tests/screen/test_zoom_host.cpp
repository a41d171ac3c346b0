// The zoom and pan host and the screen control on screen (offscreen): fit, wheel, double
// click, pinch, resize, loading and painting.
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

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

void Wheel(QWidget* target, QPoint local, int delta) {
    QWheelEvent e(local, target->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &e);
}

}  // namespace

class TestZoomHost : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fitCentres();
    void wheelZoomsWithinBounds();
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
}

void TestZoomHost::fitCentres() {
    Show(1280, 480);
    QCOMPARE(ChartRect(), QRect(320, 0, 640, 480));
    QCOMPARE(fPanel->Panel()->size(), QSize(1280, 480));
    QCOMPARE(fPanel->Chart()->fWidth0, 640.0f);
    QCOMPARE(fPanel->Chart()->fHeight0, 480.0f);
}

void TestZoomHost::wheelZoomsWithinBounds() {
    Show(640, 480);
    TKRVChart* chart = fPanel->Chart();
    Wheel(chart, QPoint(320, 240), 120);
    QCOMPARE(chart->size(), QSize(760, 570));
    for (int i = 0; i < 10; ++i) Wheel(chart, QPoint(10, 10), 120);
    QCOMPARE(chart->size(), QSize(1280, 960));
    for (int i = 0; i < 10; ++i) Wheel(chart, QPoint(10, 10), -120);
    QCOMPARE(chart->size(), QSize(640, 480));
    QCOMPARE(ChartRect().topLeft(), QPoint(0, 0));
}

void TestZoomHost::wheelKeepsPointUnderMouse() {
    Show(640, 480);
    TKRVChart* chart = fPanel->Chart();
    Wheel(chart, QPoint(320, 240), 120);  // larger than the view from here on
    const QPoint screen = fPanel->viewport()->mapToGlobal(QPoint(400, 300));
    const QPointF before = chart->ToPage(chart->mapFromGlobal(screen));
    Wheel(chart, chart->mapFromGlobal(screen), 120);
    Wheel(chart, chart->mapFromGlobal(screen), 120);
    QCOMPARE(chart->width(), 1000);
    const QPointF after = chart->ToPage(chart->mapFromGlobal(screen));
    QVERIFY2(std::abs(after.x() - before.x()) < 1.5 && std::abs(after.y() - before.y()) < 1.5,
             qPrintable(QStringLiteral("(%1, %2) became (%3, %4)")
                            .arg(before.x())
                            .arg(before.y())
                            .arg(after.x())
                            .arg(after.y())));
}

void TestZoomHost::doubleClickToggles() {
    Show(640, 480);
    TKRVChart* chart = fPanel->Chart();
    const QPoint at(160, 120);  // a quarter into the page on both axes
    const QPoint screen = chart->mapToGlobal(at);
    QTest::mouseDClick(chart, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(chart->size(), QSize(960, 720));
    // The tapped point stays under the mouse.
    QCOMPARE(chart->mapFromGlobal(screen), QPoint(240, 180));
    QTest::mouseDClick(chart, Qt::LeftButton, Qt::NoModifier, chart->mapFromGlobal(screen));
    QCOMPARE(chart->size(), QSize(640, 480));
    QCOMPARE(fPanel->horizontalScrollBar()->value(), 0);
}

void TestZoomHost::narrowPageDoubleClickZoomsAgain() {
    // A narrow page in a wide view: one and a half times the fit is still within 1.1 times
    // the view's width, so each double click zooms in again.
    Show(1280, 480, ScreenFile(320, 480));
    TKRVChart* chart = fPanel->Chart();
    QCOMPARE(chart->width(), 320);
    fPanel->DoDblClick(nullptr, chart->mapToGlobal(QPoint(100, 100)));
    QCOMPARE(chart->width(), 480);
    QCOMPARE(fPanel->Panel()->width(), 1280);
    fPanel->DoDblClick(nullptr, chart->mapToGlobal(QPoint(100, 100)));
    QCOMPARE(chart->width(), 480);
}

void TestZoomHost::pinchFollowsFingers() {
    Show(640, 480);
    TKRVChart* chart = fPanel->Chart();
    const QPointF centre = chart->mapToGlobal(QPointF(320, 240));
    using P = TKRVPanel::TGesturePhase;
    fPanel->DoPinch(P::Begin, centre, 100);
    QCOMPARE(chart->width(), 640);
    fPanel->DoPinch(P::Update, centre, 150);
    QCOMPARE(chart->width(), 690);
    fPanel->DoPinch(P::Update, centre, 2000);
    QCOMPARE(chart->width(), 1280);
    fPanel->DoPinch(P::End, centre, 2100);
    QCOMPARE(chart->width(), 1280);
    fPanel->DoPinch(P::Begin, centre, 100);
    fPanel->DoPinch(P::Update, centre, 50);
    QCOMPARE(chart->width(), 1230);
}

void TestZoomHost::touchpadZoom() {
    Show(640, 480);
    TKRVChart* chart = fPanel->Chart();
    const QPointF local(320, 240);
    QNativeGestureEvent e(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, local,
                          local, chart->mapToGlobal(local), 0.25, QPointF());
    QCoreApplication::sendEvent(chart, &e);
    QCOMPARE(chart->width(), 800);
}

void TestZoomHost::resizeRefits() {
    Show(640, 480);
    Wheel(fPanel->Chart(), QPoint(320, 240), 240);
    QCOMPARE(fPanel->Chart()->width(), 880);
    fPanel->resize(800, 480);
    QCOMPARE(ChartRect(), QRect(80, 0, 640, 480));
}

void TestZoomHost::clearKeepsLayout() {
    Show(640, 480);
    Wheel(fPanel->Chart(), QPoint(320, 240), 120);
    fPanel->Clear();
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
    Wheel(fPanel->Chart(), QPoint(0, 0), 640);  // twice the fit, the top-left in view
    KRV_PROBE(fPanel->grab().toImage(), (TProbes{{250, 250, kRed}, {190, 250, kWhite}}), 3);
}

void TestZoomHost::hitRegionsStayInPageUnits() {
    Show(640, 480);
    TKRVChart* chart = fPanel->Chart();
    chart->grab();
    const auto atFit = chart->Page().fItems.at(0)->fPathData;
    QVERIFY(atFit.has_value());
    Wheel(chart, QPoint(320, 240), 640);
    chart->grab(QRect(0, 0, 10, 10));
    QCOMPARE(chart->Page().fItems.at(0)->fPathData, atFit);
}

void TestZoomHost::emptyPageDoesNotFail() {
    Show(640, 480);
    TScreenPage& page = fPanel->Chart()->Page();
    page.fPageWidth = 0;
    fPanel->Fit();
    Wheel(fPanel->Chart(), QPoint(0, 0), 120);
    fPanel->DoDblClick(nullptr, QPointF(10, 10));
    fPanel->Chart()->grab();
    QCOMPARE(fPanel->Chart()->fWidth0, 0.0f);
}

}  // namespace krv

KRV_QTEST_MAIN(krv::TestZoomHost)
#include "test_zoom_host.moc"
