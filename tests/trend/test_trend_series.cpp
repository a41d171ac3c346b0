// Series building from histories: stacked unions with filler points, single points,
// empty histories and value ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TrendSeries.h"
#include "TrendTime.h"

namespace krv {
namespace {

// Builds a pen with only the type and the value range set. The range is 0 to 100 unless given.
TTrendItem Pen(TChartType type, double min = 0, double max = 100) {
    TTrendItem p;
    p.fChartType = type;
    p.fMin = min;
    p.fMax = max;
    return p;
}

// Each pair gives a point's time and value. The other fields of THistItem are the same for every
// point.
THistList Points(std::initializer_list<std::pair<double, double>> pts) {
    THistList h;
    for (const auto& [t, v] : pts) h.push_back(THistItem{t, 253, v, {}});
    return h;
}

// The three times are one minute apart, in DT day units.
const double t0 = DT(2024, 3, 15, 10, 0);
const double t1 = DT(2024, 3, 15, 10, 1);
const double t2 = DT(2024, 3, 15, 10, 2);

TEST(TrendSeries, ChartKeysAreWallClockSeconds) {
    EXPECT_DOUBLE_EQ(ChartKey(DT(1970, 1, 1)), 0.0);
    // 1704067201 is 2024-01-01 00:00:01 as seconds since 1970. KeyDateTime turns a key back into
    // the same DT.
    EXPECT_DOUBLE_EQ(ChartKey(DT(2024, 1, 1, 0, 0, 1)), 1704067201.0);
    EXPECT_NEAR(KeyDateTime(ChartKey(t1)), t1, 1e-9);
}

TEST(TrendSeries, StackedAreasShareTheUnionWithFillerPoints) {
    const THistList a = Points({{t0, 1}, {t1, 2}});
    const THistList b = Points({{t2, 30}, {t1, 20}});  // unsorted on purpose
    const THistList line = Points({{t2, 5}, {t0, 7}});
    // The stacked pens share the sorted union t0, t1, t2. A pen with no point at a time gets a 0
    // there, marked 1 in dummy.
    const auto s =
        BuildSeriesData({Pen(ctStackedArea), Pen(ctLine), Pen(ctStackedArea)}, {&a, &line, &b});
    const std::vector<double> keys{ChartKey(t0), ChartKey(t1), ChartKey(t2)};
    EXPECT_EQ(s[0].keys, keys);
    EXPECT_EQ(s[2].keys, keys);
    EXPECT_EQ(s[0].values, (std::vector<double>{1, 2, 0}));
    EXPECT_EQ(s[0].dummy, (std::vector<uint8_t>{0, 0, 1}));
    EXPECT_EQ(s[2].values, (std::vector<double>{0, 20, 30}));
    EXPECT_EQ(s[2].dummy, (std::vector<uint8_t>{1, 0, 0}));
    // The second stacked pen is drawn on top of the first.
    EXPECT_EQ(s[2].stacked, (std::vector<double>{1, 22, 30}));
    // Other types keep the received order.
    EXPECT_EQ(s[1].keys, (std::vector<double>{ChartKey(t2), ChartKey(t0)}));
}

TEST(TrendSeries, StackedBarsAndAreasStackSeparately) {
    const THistList a = Points({{t0, 1}});
    const THistList b = Points({{t1, 2}});
    const THistList c = Points({{t1, 4}});
    // The bars take the union of a and c only: t0 and t1. Traced, c on a gives 0 + 1 = 1 and 4 + 0
    // = 4. The lone area point is doubled and drawn as a narrow bar.
    const auto s =
        BuildSeriesData({Pen(ctStackedBar), Pen(ctStackedArea), Pen(ctStackedBar)}, {&a, &b, &c});
    EXPECT_EQ(s[0].keys.size(), 2u);
    EXPECT_EQ(s[2].stacked, (std::vector<double>{1, 4}));
    EXPECT_EQ(s[1].values.size(), 2u);  // one point, drawn twice
    EXPECT_TRUE(s[1].narrowBar);
}

TEST(TrendSeries, NaNIsAGapThatTheUpperPensStackOver) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const THistList a = Points({{t0, nan}, {t1, 2}});
    const THistList b = Points({{t0, 5}, {t1, 5}});
    const auto s = BuildSeriesData({Pen(ctStackedArea), Pen(ctStackedArea)}, {&a, &b});
    // The NaN stays NaN in the stacked value. B at t0 stacks over it as if A had nothing there,
    // giving 5; at t1 it gives 5 + 2 = 7.
    EXPECT_TRUE(std::isnan(s[0].stacked[0]));
    EXPECT_EQ(s[1].stacked, (std::vector<double>{5, 7}));
    const TValueRange r = AutoRange(s[0]);
    EXPECT_TRUE(std::isfinite(r.lo) && std::isfinite(r.hi));
}

TEST(TrendSeries, OnePointIsDoubledAndAnEmptyHistoryIsAPlaceholder) {
    const THistList one = Points({{t0, 3}});
    const THistList none;
    // A single point is doubled at the same key. An empty list gives a placeholder 0. A null list
    // leaves the series unfetched and empty.
    const auto s = BuildSeriesData({Pen(ctBar), Pen(ctLine), Pen(ctLine)}, {&one, &none, nullptr});
    EXPECT_EQ(s[0].keys, (std::vector<double>{ChartKey(t0), ChartKey(t0)}));
    EXPECT_TRUE(s[0].narrowBar);
    EXPECT_TRUE(s[1].placeholder);
    EXPECT_EQ(s[1].values, (std::vector<double>{0}));
    // No history list at all: the series stays empty.
    EXPECT_FALSE(s[2].fetched);
    EXPECT_TRUE(s[2].keys.empty());
}

TEST(TrendSeries, RefillingReusesTheSeriesAndMissingListsMeanNoHistory) {
    const THistList a = Points({{t0, 1}, {t1, 2}});
    const THistList b = Points({{t1, 4}});
    std::vector<TSeriesData> out;
    BuildSeriesData({Pen(ctStackedArea), Pen(ctStackedArea), Pen(ctLine)}, {&a, &b, &a}, out);
    // Fewer lists than pens, and other types: nothing of the first fill is left.
    BuildSeriesData({Pen(ctLine), Pen(ctStackedArea)}, {&b}, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].values, (std::vector<double>{4, 4}));
    EXPECT_TRUE(out[0].stacked.empty());
    EXPECT_FALSE(out[1].fetched);
    EXPECT_TRUE(out[1].keys.empty());
    EXPECT_TRUE(out[1].dummy.empty());
}

TEST(TrendSeries, RangesOfPensAndAutomaticRanges) {
    bool autoOn = false;
    // A pen with Min equal to Max turns on the automatic range, with 0 to 1 as its start.
    // Otherwise the range is the pen's own.
    TValueRange r = PenRange(Pen(ctLine, 0, 0), &autoOn);
    EXPECT_TRUE(autoOn);
    EXPECT_EQ(r.lo, 0);
    EXPECT_EQ(r.hi, 1);
    r = PenRange(Pen(ctLine, 10, 50), &autoOn);
    EXPECT_FALSE(autoOn);
    EXPECT_EQ(r.hi, 50);

    // Zero-based with a 5 % top margin; the placeholder and fillers do not count.
    const THistList h = Points({{t0, 20}, {t1, 40}});
    const THistList other = Points({{t2, 1000}});
    const THistList none;
    auto s =
        BuildSeriesData({Pen(ctStackedArea), Pen(ctLine), Pen(ctStackedArea)}, {&h, &none, &other});
    r = AutoRange(s[0]);
    EXPECT_EQ(r.lo, 0);
    EXPECT_DOUBLE_EQ(r.hi, 42);
    r = AutoRange(s[1]);  // only the (0,0) placeholder: never zero height
    EXPECT_EQ(r.lo, 0);
    EXPECT_EQ(r.hi, 1);
}

}  // namespace
}  // namespace krv
