// Layers of the brush bitmap (background, gradients, patterns, pictures) and the level fill,
// probed on rendered pages. The objects are 80 x 80 at (10, 10) on a 100 x 100 page.
#include <QtTest>
#include <limits>

#include "Bitmap2.h"
#include "BrushBitmap.h"
#include "PixelProbe.h"
#include "QtTestMain.h"
#include "ScreenWriter.h"

namespace krv {
namespace {

using TObjectSetup = std::function<void(TJDrawObject1&)>;

// Builds a fresh 100 x 100 white page with one object of the given kind, sets the object defaults,
// then runs the case's setup and renders the page. Because setup runs last, a case can override
// the box or the line settings, as levelFillLeavesOutline does.
QImage RenderObject(const TObjectSetup& setup, TObjectKind kind = okBlock) {
    TScreenPage page;
    page.fPageWidth = 100;
    page.fPageHeight = 100;
    page.fPageBackColor = kWhite;
    TJDrawObject1& o = AddObject(page, kind, "o");
    o.SetBox(10, 10, 80, 80);
    // This default is set before setup so any case can replace it; levelFillLeavesOutline switches
    // it to 0 to get a visible black outline.
    o.fLineAttrb[0].fLineStyle = 5;
    setup(o);
    return Render(page, 100);
}

// A gradient alone: no background, no pattern.
TObjectSetup Gradient(int32_t mode, QRgb c1, QRgb c2) {
    // The colours and mode are captured by value, so the returned setup still works after this
    // call returns and can be stored in a data row.
    return [=](TJDrawObject1& o) {
        TBrushAttrb& b = o.fBrushAttrb[0];
        // The background is off and the pattern uses style 1, which the "1 none" pattern row shows
        // draws nothing. That leaves the gradient as the only layer that can colour the box.
        b.fBkColorEnable = 0;
        b.fBkStyle = 1;
        b.fGradEnable = 1;
        b.fGradMode = mode;
        b.fGradColor1 = c1;
        b.fGradColor2 = c2;
    };
}

TObjectSetup Pattern(int32_t style, QRgb colour) {
    // Only the pattern style and its colour change. Rows that need a different background set
    // fBkColor afterwards, as "hatch over background" does.
    return [=](TJDrawObject1& o) {
        o.fBrushAttrb[0].fBkStyle = style;
        o.fBrushAttrb[0].fBrColor = colour;
    };
}

TObjectSetup Level(int32_t dir, float value, float max = 100, float min = 0) {
    return [=](TJDrawObject1& o) {
        // A red background under pattern style 1 makes the filled part red. Wherever the level
        // fill keeps nothing, the white page shows, and that is what the probes tell apart.
        o.fBrushAttrb[0].fBkColor = kRed;
        o.fBrushAttrb[0].fBkStyle = 1;
        // fVal holds value, max and min in that order, the same order LevelRatio takes its
        // argument in.
        o.fFillAttrb = {.fEnable = 1, .fDir = dir, .fVal = {value, max, min}};
    };
}

constexpr QRgb kGrey = 0xFF808080;

}  // namespace
}  // namespace krv

// Registers the std::function type with Qt's meta-type system so addColumn and QFETCH can carry it
// through the data table.
Q_DECLARE_METATYPE(krv::TObjectSetup)

namespace krv {

class TestFillLayers : public QObject {
    Q_OBJECT

private slots:
    void gradients_data();
    void gradients();
    void patterns_data();
    void patterns();
    void pictures_data();
    void pictures();
    void levelFill_data();
    void levelFill();
    void levelFillLeavesOutline();
    void bandStrip();
    void maskKeepsWholePixels_data();
    void maskKeepsWholePixels();
};

void TestFillLayers::gradients_data() {
    QTest::addColumn<TObjectSetup>("setup");
    QTest::addColumn<TProbes>("probes");
    // The probes sit on the first and last pixel row or column inside the box (10 and 89), where
    // the gradient reaches its end colours.
    QTest::newRow("0 top to bottom")
        << Gradient(0, kRed, kBlue) << TProbes{{50, 10, kRed}, {50, 89, kBlue}};
    QTest::newRow("1 bottom to top")
        << Gradient(1, kRed, kBlue) << TProbes{{50, 10, kBlue}, {50, 89, kRed}};
    QTest::newRow("2 left to right")
        << Gradient(2, kRed, kBlue) << TProbes{{10, 50, kRed}, {89, 50, kBlue}};
    QTest::newRow("3 right to left")
        << Gradient(3, kRed, kBlue) << TProbes{{10, 50, kBlue}, {89, 50, kRed}};
    // (89, 10) lies halfway along the diagonal from (10, 10) to (89, 89), so it expects an even
    // mix of red and blue, 0xFF800080.
    QTest::newRow("4 diagonal") << Gradient(4, kRed, kBlue)
                                << TProbes{{10, 10, kRed}, {89, 89, kBlue}, {89, 10, 0xFF800080}};
    QTest::newRow("5 diagonal") << Gradient(5, kRed, kBlue)
                                << TProbes{{89, 10, kRed}, {10, 89, kBlue}};
    QTest::newRow("6 diagonal") << Gradient(6, kRed, kBlue)
                                << TProbes{{10, 89, kRed}, {89, 10, kBlue}};
    QTest::newRow("7 diagonal") << Gradient(7, kRed, kBlue)
                                << TProbes{{89, 89, kRed}, {10, 10, kBlue}};
    // On the inscribed ellipse: the corners lie outside it and keep the edge colour.
    QTest::newRow("8 radial") << Gradient(8, kRed, kBlue)
                              << TProbes{{50, 50, kRed}, {12, 12, kBlue}, {50, 10, kBlue}};
    // The reverse of mode 8: blue at the centre and red towards the corners.
    QTest::newRow("9 radial") << Gradient(9, kRed, kBlue)
                              << TProbes{{50, 50, kBlue}, {12, 12, kRed}};
    // Mode 10 puts the first colour in the middle and the second at both edges. Modes 11 and 13
    // swap them, so their edge probe sees the first colour.
    QTest::newRow("10 horizontal band")
        << Gradient(10, kWhite, kGrey)
        << TProbes{{50, 50, kWhite}, {50, 10, kGrey}, {50, 89, kGrey}};
    QTest::newRow("11 horizontal band")
        << Gradient(11, kWhite, kGrey) << TProbes{{50, 50, kGrey}, {50, 10, kWhite}};
    QTest::newRow("12 vertical band")
        << Gradient(12, kWhite, kGrey)
        << TProbes{{50, 50, kWhite}, {10, 50, kGrey}, {89, 50, kGrey}};
    QTest::newRow("13 vertical band")
        << Gradient(13, kWhite, kGrey) << TProbes{{50, 50, kGrey}, {89, 50, kWhite}};
    // Over a red background: a gradient from transparent shows red at the top.
    QTest::newRow("over the background") << TObjectSetup([](TJDrawObject1& o) {
        // The top of the gradient is fully transparent, so red shows through there. This checks
        // that the gradient is composited over the background rather than replacing it.
        Gradient(0, 0x00000000, kBlue)(o);
        o.fBrushAttrb[0].fBkColorEnable = 1;
        o.fBrushAttrb[0].fBkColor = kRed;
    }) << TProbes{{50, 10, kRed}, {50, 89, kBlue}};
    // Mode 14 is past the last mode tested. With both background and pattern off, only the white
    // page remains.
    QTest::newRow("unknown mode draws none")
        << Gradient(14, kRed, kBlue) << TProbes{{50, 50, kWhite}};
}

void TestFillLayers::gradients() {
    QFETCH(TObjectSetup, setup);
    QFETCH(TProbes, probes);
    KRV_PROBE(RenderObject(setup), probes, 12);
}

void TestFillLayers::patterns_data() {
    QTest::addColumn<TObjectSetup>("setup");
    QTest::addColumn<TProbes>("probes");
    // Tiles of 8 from the box's corner (10, 10) over the white background.
    QTest::newRow("2 horizontal lines")
        << Pattern(2, kBlack)
        << TProbes{{30, 14, kBlack}, {30, 22, kBlack}, {30, 12, kWhite}, {30, 18, kWhite}};
    // The same lines turned into columns: x = 14 and x = 22 are column 4 of their tiles.
    QTest::newRow("3 vertical lines")
        << Pattern(3, kBlack) << TProbes{{14, 30, kBlack}, {22, 30, kBlack}, {12, 30, kWhite}};
    QTest::newRow("4 diagonal down")
        << Pattern(4, kBlack) << TProbes{{10, 10, kBlack}, {13, 13, kBlack}, {13, 10, kWhite}};
    // Ink runs where the x and y offsets sum to 7 modulo 8: (17, 10) gives 7 + 0, (10, 17) gives 0
    // + 7, and (18, 17) gives 8 + 7 = 15. (10, 10) and (14, 14) give 0 and 8, so they stay white.
    QTest::newRow("5 diagonal up") << Pattern(5, kBlack)
                                   << TProbes{{17, 10, kBlack},
                                              {10, 17, kBlack},
                                              {18, 17, kBlack},
                                              {10, 10, kWhite},
                                              {14, 14, kWhite}};
    // This grid holds both the row-4 line and the column-4 line: (30, 14) hits row 4 and (14, 31)
    // hits column 4.
    QTest::newRow("6 square grid")
        << Pattern(6, kBlack) << TProbes{{30, 14, kBlack}, {14, 31, kBlack}, {12, 12, kWhite}};
    QTest::newRow("7 diagonal grid")
        << Pattern(7, kBlack) << TProbes{{13, 13, kBlack}, {12, 10, kWhite}};
    // Pattern 0 and 1 alone take the fast route; turned, they take the full one.
    auto turned = [](TObjectSetup setup) {
        return TObjectSetup([=](TJDrawObject1& o) {
            setup(o);
            o.fAngle = 360;
        });
    };
    QTest::newRow("0 solid") << turned(Pattern(0, kBlue)) << TProbes{{50, 50, kBlue}};
    // Style 1 draws no pattern, so the blue brush colour never appears.
    QTest::newRow("1 none") << turned(Pattern(1, kBlue)) << TProbes{{50, 50, kWhite}};
    // Ink falls on row 4 only, so row 2 (y = 12) shows the yellow background beneath the blue
    // lines.
    QTest::newRow("hatch over background") << TObjectSetup([](TJDrawObject1& o) {
        Pattern(2, kBlue)(o);
        o.fBrushAttrb[0].fBkColor = kYellow;
    }) << TProbes{{30, 14, kBlue}, {30, 12, kYellow}};
}

void TestFillLayers::patterns() {
    QFETCH(TObjectSetup, setup);
    QFETCH(TProbes, probes);
    KRV_PROBE(RenderObject(setup), probes, 3);
}

void TestFillLayers::pictures_data() {
    QTest::addColumn<TObjectSetup>("setup");
    QTest::addColumn<TProbes>("probes");
    // Two test images: a 2 x 2 grid of four colours, and a 1 x 4 strip of two red pixels then two
    // blue ones.
    const QImage quads = ImageOf({{kRed, kGreen}, {kBlue, kYellow}});
    const QImage stripes = ImageOf({{kRed, kRed, kBlue, kBlue}});
    // fBkStyle 1 turns the pattern layer off so each probe sees only the picture. The image is
    // captured by value, so the stored setup does not depend on these locals.
    auto picture = [](const QImage& img, int32_t mode) {
        return TObjectSetup([=](TJDrawObject1& o) {
            o.fBrushAttrb[0].fBmp = PictureOf(img);
            o.fBrushAttrb[0].fPicMode = mode;
            o.fBrushAttrb[0].fBkStyle = 1;
        });
    };
    // Stretched over the 80 x 80 box, each source pixel covers a 40 x 40 quarter. Each probe sits
    // 5 units inside one corner.
    QTest::newRow("0 stretched") << picture(quads, 0)
                                 << TProbes{{15, 15, kRed},
                                            {85, 15, kGreen},
                                            {15, 85, kBlue},
                                            {85, 85, kYellow}};
    QTest::newRow("1 stretched") << picture(quads, 1) << TProbes{{85, 85, kYellow}};
    // Tiled at one page unit per pixel from the box's corner.
    QTest::newRow("2 tiled") << picture(stripes, 2)
                             << TProbes{{11, 50, kRed},
                                        {12, 50, kBlue},
                                        {14, 50, kRed},
                                        {88, 50, kBlue}};
    // One fully transparent picture pixel is stretched over the box, and the solid green pattern
    // (style 0) still shows. So the picture is drawn over the pattern, not instead of it.
    QTest::newRow("over pattern") << TObjectSetup([=](TJDrawObject1& o) {
        picture(ImageOf({{0x00000000}}), 0)(o);
        o.fBrushAttrb[0].fBkStyle = 0;
        o.fBrushAttrb[0].fBrColor = kGreen;
    }) << TProbes{{50, 50, kGreen}};
}

void TestFillLayers::pictures() {
    QFETCH(TObjectSetup, setup);
    QFETCH(TProbes, probes);
    KRV_PROBE(RenderObject(setup), probes, 6);
}

void TestFillLayers::levelFill_data() {
    QTest::addColumn<TObjectSetup>("setup");
    QTest::addColumn<TProbes>("probes");
    // The box spans y 10 to 90, so a quarter fills y 70 to 90: y = 85 is inside and y = 65 is
    // above it.
    QTest::newRow("0 bottom quarter") << Level(0, 25) << TProbes{{50, 85, kRed}, {50, 65, kWhite}};
    // A value past max counts as a whole fill, so the top row of the box turns red too.
    QTest::newRow("0 above max") << Level(0, 150) << TProbes{{50, 12, kRed}, {50, 85, kRed}};
    QTest::newRow("0 below min") << Level(0, -10) << TProbes{{50, 85, kWhite}};
    QTest::newRow("1 top quarter") << Level(1, 25) << TProbes{{50, 15, kRed}, {50, 40, kWhite}};
    QTest::newRow("2 left quarter") << Level(2, 25) << TProbes{{15, 50, kRed}, {40, 50, kWhite}};
    QTest::newRow("3 right quarter") << Level(3, 25) << TProbes{{85, 50, kRed}, {60, 50, kWhite}};
    // Max 0 and min 100 give (25 - 100) / (0 - 100) = 0.75. That fills from y 30 down to 90, so y
    // = 35 is red and y = 25 is not.
    QTest::newRow("reversed range")
        << Level(0, 25, 0, 100) << TProbes{{50, 35, kRed}, {50, 25, kWhite}};
    // Sectors from straight up: 4 turns counter-clockwise, 5 clockwise.
    QTest::newRow("4 quarter") << Level(4, 25)
                               << TProbes{{30, 30, kRed}, {70, 30, kWhite}, {30, 70, kWhite}};
    // A clockwise quarter from straight up covers the upper-right quadrant of the box, around (70,
    // 30).
    QTest::newRow("5 quarter") << Level(5, 25)
                               << TProbes{{70, 30, kRed}, {30, 30, kWhite}, {70, 70, kWhite}};
    // A negative value turns the sector the other way. So direction 5 with -25 covers the
    // upper-left quadrant, like direction 4 with 25.
    QTest::newRow("5 negative") << Level(5, -25) << TProbes{{30, 30, kRed}, {70, 30, kWhite}};
    // Three quarters clockwise from straight up covers the upper right, lower right and lower
    // left, leaving only the upper-left quadrant white.
    QTest::newRow("5 three quarters")
        << Level(5, 75) << TProbes{{70, 70, kRed}, {30, 70, kRed}, {30, 30, kWhite}};
    QTest::newRow("4 whole") << Level(4, 100) << TProbes{{70, 70, kRed}, {30, 30, kRed}};
    // 250 counts as one whole turn, not two and a half, so the result matches "4 whole".
    QTest::newRow("4 beyond whole") << Level(4, 250) << TProbes{{70, 70, kRed}, {30, 30, kRed}};
    // With max equal to min, a value at or above them counts as full and a value below counts as
    // empty.
    QTest::newRow("max equals min, at it") << Level(0, 5, 5, 5) << TProbes{{50, 15, kRed}};
    QTest::newRow("max equals min, below") << Level(0, 4, 5, 5) << TProbes{{50, 85, kWhite}};
    // A NaN value yields no ratio, so nothing is filled.
    QTest::newRow("value not a number")
        << Level(0, std::numeric_limits<float>::quiet_NaN()) << TProbes{{50, 85, kWhite}};
    QTest::newRow("unknown direction")
        << Level(7, 50) << TProbes{{50, 85, kWhite}, {50, 15, kWhite}};
    // Level(0, 0) alone would leave the box white. With fEnable set to 2 the level fill is treated
    // as off, so the whole red background shows.
    QTest::newRow("enable 2 is off") << TObjectSetup([](TJDrawObject1& o) {
        Level(0, 0)(o);
        o.fFillAttrb.fEnable = 2;
    }) << TProbes{{50, 15, kRed}};
    // Half the box from the bottom means y 50 to 90, clipped to the ellipse: y = 75 lies inside
    // the fill and y = 30 lies above it.
    QTest::newRow("ellipse") << Level(0, 50) << TProbes{{50, 75, kRed}, {50, 30, kWhite}};
}

void TestFillLayers::levelFill() {
    QFETCH(TObjectSetup, setup);
    QFETCH(TProbes, probes);
    // Only the row tagged "ellipse" renders a circle; every other row uses the block kind.
    const bool ellipse = QString(QTest::currentDataTag()) == QLatin1String("ellipse");
    KRV_PROBE(RenderObject(setup, ellipse ? okCircle : okBlock), probes, 3);
}

void TestFillLayers::levelFillLeavesOutline() {
    // An unknown direction removes the fill but neither the outline nor the shadow.
    const QImage img = RenderObject([](TJDrawObject1& o) {
        Level(9, 50)(o);
        o.SetBox(10, 10, 60, 60);
        // Line style 0 with width 4 puts a black outline on the box edge, probed at (10, 40).
        o.fLineAttrb[0].fLineStyle = 0;
        o.fLineAttrb[0].fLineWidth = 4;
        o.fShadow = {true, 20, 20, kGreen, 0};
    });
    // (20, 20) is white, so direction 9 leaves even the red background unpainted, together with
    // the rest of the fill.
    KRV_PROBE(img, (TProbes{{20, 20, kWhite}, {10, 40, kBlack}, {80, 80, kGreen}}), 3);
}

void TestFillLayers::bandStrip() {
    // Edge colour at both ends, centre colour in the middle, linear between.
    const QImage strip = MakeBandStrip(10, kWhite, kBlack, 30, 20, 1);
    QCOMPARE(strip.size(), QSize(1, 20));
    QVERIFY(qRed(strip.pixel(0, 0)) < 20);
    QVERIFY(qRed(strip.pixel(0, 19)) < 20);
    QVERIFY(qRed(strip.pixel(0, 9)) > 230 && qRed(strip.pixel(0, 10)) > 230);
    // Row 5 sits roughly halfway between the black edge and the white middle, so its red channel
    // should be near 140 out of 255.
    QVERIFY(std::abs(qRed(strip.pixel(0, 5)) - 140) < 15);
    // Mode 12 lays the band across, and the fractional width 30.4 gives a row of 30 pixels.
    QCOMPARE(MakeBandStrip(12, kWhite, kBlack, 30.4f, 20, 1).size(), QSize(30, 1));
    // A height below one pixel yields a null image rather than an empty strip.
    QVERIFY(MakeBandStrip(11, kWhite, kBlack, 30, 0.4f, 1).isNull());
    // The last argument scales opacity: half of full alpha 255 is 127.5, which reads back as 128
    // at the centre.
    QCOMPARE(qAlpha(MakeBandStrip(10, kWhite, kBlack, 30, 20, 0.5f).pixel(0, 10)), 128);
}

void TestFillLayers::maskKeepsWholePixels_data() {
    QTest::addColumn<QRgb>("mask");
    QTest::addColumn<bool>("kept");
    QTest::newRow("black") << QRgb(0xFF000000) << false;
    QTest::newRow("white") << QRgb(0xFFFFFFFF) << true;
    QTest::newRow("faint grey") << QRgb(0xFF010101) << true;
    // 54 * 1 / 256 and 19 * 13 / 256 round down to 0.
    QTest::newRow("faint red") << QRgb(0xFF010000) << false;
    QTest::newRow("blue 13") << QRgb(0xFF00000D) << false;
    // 19 * 14 / 256 = 1, so blue 14 is kept while blue 13 is not.
    QTest::newRow("blue 14") << QRgb(0xFF00000E) << true;
    // 54 * 5 / 256 = 1, so red 5 is kept.
    QTest::newRow("red 5") << QRgb(0xFF050000) << true;
}

void TestFillLayers::maskKeepsWholePixels() {
    QFETCH(QRgb, mask);
    QFETCH(bool, kept);
    // Every pixel of the bitmap and the mask gets the same value. The result is all or nothing per
    // pixel: either the exact bitmap pixel or fully transparent zero.
    QImage bitmap(2, 1, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(qRgba(100, 0, 0, 200));
    QImage m(2, 1, QImage::Format_ARGB32);
    m.fill(mask);
    const QImage out = TBitmap2::CreateFromBitmapAndMask(bitmap, m);
    QCOMPARE(out.size(), bitmap.size());
    QCOMPARE(out.pixel(1, 0), kept ? bitmap.pixel(1, 0) : QRgb(0));
}

}  // namespace krv

KRV_QTEST_MAIN(krv::TestFillLayers)
#include "test_fill_layers.moc"
