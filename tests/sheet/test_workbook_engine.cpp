// The Gnumeric engine on workbooks that its own XLSX and BIFF8 writers made.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "SheetFixtures.h"
#include "SheetLayout.h"

namespace krv {
namespace {

using EngineTest = WorkbookTest;

TEST_P(EngineTest, PrintAreaIsShownElseTheUsedRangeWithFormattedColumns) {
    TWorkbookWriter w(3);
    w.SetInput(1, 1, 1, "a");
    w.SetInput(1, 5, 3, "7");
    w.SetBackground(1, {2, 6, 2, 6}, 0xFFFF00);      // formatted only, column F
    w.SetBackground(1, {1, 8, 65536, 8}, 0x00FFFF);  // the whole column H: no rows
    w.SetInput(2, 3, 3, "x");
    w.SetPrintArea(2, {2, 2, 4, 3});
    w.SetInput(3, 2, 2, "b");
    w.SetBackground(3, {4, 1, 4, 256}, 0xFF0000);  // the whole row 4
    Load(w);
    EXPECT_FALSE(engine->PrintArea(1).has_value());
    // Sheet 1's shown area runs to row 5, the last row with input, and to column H, which only a
    // format reaches; H's format over every row adds no rows. On sheet 2 the print area replaces
    // the used range.
    EXPECT_EQ(ShownArea(*engine, 1), (TCellRange{1, 1, 5, 8}));
    // The XLSX writer keeps a row's format in each of its cells, which then count.
    EXPECT_EQ(ShownArea(*engine, 3),
              (TCellRange{1, 1, 4, GetParam() == TWorkbookWriter::wfXls ? 2 : 256}));
    ASSERT_TRUE(engine->PrintArea(2).has_value());
    EXPECT_EQ(ShownArea(*engine, 2), (TCellRange{2, 2, 4, 3}));
}

TEST_P(EngineTest, HiddenRowsAndColumnsTakeNoRoom) {
    TWorkbookWriter w;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) w.SetInput(1, r, c, "1");
    w.SetColWidth(1, 1, 60);
    w.SetColWidth(1, 2, 30);
    w.SetColWidth(1, 3, 45);
    w.HideCol(1, 2);
    w.SetRowHeight(1, 1, 15);
    w.SetRowHeight(1, 2, 22);
    w.SetRowHeight(1, 3, 30);
    w.HideRow(1, 2);
    Load(w);
    // Hidden column 2 and row 2 report a size of 0, so their edges repeat the previous edge.
    EXPECT_EQ(engine->ColWidth(1, 2), 0.0);
    EXPECT_EQ(engine->RowHeight(1, 2), 0.0);
    const TSheetLayout l = LayoutArea(*engine, 1, ShownArea(*engine, 1));
    // Points × 4/3, rounded from the running sums. Stored column widths count in digits
    // of the workbook's default font, whose width decides the points.
    const double a = engine->ColWidth(1, 1), c = engine->ColWidth(1, 3);
    // Column 3 was stored 45 and column 1 60 digits wide, so it lies between half and all of
    // column 1; the exact points depend on the default font.
    EXPECT_GT(c, a / 2);
    EXPECT_LT(c, a);
    // Rounds to the nearest pixel, halves up.
    auto px = [](double pts) { return static_cast<int32_t>(std::floor(pts * 4 / 3 + 0.5)); };
    EXPECT_EQ(l.colEdges, (std::vector<int32_t>{px(a), px(a), px(a + c)}));
    // Rows of 15 pt, hidden and 30 pt: 15 pt gives 20 px, the hidden row adds nothing, and 45 pt
    // gives 60 px.
    EXPECT_EQ(l.rowEdges, (std::vector<int32_t>{20, 20, 60}));
    EXPECT_EQ(l.width, px(a + c));
    EXPECT_EQ(l.height, 60);
}

TEST_P(EngineTest, MergedRangesAreReported) {
    TWorkbookWriter w;
    w.SetInput(1, 2, 2, "merged");
    w.Merge(1, {2, 2, 3, 4});
    Load(w);
    // Rows 2 to 3 by columns 2 to 4 come back as a single range.
    EXPECT_EQ(engine->MergedRanges(1), (std::vector<TCellRange>{{2, 2, 3, 4}}));
}

TEST_P(EngineTest, WritesKeepTheCellsFormat) {
    TWorkbookWriter w;
    w.SetText(1, 1, 1, "[!A]");
    w.SetFormat(1, {1, 1, 1, 1}, "0.00");
    w.SetBackground(1, {1, 1, 1, 1}, 0x00FF00);
    Load(w);
    engine->SetActiveSheet(1);
    // The written number takes the cell's 0.00 format, so 3.14159 shows as 3.14.
    engine->SetCellNumber(1, 1, 1, 3.14159);
    EXPECT_EQ(engine->ShownText(1, 1, 1), "3.14");
    // The background is drawn over the paper.
    const TSheetLayout l = LayoutArea(*engine, 1, {1, 1, 1, 1});
    std::vector<uint32_t> px(static_cast<size_t>(l.width) * l.height, 0xFFFFFFFFu);
    // The buffer starts white, and each row is width × 4 bytes for 32-bit pixels. Pixel (3,3) lies
    // inside the one cell, and the mask drops the top byte before the colour is compared.
    engine->Render({1, 1, 1, 1}, {px.data(), l.width, l.height, l.width * 4});
    EXPECT_EQ(PixelAt(px, l.width, 3, 3) & 0xFFFFFFu, 0x00FF00u);
    // An empty text blanks it.
    engine->SetCellText(1, 1, 1, "");
    // An empty text leaves no value at all, not an empty string.
    EXPECT_EQ(engine->CellValue(1, 1, 1).kind, TCellKind::ckEmpty);
    EXPECT_EQ(engine->ShownText(1, 1, 1), "");
}

TEST_P(EngineTest, FormulasFollowWrittenCellsAlsoOnAnotherSheet) {
    TWorkbookWriter w(2);
    w.SetText(1, 1, 1, "[!A]");
    w.SetInput(1, 1, 2, "=A1*2");
    w.SetInput(1, 1, 3, "=Sheet2!A1+1");
    w.SetText(2, 1, 1, "[!B]");
    Load(w);
    engine->SetCellNumber(1, 1, 1, 21);
    engine->SetCellNumber(2, 1, 1, 5);
    // Recalc after both writes: B1 = 21 × 2 = 42, and C1 = 5 + 1 = 6 from the other sheet. B1 is
    // marked as a formula result.
    engine->Recalc();
    EXPECT_EQ(engine->CellValue(1, 1, 2).number, 42.0);
    EXPECT_TRUE(engine->CellValue(1, 1, 2).formula);
    EXPECT_EQ(engine->CellValue(1, 1, 3).number, 6.0);
}

TEST_P(EngineTest, StoredCellsComeByRowThenColumn) {
    TWorkbookWriter w;
    w.SetInput(1, 2, 3, "c");
    w.SetInput(1, 1, 2, "b");
    w.SetInput(1, 2, 1, "a");
    Load(w);
    std::vector<std::pair<int, int>> at;
    for (const TStoredCell& c : engine->StoredCells(1)) at.emplace_back(c.row, c.col);
    // Written as (2,3), (1,2) and (2,1), they come back sorted by row, then column.
    EXPECT_EQ(at, (std::vector<std::pair<int, int>>{{1, 2}, {2, 1}, {2, 3}}));
}

KRV_BOTH_FORMATS(EngineTest);

// Bytes that are no readable workbook fail the load cleanly, whatever their name says.
TEST(EngineLoad, UnreadableBytesFailCleanly) {
    TWorkbookWriter w;
    w.SetInput(1, 1, 1, "[!A]");
    const std::vector<uint8_t> xlsx = w.Save(TWorkbookWriter::wfXlsx);
    const std::vector<uint8_t> xls = w.Save(TWorkbookWriter::wfXls);
    // A fixed seed keeps the 4096 noise bytes the same on every run.
    std::mt19937 rng(17);
    std::vector<uint8_t> noise(4096);
    for (auto& b : noise) b = static_cast<uint8_t>(rng());
    // Puts a real format signature before the noise, so a case starts like a zip package or
    // compound file and then turns to noise.
    auto after = [&](std::vector<uint8_t> head) {
        head.insert(head.end(), noise.begin(), noise.end());
        return head;
    };
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"empty", {}},
        {"noise", noise},
        {"zip signature, then noise", after({'P', 'K', 3, 4})},
        {"compound signature, then noise", after({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1})},
        {"cut xlsx", {xlsx.begin(), xlsx.begin() + xlsx.size() / 2}},
        {"cut xls", {xls.begin(), xls.begin() + xls.size() / 2}},
    };
    auto engine = MakeGnmWorkbookEngine();
    for (const auto& [name, bytes] : cases) {
        // Every case must throw std::runtime_error and leave the engine closed.
        EXPECT_THROW(engine->Open(bytes), std::runtime_error) << name;
        EXPECT_FALSE(engine->IsOpen()) << name;
    }
    // After six failed opens, the same engine still loads the valid XLSX and reads A1.
    engine->Open(xlsx);  // still usable
    EXPECT_EQ(engine->CellValue(1, 1, 1).text, "[!A]");
}

}  // namespace
}  // namespace krv
