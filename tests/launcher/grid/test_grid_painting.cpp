// The default painting of a cell and the owner's drawing after it.
#include <QImage>
#include <QPainter>

#include "GridFixture.h"

namespace krv::test {
namespace {

// Every image from Paint is this size, so sample points like (5,10) lie inside the cell; its QRect
// centre is (29,9).
constexpr QRect kCell(0, 0, 60, 20);

// Fills the image with magenta first so untouched pixels stay distinguishable, and takes the fixed
// flag from the grid, overriding the caller's.
QImage Paint(TMOStringGrid& grid, int col, int row, TGridDrawState state = {}) {
    QImage img(kCell.size(), QImage::Format_ARGB32);
    img.fill(Qt::magenta);
    QPainter p(&img);
    state.fixed = grid.Grid().IsFixed(col, row);
    grid.PaintCell(p, col, row, kCell, state);
    return img;
}

// Only "1" ticks the box: "0", "", "yes" and "11" must each paint exactly the "0" image.
TEST_F(GridWidgetTest, CheckBoxTickedOnlyByExactOne) {
    grid.Grid().SetCell(1, 1, "0");
    const QImage clear = Paint(grid, 1, 1);
    grid.Grid().SetCell(1, 1, "1");
    const QImage ticked = Paint(grid, 1, 1);
    EXPECT_NE(clear, ticked);
    for (const char* other : {"", "yes", "11"}) {
        grid.Grid().SetCell(1, 1, other);
        EXPECT_EQ(Paint(grid, 1, 1), clear) << '"' << other << '"';
    }
}

// The pixels of a cell that differ from its background.
QRect Drawn(const QImage& img, const QColor& background) {
    // Unions a 1x1 rect per differing pixel into their bounding box; the result is an empty QRect
    // when none differ.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != background) box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(GridWidgetTest, CheckBoxIsASquareCentredInTheCell) {
    // Every pixel off the cell's brush colour counts, so the box is the check box's extent, ticked
    // or clear.
    const QColor background = grid.Grid().GetBrushColor(1, 1);
    for (const char* text : {"1", "0"}) {
        grid.Grid().SetCell(1, 1, text);
        const QRect box = Drawn(Paint(grid, 1, 1), background);
        // An empty box would pass the size checks with zero width and height, so the test stops
        // here instead.
        ASSERT_FALSE(box.isEmpty()) << text;
        EXPECT_LE(box.width(), 14) << text;
        EXPECT_LE(box.height(), 14) << text;
        EXPECT_NEAR(box.center().x(), kCell.center().x(), 1) << text;
        EXPECT_NEAR(box.center().y(), kCell.center().y(), 1) << text;
    }
}

TEST_F(GridWidgetTest, StripedRowsPaintTheStripeColour) {
    grid.Grid().SetGridStyle(TMOGridStyle::mgsStriped);
    grid.Grid().SetStripeColor(Qt::yellow);
    grid.Grid().SetGridColor(Qt::white);
    // Row 2 shows the stripe colour; rows 1 and 3 show the colour given to SetGridColor.
    EXPECT_EQ(Paint(grid, 2, 2).pixelColor(5, 10), QColor(Qt::yellow));
    EXPECT_EQ(Paint(grid, 2, 1).pixelColor(5, 10), QColor(Qt::white));
    EXPECT_EQ(Paint(grid, 2, 3).pixelColor(5, 10), QColor(Qt::white));
}

TEST_F(GridWidgetTest, OwnerDrawsAfterTheDefaultInsideAOnePixelBorder) {
    TMOGridColumn c = grid.Grid().Column(2);
    c.Color = Qt::green;
    grid.Grid().SetColumn(2, c);
    QRect got;
    grid.OnDrawCell = [&](QPainter& p, int, int, QRect& r, TGridDrawState) {
        got = r;
        p.fillRect(r, Qt::blue);
    };
    const QImage img = Paint(grid, 2, 1);
    // With default drawing on, the owner gets the cell shrunk by a pixel on each side, (1,1) to
    // (58,18), so pixel (0,0) keeps the default painting's green.
    EXPECT_EQ(got, kCell.adjusted(1, 1, -1, -1));
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::green)) << "the default painting's border";
    EXPECT_EQ(img.pixelColor(5, 10), QColor(Qt::blue));

    grid.DefaultDrawing = false;
    const QImage ownerOnly = Paint(grid, 2, 1);
    // Without default drawing the owner gets the whole cell and paints its corner as well.
    EXPECT_EQ(got, kCell);
    EXPECT_EQ(ownerOnly.pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(GridWidgetTest, HeldPushButtonLooksPressed) {
    grid.Grid().SetCell(3, 1, "Go");
    const QImage raised = Paint(grid, 3, 1);
    grid.FButtonDown = QPoint(3, 1);
    EXPECT_NE(Paint(grid, 3, 1), raised);
    // QPoint(0,0) stands for no held button and brings back the raised image.
    grid.FButtonDown = QPoint(0, 0);
    EXPECT_EQ(Paint(grid, 3, 1), raised);
}

TEST_F(GridWidgetTest, PushButtonCaptionFollowsTheColumnsVerticalAlignment) {
    grid.Grid().SetCell(3, 1, "Go");
    auto paintAligned = [&](TAlignmentV v) {
        TMOGridColumn c = grid.Grid().Column(3);
        c.AlignmentV = v;
        grid.Grid().SetColumn(3, c);
        return Paint(grid, 3, 1);
    };
    EXPECT_NE(paintAligned(TAlignmentV::tavTop), paintAligned(TAlignmentV::tavBottom));
}

TEST_F(GridWidgetTest, AmpersandIsShownAsItself) {
    // With prefix processing "A&&B" would look like "A&B".
    grid.Grid().SetCell(2, 1, "A&B");
    const QImage one = Paint(grid, 2, 1);
    grid.Grid().SetCell(2, 1, "A&&B");
    EXPECT_NE(Paint(grid, 2, 1), one);
}

TEST_F(GridWidgetTest, TextColourHook) {
    grid.Grid().SetCell(2, 1, "WWWW");
    const QImage plain = Paint(grid, 2, 1);
    // Only the first colour is changed; the second is left as passed.
    grid.fDoTextColor = [](int, int, QColor& cl1, QColor&) { cl1 = Qt::red; };
    const QImage red = Paint(grid, 2, 1);
    bool sawRed = false;
    for (int y = 0; y < red.height(); ++y)
        for (int x = 0; x < red.width(); ++x) sawRed |= red.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_TRUE(sawRed);
    EXPECT_NE(plain, red);
}

TEST_F(GridWidgetTest, MultiLineHeadingIsCentredWhateverTheAlignment) {
    TMOGridColumn c = grid.Grid().Column(2);
    // The caption holds a backslash and an n, not a newline character, yet must be drawn as two
    // lines.
    c.SetCaption("Top\\nLine");
    c.FixAlignmentV = TAlignmentV::tavTop;
    grid.Grid().SetColumn(2, c);
    QImage img(60, 60, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        TGridDrawState st;
        st.fixed = true;
        grid.PaintCell(p, 2, 0, QRect(0, 0, 60, 60), st);
    }
    const QColor face = img.pixelColor(30, 2);
    int first = -1, last = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != face) {
                if (first < 0) first = y;
                last = y;
            }
    ASSERT_GE(first, 0);
    const int lineHeight = QFontMetrics(c.FixCellFont).height();
    // A drawn span taller than one line means two lines; its middle within 4 of 30 means it is
    // centred in the 60-pixel cell although FixAlignmentV is top.
    EXPECT_GT(last - first, lineHeight) << "two lines";
    EXPECT_NEAR((first + last) / 2.0, 30, 4) << "centred vertically";
}

}  // namespace
}  // namespace krv::test
