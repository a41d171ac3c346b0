// The value table: the union of time stamps in the window, cell texts, the reference row
// and the CSV text.
#include <gtest/gtest.h>

#include "TrendTime.h"
#include "ValueTable.h"

namespace krv {
namespace {

// A pen with only a caption and a chart type, line by default.
TTrendItem Pen(const char* caption, TChartType type = ctLine) {
    TTrendItem p;
    SetCaption(p, caption);
    p.fChartType = type;
    return p;
}

// A fetched series whose keys come from ChartKey; stacked values equal the values, and dummies
// lists the point indexes to flag as fillers, each below the point count.
TSeriesData Series(std::initializer_list<std::pair<double, double>> pts,
                   std::initializer_list<int> dummies = {}) {
    TSeriesData s;
    s.fetched = true;
    for (const auto& [t, v] : pts) {
        s.keys.push_back(ChartKey(t));
        s.values.push_back(v);
        s.stacked.push_back(v);
        s.dummy.push_back(0);
    }
    for (int k : dummies) s.dummy[static_cast<size_t>(k)] = 1;
    return s;
}

// One day; both its start and its end are inside for the table.
const TTimeWindow kWindow{DT(2024, 3, 15), DT(2024, 3, 16)};

TEST(ValueTable, UnionOfTimesInsideTheWindow) {
    const auto pens = std::vector<TTrendItem>{Pen("A/B/C"), Pen("D;2")};
    // The first series' point on 14 March lies before the window and is dropped, and both pens
    // share the row at 10:00:05; the second pen's cells come with two decimals, 3.14159 as 3.14
    // and 4 as 4.00, while the first shows 1.5 and 2.
    const auto table =
        BuildValueTable(pens,
                        {Series({{DT(2024, 3, 15, 10, 0, 0), 1.5},
                                 {DT(2024, 3, 15, 10, 0, 5), 2},
                                 {DT(2024, 3, 14, 23, 0, 0), 9}}),  // before the window
                         Series({{DT(2024, 3, 15, 10, 0, 5), 3.14159}, {DT(2024, 3, 16), 4}})},
                        kWindow);
    // The header of the caption "D;2" drops the ";" and what follows.
    EXPECT_EQ(table.headers, (std::vector<std::string>{"Timestamp", "A/B/C", "D"}));
    ASSERT_EQ(table.stamps.size(), 3u);
    EXPECT_EQ(table.cells[0], (std::vector<std::string>{"2024/03/15 10:00:00", "1.5", ""}));
    EXPECT_EQ(table.cells[1], (std::vector<std::string>{"2024/03/15 10:00:05", "2", "3.14"}));
    // The window's end counts; midnight shows the date alone.
    EXPECT_EQ(table.cells[2], (std::vector<std::string>{"2024/03/16", "", "4.00"}));
    // Stamps hold chart keys, not DT values.
    EXPECT_DOUBLE_EQ(table.stamps[2], ChartKey(DT(2024, 3, 16)));
}

// The point at t0 is a filler and shows empty; the two points at t1 share one row, which shows the
// later value 6, so there are two rows.
TEST(ValueTable, FillersLeaveTheirCellsEmptyAndLaterPointsWin) {
    const auto pens = std::vector<TTrendItem>{Pen("S", ctStackedArea)};
    const double t0 = DT(2024, 3, 15, 1), t1 = DT(2024, 3, 15, 2);
    const auto table = BuildValueTable(pens, {Series({{t0, 0}, {t1, 5}, {t1, 6}}, {0})}, kWindow);
    ASSERT_EQ(table.cells.size(), 2u);
    EXPECT_EQ(table.cells[0][1], "");
    EXPECT_EQ(table.cells[1][1], "6");
}

TEST(ValueTable, NoSeriesGivesHeadersOnly) {
    const auto table = BuildValueTable({Pen("A")}, {}, kWindow);
    EXPECT_EQ(table.headers.size(), 2u);
    EXPECT_TRUE(table.cells.empty());
    TSeriesData placeholder = Series({{0.0, 0.0}});
    placeholder.placeholder = true;
    // The placeholder's point at 0 lies inside the window from -1 to 1, yet it adds no row.
    EXPECT_TRUE(BuildValueTable({Pen("A")}, {placeholder}, TTimeWindow{-1, 1}).cells.empty());
}

TEST(ValueTable, CellTexts) {
    struct Case {
        double v;
        int decimals;
        const char* text;
    };
    // Decimals from 0 to 20 give fixed digits; 21 and 999 give the shortest form with an exponent
    // as "E"; -0.001 at one decimal shows "0.0" without a sign.
    const Case cases[] = {{3.14159, 2, "3.14"},      {3.14159, 0, "3"},
                          {3.14159, 999, "3.14159"}, {2.5, 20, "2.50000000000000000000"},
                          {2.5, 21, "2.5"},          {-0.001, 1, "0.0"},
                          {1e20, 999, "1E20"},       {0.1, 999, "0.1"}};
    for (const Case& c : cases) EXPECT_EQ(ValueText(c.v, c.decimals), c.text) << c.v;
    EXPECT_EQ(TimestampText(ChartKey(DT(2024, 1, 2, 3, 4, 5))), "2024/01/02 03:04:05");
    EXPECT_EQ(TimestampText(ChartKey(DT(2024, 1, 2))), "2024/01/02");
    EXPECT_EQ(TimestampText(ChartKey(DT(1969, 12, 31, 23, 59, 59))), "1969/12/31 23:59:59");
}

TEST(ValueTable, ReferenceRow) {
    const std::vector<double> stamps = {100, 200, 300};
    struct Case {
        double t;
        int row;
    };
    // The row is the last one whose stamp is at or below t, clamped to row 0 before the first
    // stamp: 150 gives 0, 299.9 gives 1 and 1e9 gives 2.
    const Case cases[] = {{50, 0}, {100, 0}, {150, 0}, {200, 1}, {299.9, 1}, {300, 2}, {1e9, 2}};
    for (const Case& c : cases) EXPECT_EQ(ReferenceRow(stamps, c.t), c.row) << c.t;
    // No stamps give -1.
    EXPECT_EQ(ReferenceRow({}, 100), -1);
}

TEST(ValueTable, CsvBytes) {
    // Fields with a comma, a quote, LF or CR are quoted with inner quotes doubled; slash and space
    // are not; each row ends in CRLF, and a row of one empty field is written as "" so that its
    // line is not blank.
    EXPECT_EQ(CsvText({{"Timestamp", "A/B", "a,b", "say \"hi\"", "x y"},
                       {"2024/03/15", "1.5", "", "line\nbreak", "cr\r"},
                       {""},
                       {"", ""}}),
              "Timestamp,A/B,\"a,b\",\"say \"\"hi\"\"\",x y\r\n"
              "2024/03/15,1.5,,\"line\nbreak\",\"cr\r\"\r\n"
              "\"\"\r\n"
              ",\r\n");
    TValueTable t;
    t.headers = {"Timestamp", "Flow"};
    t.cells = {{"2024/03/15 10:00:00", "1.50"}};
    EXPECT_EQ(ValueTableCsv(t), "Timestamp,Flow\r\n2024/03/15 10:00:00,1.50\r\n");
}

}  // namespace
}  // namespace krv
