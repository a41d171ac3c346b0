// The painter's routes: fast and full, opacity, shadows, outlines, rotation, visibility and
// the page itself, probed on rendered pages.
#include <QPainter>
#include <QtTest>
#include <limits>

#include "PixelProbe.h"
#include "ProcessorTime.h"
#include "QtTestMain.h"
#include "ScreenPainter.h"
#include "ScreenWriter.h"

namespace krv {
namespace {

TScreenPage Page(int w = 200, int h = 200) {
    TScreenPage page;
    page.fPageWidth = w;
    page.fPageHeight = h;
    // Probes expect white wherever nothing is drawn, so every page starts with a white background.
    page.fPageBackColor = kWhite;
    return page;
}

// A block whose background and pattern colours are both bk, so that both routes fill it in
// that colour.
TJDrawObject1& Block(TScreenPage& page, float l, float t, float w, float h, uint32_t bk) {
    // Per the opacity rows, the fast route fills pattern 0 with the background colour only, while
    // the full route adds the pattern colour; setting both alike makes a block look the same on
    // either route.
    TJDrawObject1& o = AddObject(page, okBlock, "block");
    o.SetBox(l, t, w, h);
    o.fBrushAttrb[0].fBkColor = bk;
    o.fBrushAttrb[0].fBrColor = bk;
    return o;
}

TJDrawObject1& Line(TScreenPage& page, TPointF a, TPointF b) {
    TJDrawObject1& o = AddObject(page, okLine, "line");
    // The box spans the two end points: (20, 50) and (180, 50) give left 20, top 50, width 160 and
    // height 0.
    o.SetBox(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
    o.fPoints = {a, b};
    return o;
}

// Share of dark pixels along a row.
double DarkShare(const QImage& img, int y, int x0, int x1) {
    int dark = 0;
    // A pixel counts as dark when its red channel is below 128, so black counts while red and
    // white do not; the range is [x0, x1) and must not be empty.
    for (int x = x0; x < x1; ++x) dark += qRed(img.pixel(x, y)) < 128;
    return static_cast<double>(dark) / (x1 - x0);
}

}  // namespace

class TestPaintRoutes : public QObject {
    Q_OBJECT

private slots:
    void opacity_data();
    void opacity();
    void shadow_data();
    void shadow();
    void lineWidth_data();
    void lineWidth();
    void dashes_data();
    void dashes();
    void flatCaps();
    void rotation();
    void hiddenGroups();
    void pageBackground_data();
    void pageBackground();
    void scaleFollowsWidthOnly();
    void emptyPagePaintsWhite();
    void zeroWidth_data();
    void zeroWidth();
    void partialRepaintKeepsHitRegions();
    void hugeObjectIsCapped();
    void nonFiniteObjectSkipped();
    void cacheFollowsChanges();
};

void TestPaintRoutes::opacity_data() {
    QTest::addColumn<TPageSetup>("setup");
    QTest::addColumn<TProbes>("probes");
    auto red = [](TScreenPage& p) -> TJDrawObject1& {
        // Line style 5 removes the outline, as the dashes rows show, so the probes see only the
        // fill.
        TJDrawObject1& o = Block(p, 20, 20, 100, 60, kRed);
        o.fLineAttrb[0].fLineStyle = 5;
        return o;
    };
    QTest::newRow("fast solid") << TPageSetup([=](TScreenPage& p) { red(p); })
                                << TProbes{{70, 50, kRed}, {150, 150, kWhite}};
    QTest::newRow("fast once at p") << TPageSetup([=](TScreenPage& p) {
        TJDrawObject1& o = red(p);
        // A transparency of 50 on the fast route blends red over white once, at 0.5.
        o.fTransparency = 50;
        o.fBrushAttrb[0].fBkStyle = 1;
    }) << TProbes{{70, 50, OverWhite(kRed, 0.5)}};
    // The full route applies p to the layer and again to the composite.
    QTest::newRow("full twice at p, rotated") << TPageSetup([=](TScreenPage& p) {
        // An angle of 360 leaves the block in place but sends it through the full route, where 0.5
        // applied twice gives 0.25.
        TJDrawObject1& o = red(p);
        o.fTransparency = 50;
        o.fBrushAttrb[0].fBkStyle = 1;
        o.fAngle = 360;
    }) << TProbes{{70, 50, OverWhite(kRed, 0.25)}};
    QTest::newRow("full twice at p, shadow") << TPageSetup([=](TScreenPage& p) {
        TJDrawObject1& o = red(p);
        o.fTransparency = 50;
        o.fBrushAttrb[0].fBkStyle = 1;
        // The shadow moves down by 100, to y 120..180; it is blended once at 0.5, while the object
        // itself gets 0.25.
        o.fShadow = {true, 0, 100, kGreen, 0};
    }) << TProbes{{70, 50, OverWhite(kRed, 0.25)}, {70, 150, OverWhite(kGreen, 0.5)}};
    QTest::newRow("fast pattern 0 is the background only")
        << TPageSetup([=](TScreenPage& p) { red(p).fBrushAttrb[0].fBrColor = kBlue; })
        << TProbes{{70, 50, kRed}};
    QTest::newRow("full pattern 0 adds the pattern colour") << TPageSetup([=](TScreenPage& p) {
        TJDrawObject1& o = red(p);
        o.fBrushAttrb[0].fBrColor = kBlue;
        o.fAngle = 360;
    }) << TProbes{{70, 50, kBlue}};
    // With the background switched off the fast route paints nothing inside, leaving white.
    QTest::newRow("fast without background")
        << TPageSetup([=](TScreenPage& p) { red(p).fBrushAttrb[0].fBkColorEnable = 0; })
        << TProbes{{70, 50, kWhite}};
    QTest::newRow("fast ellipse") << TPageSetup([](TScreenPage& p) {
        TJDrawObject1& o = AddObject(p, okCircle, "c");
        o.SetBox(20, 20, 100, 100);
        o.fBrushAttrb[0].fBkColor = kRed;
    }) << TProbes{{70, 70, kRed}, {25, 25, kWhite}, {115, 115, kWhite}};
}

void TestPaintRoutes::opacity() {
    QFETCH(TPageSetup, setup);
    QFETCH(TProbes, probes);
    TScreenPage page = Page();
    setup(page);
    KRV_PROBE(Render(page, 200), probes, 3);
}

void TestPaintRoutes::shadow_data() {
    QTest::addColumn<TPageSetup>("setup");
    QTest::addColumn<TProbes>("probes");
    // The box spans 20..80 with a width-4 outline at style 5, and its green shadow is offset by
    // (30, 30).
    auto object = [](TScreenPage& p, int32_t transparency) -> TJDrawObject1& {
        TJDrawObject1& o = Block(p, 20, 20, 60, 60, kRed);
        o.fLineAttrb[0].fLineStyle = 5;
        o.fLineAttrb[0].fLineWidth = 4;
        o.fShadow = {true, 30, 30, kGreen, transparency};
        return o;
    };
    // Shadow box 50..110: its black outline covers 108..112 although the style is 5, and
    // the object itself has no outline.
    QTest::newRow("offset with black outline")
        << TPageSetup([=](TScreenPage& p) { object(p, 0); })
        << TProbes{{50, 50, kRed}, {95, 95, kGreen}, {110, 95, kBlack}, {18, 50, kWhite}};
    QTest::newRow("own transparency") << TPageSetup([=](TScreenPage& p) { object(p, 50); })
                                      << TProbes{{95, 95, OverWhite(kGreen, 127 / 255.0)}};
    // The offset lies inside the rotation: a quarter turn moves "down" to the left.
    QTest::newRow("turns with the object") << TPageSetup([](TScreenPage& p) {
        // The box spans x 50..150 and y 90..110 around (100, 100). After a quarter turn the offset
        // (0, 30) points left, so the shadow's centre is at (70, 100) and (130, 100) stays white.
        TJDrawObject1& o = Block(p, 50, 90, 100, 20, kRed);
        o.fLineAttrb[0].fLineStyle = 5;
        o.fShadow = {true, 0, 30, kGreen, 0};
        o.fAngle = 90;
    }) << TProbes{{100, 100, kRed}, {70, 100, kGreen}, {130, 100, kWhite}};
}

void TestPaintRoutes::shadow() {
    QFETCH(TPageSetup, setup);
    QFETCH(TProbes, probes);
    TScreenPage page = Page();
    setup(page);
    KRV_PROBE(Render(page, 200), probes, 3);
}

void TestPaintRoutes::lineWidth_data() {
    QTest::addColumn<TPageSetup>("setup");
    QTest::addColumn<TProbes>("probes");
    auto frame = [](TScreenPage& p, int32_t width) -> TJDrawObject1& {
        // The background is off and the outline is drawn in black, so at width 4 x = 20 is black
        // while the inside stays white.
        TJDrawObject1& o = Block(p, 20, 20, 100, 60, kRed);
        o.fBrushAttrb[0].fBkColorEnable = 0;
        o.fBrushAttrb[0].fBkStyle = 1;
        o.fLineAttrb[0].fLineWidth = width;
        return o;
    };
    QTest::newRow("fast width 4") << TPageSetup([=](TScreenPage& p) { frame(p, 4); })
                                  << TProbes{{20, 50, kBlack}, {70, 50, kWhite}};
    // Width 0 draws no outline at all (not a hairline).
    QTest::newRow("fast width 0") << TPageSetup([=](TScreenPage& p) { frame(p, 0); })
                                  << TProbes{{19, 50, kWhite}, {20, 50, kWhite}};
    // The full route, forced by the 360 angle, also skips a width-0 outline.
    QTest::newRow("full width 0") << TPageSetup([=](TScreenPage& p) { frame(p, 0).fAngle = 360; })
                                  << TProbes{{19, 50, kWhite}, {20, 50, kWhite}};
    QTest::newRow("negative width")
        << TPageSetup([=](TScreenPage& p) { frame(p, -3); }) << TProbes{{20, 50, kWhite}};
    // Filled heads still show on a line of width 0; stroked ones do not.
    QTest::newRow("line width 0 with heads") << TPageSetup([](TScreenPage& p) {
        TJDrawObject1& o = Line(p, {20, 50}, {180, 50});
        o.fLineAttrb[0].fLineWidth = 0;
        o.fLineAttrb[0].fLineArrow1 = 5;
        o.fLineAttrb[0].fLineArrow2 = 2;
    }) << TProbes{{100, 50, kWhite}, {20, 50, kBlack}, {22, 55, kBlack}, {170, 47, kWhite}};
}

void TestPaintRoutes::lineWidth() {
    QFETCH(TPageSetup, setup);
    QFETCH(TProbes, probes);
    TScreenPage page = Page();
    setup(page);
    KRV_PROBE(Render(page, 200), probes, 3);
}

void TestPaintRoutes::dashes_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<double>("share");
    // Qt's patterns in line widths: dash 4+2, dot 1+2, dash-dot 4+2+1+2, dash-dot-dot
    // 4+2+1+2+1+2.
    QTest::newRow("solid") << 0 << 1.0;
    // Shares of dark pixels: dash 4/6, dot 1/3, dash-dot (4+1)/9, dash-dot-dot (4+1+1)/12 = 0.5.
    // Style 5 draws nothing, and the unknown style 9 falls back to solid.
    QTest::newRow("dash") << 1 << 4 / 6.0;
    QTest::newRow("dot") << 2 << 1 / 3.0;
    QTest::newRow("dash-dot") << 3 << 5 / 9.0;
    QTest::newRow("dash-dot-dot") << 4 << 6 / 12.0;
    QTest::newRow("none") << 5 << 0.0;
    QTest::newRow("unknown is solid") << 9 << 1.0;
}

void TestPaintRoutes::dashes() {
    QFETCH(int, style);
    QFETCH(double, share);
    TScreenPage page = Page();
    TJDrawObject1& o = Line(page, {0, 50}, {200, 50});
    o.fLineAttrb[0].fLineWidth = 2;
    o.fLineAttrb[0].fLineStyle = style;
    const QImage img = Render(page, 200);
    // The share is measured along row 50 over x 0..197 and must lie within 0.05 of the expected
    // value; on failure the measured share is printed.
    QVERIFY2(std::abs(DarkShare(img, 50, 0, 198) - share) < 0.05,
             qPrintable(QString::number(DarkShare(img, 50, 0, 198))));
}

void TestPaintRoutes::flatCaps() {
    TScreenPage page = Page();
    Line(page, {50, 50}, {150, 50}).fLineAttrb[0].fLineWidth = 10;
    // Caps are flat, so a width-10 line ends exactly at x 50 and x 150: points 3 px beyond either
    // end stay white, while 52 is black.
    KRV_PROBE(Render(page, 200), (TProbes{{47, 50, kWhite}, {52, 50, kBlack}, {153, 50, kWhite}}),
              3);
}

void TestPaintRoutes::rotation() {
    // A quarter turn clockwise about the box centre (100, 100).
    TScreenPage page = Page();
    // The 100x20 box becomes 20x100, spanning y 50..150 and x 90..110, so (100, 55) and (100, 145)
    // are red and (55, 100) and (145, 100) are white.
    TJDrawObject1& o = Block(page, 50, 90, 100, 20, kRed);
    o.fLineAttrb[0].fLineStyle = 5;
    o.fAngle = 90;
    KRV_PROBE(Render(page, 200),
              (TProbes{{100, 55, kRed}, {100, 145, kRed}, {55, 100, kWhite}, {145, 100, kWhite}}),
              3);
    // Painting leaves behind the object's path data.
    QVERIFY(o.fPathData.has_value());
}

void TestPaintRoutes::hiddenGroups() {
    TScreenPage page = Page();
    TJDrawObject1& member = Block(page, 20, 20, 40, 40, kRed);
    TJDrawObject1& inner = AddObject(page, okGroup, "inner");
    TJDrawObject1& outer = AddObject(page, okGroup, "outer");
    Block(page, 120, 120, 40, 40, kBlue);
    for (TJDrawObject1* g : {&inner, &outer}) {
        g->SetBox(10, 10, 60, 60);
        g->fLineAttrb[0].fLineStyle = 5;
    }
    // The member sits two group levels below outer; hiding outer must reach it through inner.
    member.fgroup = &inner;
    inner.fgroup = &outer;
    outer.fDispAttrb.push_back({"c", 0, 0});
    outer.fDispActive = 1;
    const QImage img = Render(page, 200);
    // While outer's display state is active the member is neither drawn nor given path data, but
    // the unrelated blue block is still painted.
    KRV_PROBE(img, (TProbes{{40, 40, kWhite}, {140, 140, kBlue}}), 3);
    QVERIFY(!member.fPathData.has_value());
    outer.fDispActive = 0;
    // Clearing fDispActive brings the member back and builds its path data.
    KRV_PROBE(Render(page, 200), (TProbes{{40, 40, kRed}}), 3);
    QVERIFY(member.fPathData.has_value());
}

void TestPaintRoutes::pageBackground_data() {
    QTest::addColumn<TPageSetup>("setup");
    QTest::addColumn<TProbes>("probes");
    QTest::newRow("colour") << TPageSetup([](TScreenPage& p) { p.fPageBackColor = kGreen; })
                            << TProbes{{100, 100, kGreen}};
    // The picture is not stretched, and the rest of the page stays white.
    QTest::newRow("picture at its own size") << TPageSetup([](TScreenPage& p) {
        // The picture replaces the colour: the 50x50 picture is drawn at its own size in the top
        // left, and everything outside it is white rather than green.
        p.fPageBackColor = kGreen;
        QImage img(50, 50, QImage::Format_ARGB32);
        img.fill(kBlue);
        p.fPng = PictureOf(img);
    }) << TProbes{{10, 10, kBlue}, {49, 49, kBlue}, {60, 10, kWhite}, {100, 100, kWhite}};
    QTest::newRow("undecodable picture") << TPageSetup([](TScreenPage& p) {
        p.fPageBackColor = kGreen;
        // Bytes that do not decode as a picture fall back to the page colour.
        p.fPng = TPicture{{1, 2, 3}, 0, 0};
    }) << TProbes{{100, 100, kGreen}};
}

void TestPaintRoutes::pageBackground() {
    QFETCH(TPageSetup, setup);
    QFETCH(TProbes, probes);
    TScreenPage page = Page();
    setup(page);
    KRV_PROBE(Render(page, 200), probes, 3);
}

void TestPaintRoutes::scaleFollowsWidthOnly() {
    // A control twice as wide as the page but short: scale 2 on both axes.
    TScreenPage page = Page(100, 100);
    Block(page, 10, 10, 20, 20, kRed).fLineAttrb[0].fLineStyle = 5;
    QImage img(200, 200, QImage::Format_ARGB32_Premultiplied);
    img.fill(kBlack);
    TPaintCache cache;
    {
        QPainter painter(&img);
        TScreenPainter(cache).Paint(painter, page, QSizeF(200, 50), QRectF(0, 0, 200, 200));
    }
    KRV_PROBE(img, (TProbes{{25, 25, kRed}, {55, 55, kRed}, {65, 45, kWhite}}), 3);
}

void TestPaintRoutes::emptyPagePaintsWhite() {
    // A zero or negative page dimension paints the whole target white, ignoring both the green
    // colour and the block, and clears path data set before the paint.
    for (const auto& [w, h] : {std::pair{0, 100}, std::pair{100, 0}, std::pair{-5, 100}}) {
        TScreenPage page = Page(w, h);
        page.fPageBackColor = kGreen;
        TJDrawObject1& o = Block(page, 10, 10, 50, 50, kRed);
        o.fPathData = TPathData{};
        QImage img(100, 100, QImage::Format_ARGB32_Premultiplied);
        img.fill(kBlack);
        TPaintCache cache;
        {
            QPainter painter(&img);
            TScreenPainter(cache).Paint(painter, page, QSizeF(100, 100), img.rect());
        }
        KRV_PROBE(img, (TProbes{{20, 20, kWhite}, {90, 90, kWhite}}), 0);
        QVERIFY(!o.fPathData.has_value());
    }
}

void TestPaintRoutes::zeroWidth_data() {
    QTest::addColumn<float>("angle");
    QTest::addColumn<QRgb>("atLine");
    // The fast route still outlines an empty box; the full route draws nothing at all.
    QTest::newRow("fast") << 0.0f << kBlack;
    // The box has width 0 at x = 50 and a width-4 outline, probed on that line.
    QTest::newRow("full") << 360.0f << kWhite;
}

void TestPaintRoutes::zeroWidth() {
    QFETCH(float, angle);
    QFETCH(QRgb, atLine);
    TScreenPage page = Page();
    TJDrawObject1& o = Block(page, 50, 20, 0, 60, kRed);
    o.fLineAttrb[0].fLineWidth = 4;
    o.fAngle = angle;
    KRV_PROBE(Render(page, 200), (TProbes{{50, 50, atLine}}), 3);
}

void TestPaintRoutes::partialRepaintKeepsHitRegions() {
    TScreenPage page = Page();
    Block(page, 150, 150, 20, 20, kRed);
    TJDrawObject1& c = AddObject(page, okCircle, "c");
    c.SetBox(100, 10, 50, 50);
    c.fShadow.Visible = true;
    QImage img(200, 200, QImage::Format_ARGB32_Premultiplied);
    TPaintCache cache;
    QPainter painter(&img);
    // The dirty rect 0..10 touches neither object, yet every item must still get path data.
    TScreenPainter(cache).Paint(painter, page, QSizeF(200, 200), QRectF(0, 0, 10, 10));
    for (const auto& o : page.fItems) QVERIFY(o->fPathData.has_value());
}

void TestPaintRoutes::hugeObjectIsCapped() {
    // A million page units wide, painted at a fifth: only the visible part is made.
    TScreenPage page = Page(1000, 1000);
    // The box spans -500000..500000. At 200 px for a 1000 wide page the scale is 0.2, and the
    // centre of the red-to-blue gradient should sit near (127, 0, 128).
    TJDrawObject1& o = Block(page, -500000, -500000, 1e6f, 1e6f, kRed);
    o.fBrushAttrb[0].fGradEnable = 1;
    o.fBrushAttrb[0].fGradMode = 2;
    o.fBrushAttrb[0].fGradColor1 = kRed;
    o.fBrushAttrb[0].fGradColor2 = kBlue;
    o.fBrushAttrb[0].fBkStyle = 1;
    TPaintCache cache;
    const double start = test::ProcessorSeconds();
    const QImage img = Render(page, 200, cache);
    // Painting must take under 5 s of processor time and keep the cache below 64 MiB.
    QVERIFY(test::ProcessorSeconds() - start < 5.0);
    QVERIFY(cache.ImageBytes() < 64u * 1024 * 1024);
    KRV_PROBE(img, (TProbes{{100, 100, qRgb(127, 0, 128)}}), 6);
    // A 30 degree turn takes the full route, which must stay under the same memory cap.
    o.fAngle = 30;
    Render(page, 200, cache);
    QVERIFY(cache.ImageBytes() < 64u * 1024 * 1024);
}

void TestPaintRoutes::nonFiniteObjectSkipped() {
    TScreenPage page = Page();
    TJDrawObject1& o = Block(page, 20, 20, 50, 50, kRed);
    o.fWidth = std::numeric_limits<float>::quiet_NaN();
    TJDrawObject1& a = Block(page, 100, 100, 50, 50, kRed);
    a.fAngle = std::numeric_limits<float>::infinity();
    // A NaN width or an infinite angle means the object is neither painted nor given path data.
    KRV_PROBE(Render(page, 200), (TProbes{{30, 30, kWhite}, {120, 120, kWhite}}), 0);
    QVERIFY(!o.fPathData && !a.fPathData);
}

void TestPaintRoutes::cacheFollowsChanges() {
    TScreenPage page = Page();
    TJDrawObject1& o = Block(page, 20, 20, 100, 100, kRed);
    o.fBrushAttrb[0].fBkStyle = 1;
    // With fVal 50 of 100 the lower half of the 20..120 box fills: (70, 110) is red and (70, 30)
    // is white.
    o.fFillAttrb = {.fEnable = 1, .fVal = {50, 100, 0}};
    TPaintCache cache;
    KRV_PROBE(Render(page, 200, cache), (TProbes{{70, 110, kRed}, {70, 30, kWhite}}), 3);
    const size_t builds = cache.BrushBuilds();
    Render(page, 200, cache);
    // Rendering the unchanged page again must reuse the cached brush, so the build count stays the
    // same.
    QCOMPARE(cache.BrushBuilds(), builds);
    // Raising the fill to 100 and then changing the colour must both rebuild what the cache holds,
    // as the next probes check.
    o.fFillAttrb.fVal[0] = 100;
    KRV_PROBE(Render(page, 200, cache), (TProbes{{70, 30, kRed}}), 3);
    o.fBrushAttrb[0].fBkColor = kBlue;
    KRV_PROBE(Render(page, 200, cache), (TProbes{{70, 30, kBlue}}), 3);
}

}  // namespace krv

KRV_QTEST_MAIN(krv::TestPaintRoutes)
#include "test_paint_routes.moc"
