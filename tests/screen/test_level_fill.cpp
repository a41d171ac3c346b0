// Level-fill fraction and region.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "LevelFill.h"

namespace krv {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct RatioCase {
    const char* name;
    float value, max, min;
    // nullopt means the inputs give no usable ratio.
    std::optional<float> r;
};

class Ratio : public testing::TestWithParam<RatioCase> {};

TEST_P(Ratio, OfValueMaxMin) {
    const RatioCase& c = GetParam();
    // The expected ratio is (value - min) / (max - min), held at 1 above and at -1 below.
    const std::optional<float> r = LevelRatio({c.value, c.max, c.min});
    ASSERT_EQ(r.has_value(), c.r.has_value());
    if (r) {
        EXPECT_FLOAT_EQ(*r, *c.r);
    }
}

INSTANTIATE_TEST_SUITE_P(
    LevelFill, Ratio,
    testing::Values(RatioCase{"quarter", 25, 100, 0, 0.25f},
                    RatioCase{"offset_range", 30, 40, 20, 0.5f},
                    RatioCase{"reversed_range", 25, 0, 100, 0.75f},
                    RatioCase{"above_max_is_whole", 150, 100, 0, 1.0f},
                    RatioCase{"below_min_keeps_its_sign", -10, 100, 0, -0.1f},
                    RatioCase{"far_below_is_a_whole_turn_back", -1000, 100, 0, -1.0f},
                    RatioCase{"equal_bounds_value_at_max", 5, 5, 5, 1.0f},
                    RatioCase{"equal_bounds_value_above", 9, 5, 5, 1.0f},
                    RatioCase{"equal_bounds_value_below", 4, 5, 5, 0.0f},
                    RatioCase{"tiny_range_no_infinity", 1, 1e-38f, 0, 1.0f},
                    RatioCase{"infinite_value", kInf, 100, 0, 1.0f},
                    RatioCase{"nan_value", kNaN, 100, 0, std::nullopt},
                    RatioCase{"nan_max", 5, kNaN, 0, std::nullopt},
                    RatioCase{"infinite_bounds", 0, kInf, -kInf, std::nullopt}),
    [](const testing::TestParamInfo<RatioCase>& i) { return std::string(i.param.name); });

// The expected region lists its fields in TLevelRegion's order: kind, the rectangle's x0, y0, x1
// and y1, then the pie's start and sweep in degrees.
struct RegionCase {
    const char* name;
    int32_t dir;
    float r;
    TLevelRegion want;
};

class Region : public testing::TestWithParam<RegionCase> {};

TEST_P(Region, OfDirection) {
    const RegionCase& c = GetParam();
    // The box is 40 wide and 100 tall.
    const TLevelRegion g = LevelRegionOf(c.dir, c.r, 40, 100);
    ASSERT_EQ(g.kind, c.want.kind);
    // Only the fields that belong to the returned kind are compared; an empty region carries none.
    if (g.kind == TLevelRegion::lrRect) {
        EXPECT_FLOAT_EQ(g.x0, c.want.x0);
        EXPECT_FLOAT_EQ(g.y0, c.want.y0);
        EXPECT_FLOAT_EQ(g.x1, c.want.x1);
        EXPECT_FLOAT_EQ(g.y1, c.want.y1);
    } else if (g.kind == TLevelRegion::lrPie) {
        EXPECT_FLOAT_EQ(g.startDeg, c.want.startDeg);
        EXPECT_FLOAT_EQ(g.sweepDeg, c.want.sweepDeg);
    }
}

using R = TLevelRegion;
// On the 40 x 100 box, a quarter rising from the bottom spans y 75 to 100, one growing right spans
// x 0 to 10, and one growing left spans x 30 to 40. Pies start at -90 degrees and sweep the ratio
// times 360, so direction 5 with -0.25 sweeps -90 like direction 4 with 0.25. A rectangle keeps
// nothing for a zero or negative ratio, and directions 6 and -1 give nothing.
INSTANTIATE_TEST_SUITE_P(
    LevelFill, Region,
    testing::Values(RegionCase{"rises_from_bottom", 0, 0.25f, {R::lrRect, 0, 75, 40, 100}},
                    RegionCase{"falls_from_top", 1, 0.25f, {R::lrRect, 0, 0, 40, 25}},
                    RegionCase{"grows_right", 2, 0.25f, {R::lrRect, 0, 0, 10, 100}},
                    RegionCase{"grows_left", 3, 0.25f, {R::lrRect, 30, 0, 40, 100}},
                    RegionCase{"whole", 0, 1.0f, {R::lrRect, 0, 0, 40, 100}},
                    RegionCase{"negative_keeps_nothing", 0, -0.1f, {R::lrEmpty}},
                    RegionCase{"zero_keeps_nothing", 2, 0.0f, {R::lrEmpty}},
                    RegionCase{"pie_counter_clockwise", 4, 0.25f, {R::lrPie, 0, 0, 0, 0, -90, -90}},
                    RegionCase{"pie_clockwise", 5, 0.25f, {R::lrPie, 0, 0, 0, 0, -90, 90}},
                    RegionCase{
                        "pie_negative_turns_back", 5, -0.25f, {R::lrPie, 0, 0, 0, 0, -90, -90}},
                    RegionCase{"pie_zero", 5, 0.0f, {R::lrEmpty}},
                    RegionCase{"unknown_direction", 6, 0.5f, {R::lrEmpty}},
                    RegionCase{"negative_direction", -1, 0.5f, {R::lrEmpty}}),
    [](const testing::TestParamInfo<RegionCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace krv
