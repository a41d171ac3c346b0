// The spreadsheet screen's model: tag scan, value changes, writes and the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ExcelModel.h"
#include "ForwardingEngine.h"
#include "KRVComm.h"
#include "SVVal1.h"
#include "SheetFixtures.h"

namespace krv {
namespace {

// Builds a test value of the given type, number and text. Types that carry neither keep the
// defaults: Val(tyNone) has number 0 and empty text.
TSVVal1 Val(TSVType ty, double d = 0, std::string s = {}) {
    TSVVal1 v;
    v.fTy = ty;
    v.fdbl = d;
    v.fstr = std::move(s);
    return v;
}

// One step of a tag's value: from (mode, number, text) the next value gives dirty and mode.
struct TValueStep {
    // Label printed with a failing case. The rest are the tag's starting mode, number and text,
    // the incoming value, the first-update flag, and the expected dirty result and mode. In the
    // table, mode 0 goes with no value, 1 with a number and 2 with text.
    const char* what;
    int mode;
    double dbl;
    const char* str;
    TSVVal1 next;
    bool bFirst;
    bool dirty;
    int newMode;
};

class TakeValueTest : public ::testing::TestWithParam<TValueStep> {};

// The return value and the tag's fbDirty are both expected to equal the step's dirty. A caller may
// therefore use either one.
TEST_P(TakeValueTest, DirtyOnlyOnARealChange) {
    const TValueStep& s = GetParam();
    TTagVal t;
    t.fMode = s.mode;
    t.fDbl = s.dbl;
    t.fStr = s.str;
    EXPECT_EQ(TakeTagValue(t, s.next, s.bFirst), s.dirty) << s.what;
    EXPECT_EQ(t.fbDirty, s.dirty) << s.what;
    EXPECT_EQ(t.fMode, s.newMode) << s.what;
}

// NaN never compares equal to itself, so a stored NaN met by another NaN still counts as a change.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Worked cases: a stored 3 (mode 1) met by an integer 3 stays clean, so numbers compare by value,
// not by type. Met by the text "3", it turns dirty and moves to mode 2. "on" against "ON" is
// dirty, so text compares with case. bFirst makes even an absent value dirty. A null after none
// stays clean in mode 0.
INSTANTIATE_TEST_SUITE_P(
    Steps, TakeValueTest,
    ::testing::Values(
        TValueStep{"no value stays none", 0, 0, "", Val(tyNone), false, false, 0},
        TValueStep{"first update writes anyway", 0, 0, "", Val(tyNone), true, true, 0},
        TValueStep{"null after none", 0, 0, "", Val(tyNULL, kNoValue), false, false, 0},
        TValueStep{"first number", 0, 0, "", Val(tyDouble, 0), false, true, 1},
        TValueStep{"same number", 1, 3, "", Val(tyDouble, 3), false, false, 1},
        TValueStep{"same number as integer", 1, 3, "", Val(tyInt, 3), false, false, 1},
        TValueStep{"other number", 1, 3, "", Val(tyDouble, 4), false, true, 1},
        TValueStep{"NaN stays dirty", 1, kNaN, "", Val(tyDouble, kNaN), false, true, 1},
        TValueStep{"3 becomes \"3\"", 1, 3, "", Val(tySTRING, 0, "3"), false, true, 2},
        TValueStep{"same text", 2, 0, "on", Val(tySTRING, 0, "on"), false, false, 2},
        TValueStep{"text differs in case", 2, 0, "on", Val(tySTRING, 0, "ON"), false, true, 2},
        TValueStep{"first empty text", 0, 0, "", Val(tySTRING, 0, ""), false, true, 2},
        TValueStep{"number lost", 1, 3, "", Val(tyNone), false, true, 0},
        TValueStep{"text lost", 2, 0, "x", Val(tyNULL), false, true, 0}));

// The model over the engine, without a server: registered tags never get a value.
class ExcelModelTest : public ::testing::Test {
protected:
    // Saves the writer's workbook in the chosen format, xlsx by default, and feeds the bytes to
    // the model. Each test therefore goes through the real reading path.
    void Load(const TWorkbookWriter& w, TWorkbookWriter::TFormat f = TWorkbookWriter::wfXlsx) {
        model.LoadFromStream(w.Save(f));
    }
    // The registered tags' texts, in the model's order.
    std::vector<std::string> TagTexts() const {
        std::vector<std::string> out;
        for (const auto& t : model.Tags()) out.push_back(t->fTag);
        return out;
    }
    // Declared before model, so the engine exists when model binds its reference and outlives it
    // on destruction.
    std::unique_ptr<WorkbookEngine> engine = MakeGnmWorkbookEngine();
    TExcelModel model{*engine};
};

// "[!TANK.level]  " joins "[!Tank.Level]": trailing blanks are dropped and case is ignored. Text
// after the closing bracket stays part of the tag, as "[!A] kg" shows. Cells keeps all four
// matching cells, but Tags only the three distinct texts.
TEST_F(ExcelModelTest, TagCellsOfEverySheetShareOneTagPerTextWithoutCase) {
    TWorkbookWriter w(2);
    w.SetText(1, 1, 1, "[!Tank.Level]");
    w.SetText(1, 2, 3, "[!TANK.level]  ");
    w.SetText(1, 3, 1, " [!B]");            // leading blank: no tag
    w.SetInput(1, 4, 1, "=\"[!\"&\"C]\"");  // a formula's text: no tag
    w.SetText(1, 5, 2, "[!A] kg");
    w.SetText(2, 1, 1, "[!Pump]\t");
    Load(w);
    EXPECT_EQ(TagTexts(), (std::vector<std::string>{"[!Tank.Level]", "[!A] kg", "[!Pump]"}));
    ASSERT_EQ(model.Cells().size(), 4u);
    EXPECT_EQ(model.Cells()[1].ftag, model.Cells()[0].ftag);
    // SetText takes sheet, row, column; SetText(1, 2, 3, …) landed at row 2, column 3.
    EXPECT_EQ(model.Cells()[1].rr, 2);
    EXPECT_EQ(model.Cells()[1].cc, 3);
    EXPECT_EQ(model.Cells()[3].sh, 2);
    // Registered in the order found: a new client numbers them 0, 1, 2.
    for (size_t i = 0; i < model.Tags().size(); ++i) {
        EXPECT_EQ(model.Tags()[i]->fTagID, static_cast<int>(i));
        // The client maps each index back to the text it was registered with.
        EXPECT_EQ(model.Comm()->TagKey(static_cast<int>(i)), model.Tags()[i]->fTag);
    }
}

TEST_F(ExcelModelTest, TagWithoutValueShowsABlankCellAndFormulasFollow) {
    TWorkbookWriter w(2);
    w.SetText(1, 1, 1, "[!NOWHERE]");
    w.SetInput(1, 1, 2, "=LEN(A1)");
    w.SetText(2, 1, 1, "[!ELSEWHERE]");
    w.SetInput(1, 1, 3, "=LEN(Sheet2!A1)");
    // The xls path must behave like xlsx. A formula on another sheet also sees the empty tag cell,
    // so both LEN results are 0.
    Load(w, TWorkbookWriter::wfXls);
    EXPECT_EQ(engine->CellValue(1, 1, 1).kind, TCellKind::ckEmpty);
    EXPECT_EQ(engine->CellValue(2, 1, 1).kind, TCellKind::ckEmpty);
    EXPECT_EQ(engine->CellValue(1, 1, 2).number, 0.0);
    EXPECT_EQ(engine->CellValue(1, 1, 3).number, 0.0);
    // No image ink where the tag text was.
    const TSheetImage& img = model.Image();
    ASSERT_GT(img.width, 0);
    // The rectangle from the origin to the first column and row edges is cell A1.
    EXPECT_EQ(DarkPixels(img.pixels, img.width, 0, 0, model.Layout().colEdges[0],
                         model.Layout().rowEdges[0]),
              0);
}

TEST_F(ExcelModelTest, TheImageHoldsWhatTheFirstA2PageHolds) {
    TWorkbookWriter w;
    w.SetInput(1, 1, 1, "x");
    w.SetPrintArea(1, {1, 1, 400, 40});  // far more than one page
    Load(w);
    EXPECT_EQ(model.Layout().area, (TCellRange{1, 1, 400, 40}));
    double pw = 0, ph = 0;
    engine->PageSize(pw, ph);
    // A2 paper is 420 × 594 mm. In points that is 420 / 25.4 × 72 ≈ 1190.6 and 594 / 25.4 × 72 ≈
    // 1683.8. At 4/3 pixels per point these give about 1587 × 2245, hence the 1588 and 2246
    // bounds.
    EXPECT_NEAR(pw, 420 / 25.4 * 72, 1.0);
    EXPECT_NEAR(ph, 594 / 25.4 * 72, 1.0);
    // Width and Height cover the whole print area, while the image stops at the first page.
    EXPECT_GT(model.Width(), 1588);
    EXPECT_GT(model.Height(), 2246);
    const TSheetImage& img = model.Image();
    EXPECT_LE(img.width, 1588);
    EXPECT_LE(img.height, 2246);
    EXPECT_GT(img.width, 1400);
    EXPECT_GT(img.height, 2100);
}

TEST_F(ExcelModelTest, SheetOneIsShownWithThePageSetupWhateverSheetWasStoredActive) {
    TWorkbookWriter w(2);
    w.SetBackground(1, {1, 1, 2, 2}, 0xFF0000);
    w.SetBackground(2, {1, 1, 40, 30}, 0x00FF00);
    w.SetActiveSheet(2);
    // Both formats must ignore the stored active sheet. Pixel (3, 3) lies in sheet 1's red A1:B2,
    // not in sheet 2's green.
    for (auto f : {TWorkbookWriter::wfXlsx, TWorkbookWriter::wfXls}) {
        Load(w, f);
        EXPECT_EQ(engine->ActiveSheet(), 1) << FormatName(f);
        EXPECT_EQ(model.Layout().area, (TCellRange{1, 1, 2, 2})) << FormatName(f);
        double pw = 0, ph = 0;
        engine->PageSize(pw, ph);
        EXPECT_NEAR(ph, 594 / 25.4 * 72, 1.0) << FormatName(f);
        const TSheetImage& img = model.Image();
        ASSERT_GT(img.width, 4) << FormatName(f);
        EXPECT_EQ(PixelAt(img.pixels, img.width, 3, 3) & 0xFFFFFFu, 0xFF0000u) << FormatName(f);
    }
}

// Hiding column 1 leaves the area zero pixels wide, so no picture is made at all.
TEST_F(ExcelModelTest, AnAreaWithoutWidthHasNoImage) {
    TWorkbookWriter w;
    w.SetText(1, 1, 1, "[!A]");
    w.SetInput(1, 2, 1, "1");
    w.HideCol(1, 1);
    Load(w);
    EXPECT_EQ(model.Width(), 0);
    EXPECT_EQ(model.Image().width, 0);
    EXPECT_TRUE(model.Image().pixels.empty());
}

TEST_F(ExcelModelTest, AFailedLoadLeavesNothing) {
    TWorkbookWriter w;
    w.SetText(1, 1, 1, "[!A]");
    Load(w);
    ASSERT_EQ(model.Tags().size(), 1u);
    // A third of the file cannot be read, which makes the load throw.
    const std::vector<uint8_t> cut = [&] {
        auto b = w.Save(TWorkbookWriter::wfXlsx);
        b.resize(b.size() / 3);
        return b;
    }();
    EXPECT_THROW(model.LoadFromStream(cut), std::runtime_error);
    EXPECT_FALSE(engine->IsOpen());
    // After the failure the model holds a new, empty client rather than none, and Tick reports
    // nothing to do.
    EXPECT_TRUE(model.Tags().empty());
    EXPECT_TRUE(model.Cells().empty());
    EXPECT_EQ(model.Image().width, 0);
    ASSERT_NE(model.Comm(), nullptr);
    EXPECT_EQ(model.Comm()->TagCount(), 0);
    EXPECT_FALSE(model.Tick());
}

// An engine whose writes fail while fail is set.
class TFlakyEngine : public TForwardingEngine {
public:
    using TForwardingEngine::TForwardingEngine;
    // Toggled by the test between calls. renders counts Render calls so the test can see whether a
    // picture was drawn.
    bool fail = false;
    int renders = 0;
    void SetCellText(int s, int r, int c, const std::string& t) override {
        // Throwing before forwarding means the wrapped engine never receives the write.
        if (fail) throw std::runtime_error("write failed");
        TForwardingEngine::SetCellText(s, r, c, t);
    }
    void SetCellNumber(int s, int r, int c, double v) override {
        if (fail) throw std::runtime_error("write failed");
        TForwardingEngine::SetCellNumber(s, r, c, v);
    }
    void Render(const TCellRange& r, const TPixelTarget& t) override {
        ++renders;
        TForwardingEngine::Render(r, t);
    }
};

// The load fails while writing the tag cell, before any render. The next UpdateImage(false) must
// redo that write and draw even though no value changed; it returns true. The second call finds
// nothing pending and draws nothing.
TEST_F(ExcelModelTest, AFailedUpdateIsDoneAgainAtTheNextOne) {
    TFlakyEngine flaky(*engine);
    TExcelModel m(flaky);
    TWorkbookWriter w;
    w.SetText(1, 1, 1, "[!A]");
    flaky.fail = true;
    EXPECT_THROW(m.LoadFromStream(w.Save(TWorkbookWriter::wfXlsx)), std::runtime_error);
    EXPECT_EQ(flaky.renders, 0);
    // Nothing changed since, yet the cell is written and the picture made.
    flaky.fail = false;
    EXPECT_TRUE(m.UpdateImage(false));
    EXPECT_EQ(flaky.renders, 1);
    // The tag still has no value, so the rewritten cell is empty.
    EXPECT_EQ(engine->CellValue(1, 1, 1).kind, TCellKind::ckEmpty);
    EXPECT_FALSE(m.UpdateImage(false));
    EXPECT_EQ(flaky.renders, 1);
}

}  // namespace
}  // namespace krv
