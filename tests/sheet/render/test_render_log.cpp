// Rendering leaves the library's log quiet: merged ranges with and without conditional
// formats, from the library's own writers and from the real ones.
#include "../SheetFixtures.h"
#include "RenderFixtures.h"
#include "SheetLayout.h"

namespace krv::render {
namespace {

using RenderLogTest = WorkbookTest;

TEST_P(RenderLogTest, MergedRangesRenderWithoutAssertions) {
    TWorkbookWriter w;
    w.SetInput(1, 1, 1, "title");
    w.Merge(1, {1, 1, 1, 3});
    w.SetInput(1, 3, 2, "7");
    w.Merge(1, {3, 2, 4, 3});
    w.SetBackground(1, {3, 2, 4, 3}, 0x00FF00);
    w.Merge(1, {8, 2, 9, 3});  // empty, beyond the content
    const std::vector<uint8_t> bytes = w.Save(GetParam());
    TLogCounter log;
    TRendered r(bytes);
    for (int i = 0; i < 3; ++i) r.Model().Render();
    EXPECT_EQ(log.Count(), 0) << log.Last();
    // The empty merged range adds nothing to the shown area.
    EXPECT_EQ(ShownArea(r.Engine(), 1), (TCellRange{1, 1, 4, 3}));
    // The merged background is still drawn across the whole range.
    EXPECT_EQ(r.Rgb(r.Left(3) + 5, r.Bottom(4) - 3), 0x00FF00u);
}

KRV_BOTH_FORMATS(RenderLogTest);

TEST(RenderLog, RealConditionalFormatsOnMergedRangesStillApply) {
    for (const char* writer : {"openpyxl", "xlsxwriter"}) {
        SCOPED_TRACE(writer);
        const std::vector<uint8_t> bytes = MakeWorkbook(writer, "merged");
        ASSERT_FALSE(bytes.empty());
        TLogCounter log;
        TRendered r(bytes);
        r.Model().Render();
        EXPECT_EQ(log.Count(), 0) << log.Last();
        // A1:B2 holds 5 > 3: red across the merged range.
        EXPECT_EQ(r.Rgb(r.Right(2) - 4, r.Bottom(2) - 3), 0xFF0000u);
        EXPECT_EQ(r.Engine().ShownText(1, 1, 4), "merged");
    }
}

}  // namespace
}  // namespace krv::render
