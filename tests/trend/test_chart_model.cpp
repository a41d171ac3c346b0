// The navigation rules of one chart: double-click zoom, wheel, fetch reach and Y reset.
#include <gtest/gtest.h>

#include <cmath>

#include "TrendChartModel.h"
#include "TrendTime.h"

namespace krv {
namespace {

class ChartModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        TTrendItem a, b;
        a.fMin = 0;
        a.fMax = 100;
        b.fMin = 5;
        b.fMax = 5;
        m.SetPens({a, b});
        m.fRange = 0;
        m.Now(DT(2024, 3, 15, 10, 7, 30));
    }
    TTrendChartModel m;
    const double kTen = 600 / 86400.0;
};

TEST_F(ChartModelTest, DoubleClickZoomsInFromTheDefaultLengthAndBack) {
    m.BeginFetch();
    const double c = DT(2024, 3, 15, 10, 4);
    EXPECT_FALSE(m.DoubleClick(c));
    EXPECT_NEAR(m.fView.start, c - kTen / 4, 1e-9);
    EXPECT_NEAR(m.fView.end, c + kTen / 4, 1e-9);
    m.fY[0] = TValueRange{40, 60};
    // Back: the default window and the pens' ranges; lengths equal, so no fetch.
    EXPECT_FALSE(m.DoubleClick(c));
    EXPECT_EQ(m.fView.start, m.fDefault.start);
    EXPECT_EQ(m.fY[0].hi, 100);
    EXPECT_EQ(m.fY[1].hi, 6);  // equal ends: min + 1
}

TEST_F(ChartModelTest, DoubleClickZoomsInAfterADrag) {
    // A drag moves both ends by the same number of chart seconds; read back as date-times
    // the length differs from the placed one by rounding only.
    for (int k = -50; k <= 50; ++k) {
        const double by = k * 37.123;
        m.Now(DT(2024, 3, 15, 10, 7, 30));
        m.BeginFetch();
        m.fView = TTimeWindow{KeyDateTime(ChartKey(m.fView.start) + by),
                              KeyDateTime(ChartKey(m.fView.end) + by)};
        const double c = m.fView.start + kTen / 2;
        EXPECT_FALSE(m.DoubleClick(c));
        EXPECT_NEAR(m.fView.end - m.fView.start, kTen / 2, 1e-9) << by;
        EXPECT_FALSE(m.DoubleClick(c));  // back, and the fetched length is the same
        EXPECT_EQ(m.fView.start, m.fDefault.start);
    }
}

TEST_F(ChartModelTest, DoubleClickBackFetchesWhenTheFetchedLengthDiffers) {
    m.Wheel(-120);  // wider than the default
    m.BeginFetch();
    EXPECT_TRUE(m.DoubleClick(m.fView.start));
    EXPECT_EQ(m.fView.end, m.fDefault.end);
}

TEST_F(ChartModelTest, WheelWidensTowardsTheUserAndNarrowsAway) {
    const TTimeWindow before = m.fView;
    m.Wheel(-120);
    EXPECT_NEAR(m.fView.start, before.start - kTen / 8, 1e-9);
    EXPECT_NEAR(m.fView.end, before.end + kTen / 8, 1e-9);
    m.fView = before;
    m.Wheel(120);
    EXPECT_NEAR(m.fView.end - m.fView.start, kTen * 0.75, 1e-9);
}

TEST_F(ChartModelTest, AFetchCoversThreeWindowsAndPansWithinNeedNoFetch) {
    const TTimeWindow w = m.BeginFetch();
    EXPECT_NEAR(w.start, m.fView.start - kTen, 1e-9);
    EXPECT_NEAR(w.end, m.fView.end + kTen, 1e-9);
    // Up to 0.9 of a window to either side stays inside the fetched reach.
    const TTimeWindow at = m.fView;
    for (double shift : {-0.85, 0.85, -0.95, 0.95}) {
        m.fView = TTimeWindow{at.start + shift * kTen, at.end + shift * kTen};
        EXPECT_EQ(m.ViewChanged(), std::abs(shift) > 0.9) << shift;
    }
    // Zooming out by an eighth on both sides stays too.
    m.fView = at;
    m.Wheel(-1);
    EXPECT_FALSE(m.ViewChanged());
}

TEST_F(ChartModelTest, RangeChangeStartsFromTheShownWindow) {
    m.ChangeRange(7, DT(2030, 1, 1));
    EXPECT_EQ(m.fView.start, DT(2024, 3, 1));
    EXPECT_EQ(m.fView.end, DT(2024, 4, 1));
    TTrendChartModel empty;
    empty.ChangeRange(5, DT(2030, 1, 1, 5));
    EXPECT_EQ(empty.fView.start, DT(2030, 1, 1));
    EXPECT_FALSE(empty.DoubleClick(1.0));
    EXPECT_FALSE(empty.ViewChanged());
}

TEST_F(ChartModelTest, TypedStartWithAMonthIsOneCalendarMonth) {
    m.fRange = 7;
    m.TypedStart(DT(2024, 1, 31, 10));
    EXPECT_DOUBLE_EQ(m.fDefault.end, DT(2024, 2, 29, 10));
    m.Shift(-1, m.fView.start);
    EXPECT_EQ(m.fView.start, DT(2024, 1, 1));
}

}  // namespace
}  // namespace krv
