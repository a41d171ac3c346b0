// Arrow-head and arc-curve geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ArcCurve.h"
#include "ArrowHead.h"

namespace krv {
namespace {

using Points = std::vector<TPointF>;

// Uses ASSERT for the length so a size mismatch ends the test before the loop indexes past either
// vector. Each coordinate then gets a 1e-4 tolerance, and a failure names the index of the point.
void ExpectPoints(const Points& got, const Points& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-4) << "point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-4) << "point " << i;
    }
}

// One ArrowHeadOf call and its expected result. kind is the head code, P is the end that carries
// the head, Q is the neighbouring point that gives the direction, lw is the line width, and shape
// and points are the expected kind and vertices in order.
struct HeadCase {
    const char* name;
    int32_t kind;
    TPointF P, Q;
    int32_t lw;
    TArrowHead::TKind shape;
    Points points;
};

class HeadShape : public testing::TestWithParam<HeadCase> {};

TEST_P(HeadShape, Geometry) {
    const HeadCase& c = GetParam();
    // Sizes grow with lw. A triangle's tip lies 7 + lw beyond P, its base 7 + lw before P, and its
    // half-width is 6 + lw. So lw 1 gives 8 and 7, lw 3 gives 10 and 9, and lw 0 gives a half-size
    // of 6.
    const TArrowHead h = ArrowHeadOf(c.kind, c.P, c.Q, c.lw);
    EXPECT_EQ(h.kind, c.shape);
    ExpectPoints(h.points, c.points);
}

// A horizontal line from (0, 0) to (100, 0) has its end at P = (100, 0); n points down.
INSTANTIATE_TEST_SUITE_P(
    ArrowHeads, HeadShape,
    testing::Values(HeadCase{"triangle",
                             1,
                             {100, 0},
                             {0, 0},
                             1,
                             TArrowHead::hkFillPolygon,
                             {{108, 0}, {92, 7}, {92, -7}}},
                    HeadCase{"triangle_at_start",
                             1,
                             {0, 0},
                             {100, 0},
                             1,
                             TArrowHead::hkFillPolygon,
                             {{-8, 0}, {8, -7}, {8, 7}}},
                    HeadCase{"open_v",
                             2,
                             {100, 0},
                             {0, 0},
                             1,
                             TArrowHead::hkStrokePath,
                             {{88, -5}, {100, 0}, {88, 5}}},
                    HeadCase{"half_v_left_wing",
                             6,
                             {100, 0},
                             {0, 0},
                             1,
                             TArrowHead::hkStrokePath,
                             {{88, -5}, {100, 0}}},
                    HeadCase{"wider_line_grows",
                             1,
                             {100, 0},
                             {0, 0},
                             3,
                             TArrowHead::hkFillPolygon,
                             {{110, 0}, {90, 9}, {90, -9}}},
                    // Kinds 3 and 4 stay upright on a diagonal line; 7 turns with it.
                    HeadCase{"diamond_upright",
                             3,
                             {10, 10},
                             {0, 0},
                             1,
                             TArrowHead::hkFillPolygon,
                             {{10, 3}, {3, 10}, {10, 17}, {17, 10}}},
                    HeadCase{"square_upright",
                             4,
                             {10, 10},
                             {0, 0},
                             1,
                             TArrowHead::hkFillPolygon,
                             {{3, 3}, {17, 3}, {17, 17}, {3, 17}}},
                    HeadCase{"diamond_turned",
                             7,
                             {100, 0},
                             {0, 0},
                             1,
                             TArrowHead::hkFillPolygon,
                             {{100, -7}, {93, 0}, {100, 7}, {107, 0}}},
                    HeadCase{"width_zero_sizes",
                             3,
                             {0, 0},
                             {5, 0},
                             0,
                             TArrowHead::hkFillPolygon,
                             {{0, -6}, {-6, 0}, {0, 6}, {6, 0}}},
                    HeadCase{"unknown_kind", 8, {100, 0}, {0, 0}, 1, TArrowHead::hkNone, {}},
                    // Coincident end points: only the kinds that need a direction are left out.
                    HeadCase{"same_points_triangle", 1, {5, 5}, {5, 5}, 1, TArrowHead::hkNone, {}},
                    HeadCase{"same_points_v", 2, {5, 5}, {5, 5}, 1, TArrowHead::hkNone, {}},
                    HeadCase{"same_points_half_v", 6, {5, 5}, {5, 5}, 1, TArrowHead::hkNone, {}},
                    HeadCase{"same_points_turned", 7, {5, 5}, {5, 5}, 1, TArrowHead::hkNone, {}},
                    HeadCase{"same_points_diamond",
                             3,
                             {5, 5},
                             {5, 5},
                             1,
                             TArrowHead::hkFillPolygon,
                             {{5, -2}, {-2, 5}, {5, 12}, {12, 5}}}),
    [](const testing::TestParamInfo<HeadCase>& i) { return std::string(i.param.name); });

// Kind 5 is drawn even with P == Q. Its radius is lw + 9, so 12 for width 3, and its centre is P.
TEST(ArrowHeads, CircleRadiusGrowsWithWidth) {
    const TArrowHead h = ArrowHeadOf(5, {100, 0}, {100, 0}, 3);
    EXPECT_EQ(h.kind, TArrowHead::hkFillCircle);
    EXPECT_EQ(h.radius, 12);
    EXPECT_EQ(h.centre, (TPointF{100, 0}));
}

// The third argument picks the end. true takes the start, with P = first point and Q = second
// point; false takes the last two points.
TEST(ArrowHeads, EndsUseTheFirstAndLastSegments) {
    TJDrawObject1 o;
    o.fPoints = {{0, 0}, {0, 50}, {50, 50}};
    // At the start the line comes from (0, 50) going up; at the end from the left.
    ExpectPoints(ArrowHeadAt(o, 1, true, 1).points, {{0, -8}, {7, 8}, {-7, 8}});
    ExpectPoints(ArrowHeadAt(o, 1, false, 1).points, {{58, 50}, {42, 57}, {42, 43}});
    // With one point left there is no segment, so even kind 3 gives nothing here, though it is
    // drawn for coincident points.
    o.fPoints.resize(1);
    EXPECT_EQ(ArrowHeadAt(o, 3, false, 1).kind, TArrowHead::hkNone);
}

TEST(ArcCurve, PassesThroughItsPointsLevelAtTheMiddle) {
    // Only the first three points shape the arc; the fourth, (500, 500), has no effect on any
    // checked field.
    const auto a = ArcCurveOf({{0, 0}, {50, 50}, {100, 0}, {500, 500}});
    ASSERT_TRUE(a && a->curved);
    EXPECT_EQ(a->p0, (TPointF{0, 0}));
    EXPECT_EQ(a->p1, (TPointF{50, 50}));
    EXPECT_EQ(a->p2, (TPointF{100, 0}));
    // The control points around P1 lie on a horizontal line through it.
    EXPECT_EQ(a->c1, (TPointF{25, 50}));
    EXPECT_EQ(a->c2, (TPointF{75, 50}));
}

// Two points give a result with curved false, with p0 and p2 as the ends. A single point gives an
// empty result, which tests false.
TEST(ArcCurve, TwoPointsAreAStraightLineFewerAreNothing) {
    const auto a = ArcCurveOf({{1, 2}, {3, 4}});
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->curved);
    EXPECT_EQ(a->p0, (TPointF{1, 2}));
    EXPECT_EQ(a->p2, (TPointF{3, 4}));
    EXPECT_FALSE(ArcCurveOf({{1, 2}}));
}

}  // namespace
}  // namespace krv
