// Arrow heads, arc curves and object texts, probed on rendered pages (200 x 200).
#include <QtTest>

#include "PixelProbe.h"
#include "QtTestMain.h"
#include "ScreenWriter.h"

namespace krv {
namespace {

// Every test starts from this blank page. The white background is what the probes and InkCount
// compare against.
TScreenPage Page() {
    TScreenPage page;
    page.fPageWidth = 200;
    page.fPageHeight = 200;
    page.fPageBackColor = kWhite;
    return page;
}

// The box covers the whole 200 x 200 page, so only the points decide where the line and its heads
// appear.
TJDrawObject1& Line(TScreenPage& page, TObjectKind kind, std::vector<TPointF> points) {
    TJDrawObject1& o = AddObject(page, kind, "line");
    o.fPoints = std::move(points);
    o.SetBox(0, 0, 200, 200);
    return o;
}

using TLineSetup = std::function<void(TScreenPage&)>;

// A text object: box (40, 40, 120, 80), no fill and no outline.
TJDrawObject1& Text(TScreenPage& page, const std::string& text) {
    // Fill is turned off and line style 5 is used, so the only ink comes from the text.
    TJDrawObject1& o = AddObject(page, okBlock, "text");
    o.SetBox(40, 40, 120, 80);
    o.fBrushAttrb[0].fBkColorEnable = 0;
    o.fLineAttrb[0].fLineStyle = 5;
    o.fTextAttrb[0].fTextR = text;
    o.fTextAttrb[0].fTextColor = kBlue;
    return o;
}

// Matches the box that Text sets, for the ink counts and centre checks.
const QRect kTextBox(40, 40, 120, 80);

}  // namespace

// Qt data-driven slots. Each x_data slot fills rows, and QFETCH in the matching x slot runs the
// test once per row.
class TestArrowsText : public QObject {
    Q_OBJECT

private slots:
    void heads_data();
    void heads();
    void arcCurve();
    void textInBox();
    void textAlignment_data();
    void textAlignment();
    void textWraps();
    void textTurnsWithObject();
    void textDrawsNothing_data();
    void textDrawsNothing();
    void textOfAnyFontSize_data();
    void textOfAnyFontSize();
};

// Each row is a page setup plus pixel probes with their expected colours. The numbers follow the
// sizes of the geometry tests: tip and base 7 + lw from the end, and a half-width of 6 + lw.
void TestArrowsText::heads_data() {
    QTest::addColumn<TPageSetup>("setup");
    QTest::addColumn<TProbes>("probes");
    // A line from (20, 50) to (150, 50). The head at arrow 1 sits at x 20 and the head at arrow 2
    // at x 150.
    auto horizontal = [](int32_t a1, int32_t a2, int32_t width, int32_t style) {
        return TPageSetup([=](TScreenPage& p) {
            TLineAttrb& l = Line(p, okLine, {{20, 50}, {150, 50}}).fLineAttrb[0];
            l.fLineArrow1 = a1;
            l.fLineArrow2 = a2;
            l.fLineWidth = width;
            l.fLineStyle = style;
        });
    };
    // Triangle: tip 8 beyond the end, base 8 before it, 7 to each side.
    QTest::newRow("triangle at the end")
        << horizontal(0, 1, 1, 0)
        << TProbes{{155, 50, kBlack}, {145, 54, kBlack}, {161, 50, kWhite}, {145, 59, kWhite}};
    // The start tip lies at 12 and the base at 28. (14, 50) and (25, 54) fall inside the head; (9,
    // 50) lies beyond the tip.
    QTest::newRow("triangle at the start")
        << horizontal(1, 0, 1, 0) << TProbes{{14, 50, kBlack}, {25, 54, kBlack}, {9, 50, kWhite}};
    // Without outline the heads stay.
    QTest::newRow("heads without line")
        << horizontal(1, 5, 1, 5)
        << TProbes{{80, 50, kWhite}, {14, 50, kBlack}, {150, 58, kBlack}, {150, 62, kWhite}};
    // Circle of radius lw + 9.
    QTest::newRow("circle of width 3")
        << horizontal(0, 5, 3, 0) << TProbes{{150, 60, kBlack}, {150, 64, kWhite}};
    // Open V of width 3: wings from (134, 43) and (134, 57) to the end.
    QTest::newRow("open v") << horizontal(0, 2, 3, 0)
                            << TProbes{{142, 47, kBlack}, {142, 53, kBlack}, {138, 50, kBlack}};
    // Only one wing is drawn, the one above the line. A point 4 below the line, where the other
    // wing would run, stays white.
    QTest::newRow("half v") << horizontal(0, 6, 3, 0)
                            << TProbes{{142, 47, kBlack}, {142, 54, kWhite}};
    // On a diagonal line kind 3 stays upright, kind 7 turns (into an axis-aligned square).
    auto diagonal = [](int32_t kind) {
        // Style 5 leaves out the stroke, so only the head at (150, 150) is drawn.
        return TPageSetup([=](TScreenPage& p) {
            TLineAttrb& l = Line(p, okLine, {{50, 50}, {150, 150}}).fLineAttrb[0];
            l.fLineStyle = 5;
            l.fLineArrow2 = kind;
        });
    };
    // The upright diamond has vertices 7 off along the axes. (150, 144) is 6 above the centre and
    // inside; (154, 146) is 4 + 4 = 8 away and outside.
    QTest::newRow("diamond upright")
        << diagonal(3) << TProbes{{150, 144, kBlack}, {154, 146, kWhite}};
    // Kind 7 turned 45 degrees on this line becomes an axis-aligned square with a half-side of
    // about 4.95. (153, 147) is inside it, while (150, 144), 6 above, is outside.
    QTest::newRow("diamond turned")
        << diagonal(7) << TProbes{{150, 144, kWhite}, {153, 147, kBlack}};
    // The square reaches 7 either side of (150, 150): (155, 145) is inside and (158, 150), 8 to
    // the right, is outside.
    QTest::newRow("square") << diagonal(4) << TProbes{{155, 145, kBlack}, {158, 150, kWhite}};
    // Coincident end points: the upright kinds are drawn, the others skipped.
    QTest::newRow("coincident points") << TPageSetup([](TScreenPage& p) {
        TLineAttrb& l = Line(p, okLine, {{100, 100}, {100, 100}}).fLineAttrb[0];
        l.fLineArrow1 = 1;
        l.fLineArrow2 = 3;
        TLineAttrb& m = Line(p, okLine, {{50, 150}, {50, 150}}).fLineAttrb[0];
        m.fLineArrow1 = 7;
        m.fLineArrow2 = 2;
    }) << TProbes{{100, 96, kBlack}, {50, 147, kWhite}, {46, 150, kWhite}};
    // The start square around (20, 20) has a half-side of 6 + 2 = 8, which covers (25, 15). The
    // end triangle's tip lies at 150 + 9, which covers (155, 100). (20, 60) lies on the first
    // segment itself.
    QTest::newRow("polyline ends") << TPageSetup([](TScreenPage& p) {
        TLineAttrb& l = Line(p, okLines, {{20, 20}, {20, 100}, {150, 100}}).fLineAttrb[0];
        l.fLineWidth = 2;
        l.fLineArrow1 = 4;
        l.fLineArrow2 = 1;
    }) << TProbes{{25, 15, kBlack}, {155, 100, kBlack}, {20, 60, kBlack}};
}

// Each row gets a fresh page, so objects from earlier rows never show up in its image.
void TestArrowsText::heads() {
    QFETCH(TPageSetup, setup);
    QFETCH(TProbes, probes);
    TScreenPage page = Page();
    setup(page);
    KRV_PROBE(Render(page, 200), probes, 40);
}

void TestArrowsText::arcCurve() {
    TScreenPage page = Page();
    // The three points make a curve whose top is level at (100, 40). Pixels 8 to each side at y 40
    // are therefore ink, while (100, 60), below the top, stays white.
    Line(page, okArcLine, {{20, 100}, {100, 40}, {180, 100}}).fLineAttrb[0].fLineWidth = 3;
    // Two points make a straight line along y 170.
    Line(page, okArcLine, {{20, 170}, {180, 170}}).fLineAttrb[0].fLineWidth = 3;
    // Through its three points, level at the middle one; two points: a straight line.
    KRV_PROBE(Render(page, 200),
              (TProbes{{100, 40, kBlack},
                       {92, 40, kBlack},
                       {108, 40, kBlack},
                       {100, 60, kWhite},
                       {100, 170, kBlack}}),
              60);
}

void TestArrowsText::textInBox() {
    TScreenPage page = Page();
    Text(page, "Hello");
    const QImage img = Render(page, 200);
    // The empty strips stop 2 pixels short of the box's top (40) and bottom (120), so the text
    // stays inside the box vertically.
    QVERIFY(InkCount(img, kTextBox) > 20);
    QCOMPARE(InkCount(img, QRect(0, 0, 200, 38)), 0);
    QCOMPARE(InkCount(img, QRect(0, 122, 200, 78)), 0);
}

// Alignments go into the rows as ints and are cast back to TTextAlign in textAlignment.
void TestArrowsText::textAlignment_data() {
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("v");
    QTest::addColumn<QRect>("where");
    const auto leading = static_cast<int>(TTextAlign::Leading);
    const auto centre = static_cast<int>(TTextAlign::Center);
    const auto trailing = static_cast<int>(TTextAlign::Trailing);
    // Each region is a 30 x 20 window. Leading/top sits at the box's top-left corner,
    // centre/middle holds the box centre (100, 80), and trailing/bottom ends at the box's
    // bottom-right corner (160, 120).
    QTest::newRow("leading top") << leading << leading << QRect(40, 40, 30, 20);
    QTest::newRow("centre middle") << centre << centre << QRect(85, 70, 30, 20);
    QTest::newRow("trailing bottom") << trailing << trailing << QRect(130, 100, 30, 20);
}

void TestArrowsText::textAlignment() {
    QFETCH(int, h);
    QFETCH(int, v);
    QFETCH(QRect, where);
    TScreenPage page = Page();
    TJDrawObject1& o = Text(page, "ab");
    o.fTextHAlign = static_cast<TTextAlign>(h);
    o.fTextVAlign = static_cast<TTextAlign>(v);
    const QPointF c = InkCentre(Render(page, 200), kTextBox);
    // On failure the message prints the measured ink centre.
    QVERIFY2(where.contains(c.toPoint()),
             qPrintable(QStringLiteral("ink centre %1, %2").arg(c.x()).arg(c.y())));
}

void TestArrowsText::textWraps() {
    // Words wrap at the box's width: the text grows downwards, not beyond the box's sides.
    TScreenPage page = Page();
    TJDrawObject1& o = Text(page, "one two three four five six");
    o.fTextVAlign = TTextAlign::Leading;
    const QImage img = Render(page, 200);
    // x 0-39 and x 161-199 lie outside the box's sides (40 to 160). Text that did not wrap would
    // run into them.
    QCOMPARE(InkCount(img, QRect(0, 0, 40, 200)) + InkCount(img, QRect(161, 0, 39, 200)), 0);
    // With top alignment the first line sits near y 40, so ink at y 60-80 shows a second line.
    QVERIFY(InkCount(img, QRect(40, 60, 120, 20)) > 0);
}

void TestArrowsText::textTurnsWithObject() {
    // A quarter turn about (100, 100) of a wide, short box: the text stands upright.
    TScreenPage page = Page();
    TJDrawObject1& o = Text(page, "MMMMMM");
    // The box's centre is (100, 100). A quarter turn maps the 120 x 20 box onto x 90-110, y
    // 40-160.
    o.SetBox(40, 90, 120, 20);
    o.fAngle = 90;
    const QImage img = Render(page, 200);
    QVERIFY(InkCount(img, QRect(90, 40, 20, 120)) > 20);
    // The side strips lie where the unturned text would be, so they must stay empty.
    QCOMPARE(InkCount(img, QRect(20, 80, 65, 40)) + InkCount(img, QRect(115, 80, 65, 40)), 0);
}

void TestArrowsText::textDrawsNothing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRgb>("colour");
    QTest::newRow("empty text") << QString() << kBlue;
    // A text colour of 0 is meant to be treated as unset, and no ink is expected.
    QTest::newRow("colour never set") << QStringLiteral("Hello") << QRgb(0);
}

void TestArrowsText::textDrawsNothing() {
    QFETCH(QString, text);
    QFETCH(QRgb, colour);
    TScreenPage page = Page();
    Text(page, text.toStdString()).fTextAttrb[0].fTextColor = colour;
    QCOMPARE(InkCount(Render(page, 200), QRect(0, 0, 200, 200)), 0);
}

void TestArrowsText::textOfAnyFontSize_data() {
    QTest::addColumn<int>("size");
    // ink -1 checks nothing but that rendering returns an image.
    QTest::addColumn<int>("ink");  // -1: only that it paints at all
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("negative") << -12 << 0;
    QTest::newRow("normal") << 12 << 1;
    QTest::newRow("huge") << 2000000000 << -1;
}

void TestArrowsText::textOfAnyFontSize() {
    QFETCH(int, size);
    QFETCH(int, ink);
    TScreenPage page = Page();
    Text(page, "Hi").fTextSize = size;
    const QImage img = Render(page, 200);
    QVERIFY(!img.isNull());
    // ink 1 expects more than 3 ink pixels, and ink 0 expects at most 3.
    if (ink >= 0) QCOMPARE(InkCount(img, QRect(0, 0, 200, 200)) > 3, ink == 1);
}

}  // namespace krv

// The #include of the .moc file below is needed because the Q_OBJECT class is declared in this
// .cpp file.
KRV_QTEST_MAIN(krv::TestArrowsText)
#include "test_arrows_text.moc"
