// Arithmetic of the zoom and pan host.
#include <gtest/gtest.h>

#include "ZoomMath.h"

namespace krv {
namespace {

struct FitCase {
    const char* name;
    double hostW, hostH;
    int32_t pageW, pageH;
    double w, h;
};

class Fit : public testing::TestWithParam<FitCase> {};

// FitSize scales the page by one factor on both axes, so each expected size keeps the page's 4:3
// or other aspect ratio.
TEST_P(Fit, Size) {
    const FitCase& c = GetParam();
    const TZoomSize z = FitSize(c.hostW, c.hostH, c.pageW, c.pageH);
    EXPECT_DOUBLE_EQ(z.w, c.w);
    EXPECT_DOUBLE_EQ(z.h, c.h);
}

// Traced: small_host scales by min(320 / 640, 480 / 480) = 0.5 to 320 x 240, and large_host by
// min(1920 / 640, 1080 / 480) = 2.25 to 1440 x 1080, so fitting also enlarges. A zero or negative
// side of page or host gives 0 x 0.
INSTANTIATE_TEST_SUITE_P(Zoom, Fit,
                         testing::Values(FitCase{"wide_host", 1280, 480, 640, 480, 640, 480},
                                         FitCase{"tall_host", 640, 1000, 640, 480, 640, 480},
                                         FitCase{"small_host", 320, 480, 640, 480, 320, 240},
                                         FitCase{"large_host", 1920, 1080, 640, 480, 1440, 1080},
                                         FitCase{"empty_page", 800, 600, 0, 480, 0, 0},
                                         FitCase{"negative_page", 800, 600, 640, -1, 0, 0},
                                         FitCase{"empty_host", 0, 600, 640, 480, 0, 0}),
                         [](const testing::TestParamInfo<FitCase>& i) {
                             return std::string(i.param.name);
                         });

// chartW is the page width before the step and delta the wheel or pinch step; w and h are the size
// expected afterwards.
struct ZoomCase {
    const char* name;
    double chartW, delta;
    double w, h;
};

class Wheel : public testing::TestWithParam<ZoomCase> {};

// A 640 x 480 page fitted to 640 x 480.
TEST_P(Wheel, Size) {
    // The width moves by delta pixels, and the height follows at 480 / 640 of it. The result is
    // held between the fit width and twice the fit width.
    const ZoomCase& c = GetParam();
    const TZoomSize z = ZoomedSize(c.chartW, c.delta, 640, 480, {640, 480});
    EXPECT_DOUBLE_EQ(z.w, c.w);
    EXPECT_DOUBLE_EQ(z.h, c.h);
}

// Traced: one_notch_up gives 640 + 120 = 760 wide and 760 * 480 / 640 = 570 high. In
// notch_down_from_fit, 640 - 120 = 520 is held at the fit of 640. In stops_at_twice_fit, 1240 +
// 120 = 1360 is held at 1280, twice the fit.
INSTANTIATE_TEST_SUITE_P(Zoom, Wheel,
                         testing::Values(ZoomCase{"one_notch_up", 640, 120, 760, 570},
                                         ZoomCase{"notch_down_from_fit", 640, -120, 640, 480},
                                         ZoomCase{"notch_down", 1000, -120, 880, 660},
                                         ZoomCase{"stops_at_twice_fit", 1240, 120, 1280, 960},
                                         ZoomCase{"at_twice_fit", 1280, 120, 1280, 960},
                                         ZoomCase{"pinch_by_fifty", 700, 50, 750, 562.5}),
                         [](const testing::TestParamInfo<ZoomCase>& i) {
                             return std::string(i.param.name);
                         });

// Zero page and fit sizes must give 0 x 0 rather than some scaled size.
TEST(Zoom, EmptyPageStaysEmpty) {
    const TZoomSize z = ZoomedSize(0, 120, 0, 0, {0, 0});
    EXPECT_EQ(z.w, 0);
    EXPECT_EQ(z.h, 0);
}

TEST(Zoom, FitIsCentredWithEqualMargins) {
    // A 640 x 480 page in a 1280 x 480 host leaves (1280 - 640) / 2 = 320 on each side. The panel
    // fills the host, so nothing is scrolled.
    const TPanelLayout l = PanelLayout(1280, 480, 640, 480, {640, 240}, {0.5, 0.5}, {0, 0});
    EXPECT_EQ(l.marginX, 320);
    EXPECT_EQ(l.marginY, 0);
    EXPECT_EQ(l.panelW, 1280);
    EXPECT_EQ(l.panelH, 480);
    EXPECT_EQ(l.chartW, 640);
    EXPECT_EQ(l.scrollX, 0);
    EXPECT_EQ(l.scrollY, 0);
}

struct KeepCase {
    const char* name;
    double ww, hh;    // zoomed page
    double sfx, sfy;  // mouse on the screen
    double cfx, cfy;  // page fraction under it
};

class KeepUnderMouse : public testing::TestWithParam<KeepCase> {};

// Host of 640 x 480 at screen (100, 50), the page already larger than the view (no margins
// before): after the layout the page fraction shows at the mouse on each axis on which the
// page is larger than the view, and the page is centred on the others.
TEST_P(KeepUnderMouse, Point) {
    const KeepCase& c = GetParam();
    const TZoomPoint host{100, 50};
    // The mouse screen point and the page fraction under it are passed in so that the layout can
    // choose the scroll that puts that fraction back under the mouse.
    const TPanelLayout l = PanelLayout(640, 480, c.ww, c.hh, {c.sfx, c.sfy}, {c.cfx, c.cfy}, host);
    // shownX is where the fraction cfx of the page lands on screen after the layout: host origin
    // plus margin plus the offset inside the page, less the scroll.
    const double shownX = host.x + l.marginX + c.ww * c.cfx - l.scrollX;
    const double shownY = host.y + l.marginY + c.hh * c.cfy - l.scrollY;
    if (c.ww > 640) {
        EXPECT_DOUBLE_EQ(shownX, c.sfx);
    } else {
        EXPECT_DOUBLE_EQ(l.marginX, (640 - c.ww) / 2);
    }
    if (c.hh > 480) {
        EXPECT_DOUBLE_EQ(shownY, c.sfy);
    } else {
        EXPECT_DOUBLE_EQ(l.marginY, (480 - c.hh) / 2);
    }
}

// Traced: in both_axes, 0.4 * 1000 = 400 into the page must show at host x 400 - 100 = 300, so
// scrollX is 100. In y, 0.45 * 750 = 337.5 under 300 - 50 = 250 gives 87.5. In narrow_page_centred
// the page is 600 < 640 wide, so marginX is 20.
INSTANTIATE_TEST_SUITE_P(
    Zoom, KeepUnderMouse,
    testing::Values(KeepCase{"both_axes", 1000, 750, 400, 300, 0.4, 0.45},
                    KeepCase{"at_an_edge", 1280, 960, 100, 50, 0.0, 0.0},
                    KeepCase{"narrow_page_centred", 600, 900, 400, 300, 0.5, 0.3},
                    KeepCase{"short_page_centred", 900, 400, 250, 300, 0.2, 0.5}),
    [](const testing::TestParamInfo<KeepCase>& i) { return std::string(i.param.name); });

struct BarsCase {
    const char* name;
    double ww, hh;  // page in a host of 640 x 480, bars 15 thick
    bool hbar, vbar;
    double w, h;  // what shows of the page
};

class Bars : public testing::TestWithParam<BarsCase> {};

TEST_P(Bars, View) {
    const BarsCase& c = GetParam();
    const TZoomView v = ViewBesideBars(640, 480, c.ww, c.hh, 15, 15);
    EXPECT_EQ(v.hbar, c.hbar);
    EXPECT_EQ(v.vbar, c.vbar);
    EXPECT_DOUBLE_EQ(v.w, c.w);
    EXPECT_DOUBLE_EQ(v.h, c.h);
}

// A bar appears when the page exceeds the room left beside the other bar. In
// higher_takes_the_width, 600 > 480 brings the vertical bar, leaving 640 - 15 = 625 wide, and 630
// > 625 then brings the horizontal bar. In wider_only, 400 fits in 480 - 15 = 465, so there is one
// bar.
INSTANTIATE_TEST_SUITE_P(
    Zoom, Bars,
    testing::Values(BarsCase{"fits", 640, 480, false, false, 640, 480},
                    BarsCase{"larger_both", 760, 570, true, true, 625, 465},
                    BarsCase{"higher_only", 500, 600, false, true, 625, 480},
                    BarsCase{"higher_takes_the_width", 630, 600, true, true, 625, 465},
                    BarsCase{"wider_takes_the_height", 700, 470, true, true, 625, 465},
                    BarsCase{"wider_only", 700, 400, true, false, 640, 465}),
    [](const testing::TestParamInfo<BarsCase>& i) { return std::string(i.param.name); });

// With a fit width of 640, the boundary lies between 704 and 705, a tenth above the fit. From
// there up, a double-click no longer zooms in.
TEST(Zoom, DoubleClickZoomsInOnlyNearTheFit) {
    EXPECT_TRUE(DoubleClickZoomsIn(640, 640));
    EXPECT_TRUE(DoubleClickZoomsIn(704, 640));
    EXPECT_FALSE(DoubleClickZoomsIn(705, 640));
    EXPECT_FALSE(DoubleClickZoomsIn(960, 640));
}

TEST(Zoom, ChartFraction) {
    // The fraction is the mouse offset from the chart origin over the chart size: (300 - 100) /
    // 800 = 0.25 and (200 - 100) / 400 = 0.25. A zero-sized chart gives the middle, 0.5.
    const TZoomPoint cf = ChartFraction({300, 200}, {100, 100}, 800, 400);
    EXPECT_DOUBLE_EQ(cf.x, 0.25);
    EXPECT_DOUBLE_EQ(cf.y, 0.25);
    const TZoomPoint mid = ChartFraction({300, 200}, {100, 100}, 0, 0);
    EXPECT_DOUBLE_EQ(mid.x, 0.5);
    EXPECT_DOUBLE_EQ(mid.y, 0.5);
}

}  // namespace
}  // namespace krv
