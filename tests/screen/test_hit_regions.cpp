// Which objects a paint leaves clickable, and where.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "HitRegion.h"
#include "PaintRules.h"
#include "ScreenWriter.h"

namespace krv {
namespace {

// One table row: an object kind, an optional setup, and the expected results of the region check
// and the two probes.
struct HitCase {
    const char* name;
    TObjectKind kind;
    std::function<void(TJDrawObject1&)> setup;
    // Probes in a box from (0, 0) to (100, 100); nothing expected means no region at all.
    bool hasRegion;
    bool centre;  // (50, 50)
    bool corner;  // (95, 5): in the box, outside its ellipse
};

class HitRegion : public testing::TestWithParam<HitCase> {};

TEST_P(HitRegion, Probes) {
    const HitCase& c = GetParam();
    TScreenPage page;
    TJDrawObject1& o = AddObject(page, c.kind, "o");
    o.SetBox(0, 0, 100, 100);
    // Point-based kinds get a triangle inside the box by default so they have geometry. The setup
    // runs afterwards and may replace it.
    if (o.fPoints.empty()) o.fPoints = {{0, 0}, {100, 0}, {100, 100}};
    if (c.setup) c.setup(o);
    const std::optional<TPathData> region = HitRegionOf(o, TMatrix{});
    // Whether a region exists must match hasRegion exactly. When no region is expected, the probes
    // are skipped.
    ASSERT_EQ(region.has_value(), c.hasRegion);
    if (!region) return;
    EXPECT_EQ(PathContains(*region, {50, 50}), c.centre);
    EXPECT_EQ(PathContains(*region, {95, 5}), c.corner);
    // A point to the right of the box must never be inside the region, in any row.
    EXPECT_FALSE(PathContains(*region, {105, 50}));
}

auto Shadow = [](TJDrawObject1& o) { o.fShadow.Visible = true; };
auto NoBackground = [](TJDrawObject1& o) { o.fBrushAttrb[0].fBkColorEnable = 0; };

// A shadow or a gradient sends a case down the full route, where even an ellipse's region is its
// whole box. That is why the corner probe hits in "full_ellipse_is_the_box" but not on the fast
// route.
INSTANTIATE_TEST_SUITE_P(
    Regions, HitRegion,
    testing::Values(HitCase{"fast_ellipse_is_curved", okCircle, nullptr, true, true, false},
                    HitCase{"full_ellipse_is_the_box", okCircle, Shadow, true, true, true},
                    HitCase{"fast_block_is_the_box", okBlock, nullptr, true, true, true},
                    // The fast route needs a background colour; the full route does not.
                    HitCase{"fast_without_background", okBlock, NoBackground, false, false, false},
                    HitCase{"full_without_background", okBlock,
                            [](TJDrawObject1& o) {
                                NoBackground(o);
                                o.fBrushAttrb[0].fGradEnable = 1;
                            },
                            true, true, true},
                    HitCase{"polygon_is_its_box", okPolygon,
                            [](TJDrawObject1& o) {
                                // The region still covers (50, 50) and (95, 5), both outside this
                                // small triangle. So a polygon's region comes from its box, not
                                // from its points.
                                o.fPoints = {{0, 0}, {10, 0}, {10, 10}};
                            },
                            true, true, true},
                    HitCase{"level_fill_keeps_the_box", okBlock,
                            [](TJDrawObject1& o) {
                                // A fill value of 0 paints nothing, yet the region still covers
                                // the whole box.
                                o.fFillAttrb = {.fEnable = 1, .fVal = {0, 100, 0}};
                            },
                            true, true, true},
                    HitCase{"line_not_clickable", okLine, nullptr, false, false, false},
                    HitCase{"polyline_not_clickable", okLines, nullptr, false, false, false},
                    HitCase{"arc_not_clickable", okArcLine, nullptr, false, false, false},
                    HitCase{"group_not_clickable", okGroup, nullptr, false, false, false},
                    HitCase{"full_zero_width", okBlock,
                            [](TJDrawObject1& o) {
                                // A zero width combined with a turn leaves no region at all.
                                o.fWidth = 0;
                                o.fAngle = 30;
                            },
                            false, false, false},
                    HitCase{"full_single_point", okPolygon,
                            [](TJDrawObject1& o) {
                                // A single point, sent down the full route by the shadow, gives no
                                // region.
                                o.fPoints.resize(1);
                                o.fShadow.Visible = true;
                            },
                            false, false, false}),
    [](const testing::TestParamInfo<HitCase>& i) { return std::string(i.param.name); });

TEST(HitRegion, RotationTurnsTheBox) {
    TScreenPage page;
    TJDrawObject1& o = AddObject(page, okBlock, "o");
    o.SetBox(0, 0, 100, 20);
    o.fAngle = 90;
    // The matrix turns the object about the centre of its 100 x 20 box.
    const TMatrix m = RotationAbout(o.fAngle, {50, 10});
    const std::optional<TPathData> region = HitRegionOf(o, m);
    ASSERT_TRUE(region);
    // Turned about (50, 10): x 40..60, y -40..60.
    EXPECT_TRUE(PathContains(*region, {50, -30}));
    EXPECT_TRUE(PathContains(*region, {55, 55}));
    // (10, 10) and (90, 10) lie in the unturned box but outside the turned one, so the region must
    // follow the matrix.
    EXPECT_FALSE(PathContains(*region, {10, 10}));
    EXPECT_FALSE(PathContains(*region, {90, 10}));
}

TEST(HitRegion, NonFiniteGeometryHasNone) {
    TScreenPage page;
    TJDrawObject1& o = AddObject(page, okBlock, "o");
    o.SetBox(0, 0, 10, 10);
    // With a NaN angle the geometry is unusable, so HitRegionOf must return an empty optional.
    o.fAngle = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(HitRegionOf(o, TMatrix{}));
}

}  // namespace
}  // namespace krv
