// The pen editor's rules: new and existing pens, the pen limit, stacked pens sharing their
// scale, deleting, the number boxes and taking a catalogue line.
#include <gtest/gtest.h>

#include "PenEditorModel.h"
#include "TrendCatalogue.h"

namespace krv {
namespace {

// Sets the caption through SetCaption, so fCaption1 and fiZeroP follow from the caption text as
// they would for a loaded pen.
TTrendItem Pen(const char* caption, TChartType type, double min, double max) {
    TTrendItem p;
    SetCaption(p, caption);
    p.fChartType = type;
    p.fMin = min;
    p.fMax = max;
    return p;
}

// NewPenValues takes the current pen count, so with two pens it offers CHART3. CompletePen with
// index -1 appends the pen and returns its index.
TEST(PenEditor, NewPenIsOfferedAndAppended) {
    std::vector<TTrendItem> pens = {Pen("A", ctLine, 0, 10), Pen("B", ctLine, 0, 10)};
    TPenEditorValues v = NewPenValues(pens.size());
    EXPECT_EQ(v.caption, "CHART3");
    EXPECT_EQ(v.type, ctLine);
    EXPECT_EQ(v.max, 100.0);
    v.tag = "FLOW";
    // The CR LF is removed, leaving "Flow;2". That splits into fCaption1 "Flow" and fiZeroP 2.
    v.caption = "Flow;\r\n2";  // pasted with a line break: one line
    v.min = 50;
    v.max = 10;  // reversed: exchanged
    v.color = 6;
    ASSERT_EQ(CompletePen(pens, -1, v), 2);
    ASSERT_EQ(pens.size(), 3u);
    EXPECT_EQ(pens[2].fCaption1, "Flow");
    EXPECT_EQ(pens[2].fCaption0, "Flow;2");
    EXPECT_EQ(pens[2].fiZeroP, 2);
    EXPECT_EQ(pens[2].fMin, 10.0);
    EXPECT_EQ(pens[2].fMax, 50.0);
    EXPECT_EQ(pens[2].fColor, 6);
    EXPECT_EQ(pens[2].fTag, "FLOW");
}

// PenValues followed by CompletePen at the pen's own index leaves the caption as it was and
// touches no other pen. An index past the end returns -1.
TEST(PenEditor, ExistingPenRoundTripsAndOnlyThatPenChanges) {
    std::vector<TTrendItem> pens = {Pen("Tank;1", ctLine, 0, 10), Pen("B", ctBar, 0, 10)};
    TPenEditorValues v = PenValues(pens[0]);
    EXPECT_EQ(v.caption, "Tank;1");
    v.unit = "m";
    ASSERT_EQ(CompletePen(pens, 0, v), 0);
    EXPECT_EQ(pens[0].fCaption0, "Tank;1");
    EXPECT_EQ(pens[0].fUnit, "m");
    EXPECT_EQ(pens[1].fUnit, "");
    EXPECT_EQ(CompletePen(pens, 2, v), -1);  // no such pen
}

// Setting pen 1 to 0..500 also moves pen 0, the other stacked area. The stacked bar and the line
// keep their ranges.
TEST(PenEditor, StackedPensOfOneTypeShareTheirRange) {
    std::vector<TTrendItem> pens = {Pen("A", ctStackedArea, 0, 10), Pen("B", ctStackedArea, 0, 20),
                                    Pen("C", ctStackedBar, 0, 30), Pen("D", ctLine, 0, 40)};
    TPenEditorValues v = PenValues(pens[1]);
    v.min = 0;
    v.max = 500;
    CompletePen(pens, 1, v);
    EXPECT_EQ(pens[0].fMax, 500.0);
    EXPECT_EQ(pens[1].fMax, 500.0);
    EXPECT_EQ(pens[2].fMax, 30.0);
    EXPECT_EQ(pens[3].fMax, 40.0);
    // A pen turned into a stacked bar brings the other stacked bars onto its scale.
    v = PenValues(pens[3]);
    v.type = ctStackedBar;
    CompletePen(pens, 3, v);
    EXPECT_EQ(pens[2].fMax, 40.0);
}

// kMaxPens appends succeed with indexes 0 to 31, and the next returns -1 without growing the
// vector. After one delete the pens shift down, so 31 is past the end and DeletePen refuses it, as
// it refuses -1.
TEST(PenEditor, ThirtyTwoPensAtMostAndDeleting) {
    std::vector<TTrendItem> pens;
    for (int i = 0; i < kMaxPens; ++i)
        ASSERT_EQ(CompletePen(pens, -1, NewPenValues(pens.size())), i);
    EXPECT_EQ(pens.back().fCaption1, "CHART32");
    EXPECT_EQ(CompletePen(pens, -1, NewPenValues(pens.size())), -1);
    EXPECT_EQ(pens.size(), size_t{kMaxPens});
    EXPECT_TRUE(DeletePen(pens, 0));
    EXPECT_EQ(pens.front().fCaption1, "CHART2");
    EXPECT_FALSE(DeletePen(pens, 31));
    EXPECT_FALSE(DeletePen(pens, -1));
    // The freed place takes a new pen, at index 31.
    EXPECT_EQ(CompletePen(pens, -1, NewPenValues(pens.size())), 31);
}

// EditorNumber rounds through single precision, so 0.1 becomes 0.100000001490116. As the cases
// show, it holds values below -1e9 at -1e9 and values above 1e8 at 1e8.
TEST(PenEditor, NumberBoxesClampAndHoldSinglePrecision) {
    struct Case {
        double in, out;
    };
    const Case cases[] = {
        {0.1, 0.100000001490116}, {-5e9, -1000000000.0}, {2e8, 100000000.0}, {12.5, 12.5}};
    for (const Case& c : cases) EXPECT_NEAR(EditorNumber(c.in), c.out, 1e-15) << c.in;
}

// After the path, the fields run tag, unit, type, max, min, color, marker. A line changes the
// editor only when its tag differs from the one already there. Missing fields keep the editor's
// values. Present but unusable fields take defaults: type 9 gives line, max x gives 100, min y
// gives 0, color 10 gives 0, marker -1 gives none.
TEST(PenEditor, CatalogueLineFillsAsFarAsItGoes) {
    TPenEditorValues base;
    base.tag = "OLD";
    base.caption = "typed";
    base.unit = "u";
    base.type = ctBar;
    base.min = 1;
    base.max = 2;
    base.color = 4;
    base.marker = cmSquare;
    struct Case {
        const char* line;
        bool changed;
        TPenEditorValues want;
    };
    // Copies base and lets f change it, so each expected value differs from base only where the
    // case says.
    auto with = [&](auto f) {
        TPenEditorValues v = base;
        f(v);
        return v;
    };
    const Case cases[] = {
        // Only a path and a tag: the rest stays.
        {"A/T\tNEW", true, with([](auto& v) { v.tag = "NEW", v.caption = "A/T"; })},
        {"A/T\tNEW\tm3\t3\t50\t-5\t7\t2\t", true, with([](auto& v) {
             v.tag = "NEW", v.caption = "A/T", v.unit = "m3", v.type = ctArea, v.max = 50,
             v.min = -5, v.color = 7, v.marker = cmSquare;
         })},
        // Unusable values take their defaults.
        {"T\tNEW\t\t9\tx\ty\t10\t-1", true, with([](auto& v) {
             v.tag = "NEW", v.caption = "T", v.unit = "", v.type = ctLine, v.max = 100, v.min = 0,
             v.color = 0, v.marker = cmNone;
         })},
        // The tag already in the editor: the typed caption stays.
        {"A/T\tOLD\tm3", false, base},
        {"A/T", false, base},
    };
    // Each case starts again from base, so no case sees what an earlier one changed.
    for (const Case& c : cases) {
        TPenEditorValues v = base;
        EXPECT_EQ(ApplyCatalogueLine(v, CatalogueFields(c.line)), c.changed) << c.line;
        EXPECT_EQ(v.tag, c.want.tag) << c.line;
        EXPECT_EQ(v.caption, c.want.caption) << c.line;
        EXPECT_EQ(v.unit, c.want.unit) << c.line;
        EXPECT_EQ(v.type, c.want.type) << c.line;
        EXPECT_EQ(v.max, c.want.max) << c.line;
        EXPECT_EQ(v.min, c.want.min) << c.line;
        EXPECT_EQ(v.color, c.want.color) << c.line;
        EXPECT_EQ(v.marker, c.want.marker) << c.line;
    }
}

}  // namespace
}  // namespace krv
