// Rules of the typed-column grid's model: column count, column settings, editability, check
// toggling, password cells, background colours and the texts of fixed cells.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <optional>
#include <vector>

#include "MOGridModel.h"

namespace krv {
namespace {

using S = TMOColumnButtonStyle;

// A grid of four columns and four rows, one fixed of each; column 1 a check box.
class GridModelTest : public ::testing::Test {
protected:
    // Column settings are changed on a local copy and written back with SetColumn, the pattern
    // that every test here follows.
    void SetUp() override {
        m.SetColCount(4);
        m.SetRowCount(4);
        TMOGridColumn check = m.Column(1);
        check.SetButtonStyle(S::cbsCheckBox);
        m.SetColumn(1, check);
    }
    TMOGridModel m;
};

TEST(GridColumns, CountFollowsTheGrid) {
    TMOGridModel m;
    EXPECT_EQ(m.ColCount(), 6);
    QFont font("Tahoma");
    font.setPixelSize(11);
    m.SetGridFont(font);
    m.SetGridColor(Qt::cyan);
    // Columns added by SetColCount take the grid font and colour set before it, and the plain
    // cbsSimple style.
    m.SetColCount(12);
    ASSERT_EQ(m.ColCount(), 12);
    EXPECT_EQ(m.columnCount(), 12);
    EXPECT_EQ(m.Column(11).Font, font);
    EXPECT_EQ(m.Column(11).Color, QColor(Qt::cyan));
    EXPECT_EQ(m.Column(11).ButtonStyle(), S::cbsSimple);
    m.SetColCount(3);
    EXPECT_EQ(m.columnCount(), 3);
    // AddColumn appends after the three kept columns and returns the new index, 3.
    EXPECT_EQ(m.AddColumn(m.NewColumn()), 3);
    EXPECT_EQ(m.columnCount(), 4);
}

TEST(GridColumns, SettersAndCopy) {
    TMOGridColumn c;
    // An empty caption is stored as a single space.
    c.SetCaption("");
    EXPECT_EQ(c.Caption(), " ");
    // Choosing a button style also sets the data type: spin makes it integer and list makes it
    // string.
    c.SetButtonStyle(S::cbsSpin);
    EXPECT_EQ(c.DataType, TInputDataType::dtInteger);
    c.SetButtonStyle(S::cbsList);
    EXPECT_EQ(c.DataType, TInputDataType::dtString);

    TMOGridColumn src;
    src.SetCaption("Head");
    src.Alignment = Qt::AlignRight;
    src.AlignmentV = TAlignmentV::tavBottom;
    src.FixAlignment = Qt::AlignLeft;
    src.CanEdit = false;
    src.SetButtonStyle(S::cbsCheckBox);
    src.fMaxLength = 5;
    TMOGridColumn dst;
    // Assign copies the caption, alignment and CanEdit, and resets the heading alignment to
    // centred. It leaves AlignmentV, the button style and the max length at dst's defaults.
    dst.Assign(src);
    EXPECT_EQ(dst.Caption(), "Head");
    EXPECT_EQ(dst.Alignment, Qt::AlignRight);
    EXPECT_FALSE(dst.CanEdit);
    EXPECT_EQ(dst.FixAlignment, Qt::AlignHCenter) << "headings go back to centred";
    EXPECT_EQ(dst.AlignmentV, TAlignmentV::tavCenter) << "not copied";
    EXPECT_EQ(dst.ButtonStyle(), S::cbsSimple) << "not copied";
    EXPECT_EQ(dst.fMaxLength, 0) << "not copied";
}

TEST_F(GridModelTest, CheckToggling) {
    struct Case {
        const char* stored;
        const char* result;
        bool check;
    };
    // Only the text "1" counts as checked, so "0", empty, "yes" and " 1" all toggle to "1".
    const Case cases[] = {{"1", "0", false},
                          {"0", "1", true},
                          {"", "1", true},
                          {"yes", "1", true},
                          {" 1", "1", true}};
    for (const Case& c : cases) {
        m.SetCell(1, 2, c.stored);
        std::vector<std::tuple<int, int, bool>> raised;
        m.OnCheckCellClick = [&](int col, int row, bool check) {
            raised.emplace_back(col, row, check);
        };
        // ToggleCheck returns the new state and raises OnCheckCellClick once with that same state.
        EXPECT_EQ(m.ToggleCheck(1, 2), c.check) << c.stored;
        EXPECT_EQ(m.Cell(1, 2), c.result) << c.stored;
        ASSERT_EQ(raised.size(), 1u);
        EXPECT_EQ(raised[0], std::make_tuple(1, 2, c.check));
    }
}

TEST_F(GridModelTest, ToggleGoesThroughTheTextHooks) {
    QString external = "1";  // the owner keeps the value elsewhere
    m.fOnGetTextEvent = [&](int, int, QString& text) { text = external; };
    m.fOnSetTextEvent = [&](int, int, const QString& text) { external = text; };
    // The cell holds "", but the toggle reads "1" from the get hook, so it turns off and writes
    // "0" only through the set hook.
    m.SetCell(1, 1, "");
    EXPECT_FALSE(m.ToggleCheck(1, 1));
    EXPECT_EQ(external, "0");
    EXPECT_EQ(m.Cell(1, 1), "") << "the grid stores nothing when the owner takes the text";
}

TEST_F(GridModelTest, Editability) {
    std::optional<bool> ownerSays;
    m.fOnCanEdit = [&](int, int, bool& can) {
        // An empty ownerSays leaves `can` as the model set it, so the owner has no say in those
        // cases.
        if (ownerSays) can = *ownerSays;
    };
    struct Case {
        const char* name;
        int col, row;
        bool editing, columnCanEdit;
        std::optional<bool> owner;
        bool editor, toggle;
    };
    // An in-place editor needs editing on, an unlocked column, the owner's consent and a non-fixed
    // cell in a column that is not a check box. A check box toggles instead, even with editing
    // off, but not when its column is locked or the owner refuses.
    const Case cases[] = {
        {"text cell", 2, 1, true, true, {}, true, false},
        {"editing off", 2, 1, false, true, {}, false, false},
        {"column locked", 2, 1, true, false, {}, false, false},
        {"owner refuses", 2, 1, true, true, false, false, false},
        {"fixed row", 2, 0, true, true, {}, false, false},
        {"fixed column", 0, 2, true, true, {}, false, false},
        {"check box never in place", 1, 1, true, true, {}, false, true},
        {"check box with editing off", 1, 1, false, true, {}, false, true},
        {"check box locked", 1, 1, true, false, {}, false, false},
        {"check box owner refuses", 1, 1, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        m.SetEditing(c.editing);
        TMOGridColumn col = m.Column(c.col);
        col.CanEdit = c.columnCanEdit;
        m.SetColumn(c.col, col);
        ownerSays = c.owner;
        EXPECT_EQ(m.CanEditCell(c.col, c.row), c.editor) << c.name;
        // The model's editable flag must agree with CanEditCell.
        EXPECT_EQ(m.flags(m.index(c.row, c.col)).testFlag(Qt::ItemIsEditable), c.editor) << c.name;
        EXPECT_EQ(m.CanToggleCell(c.col, c.row), c.toggle) << c.name;
        // Unlocks the column again so that the next case starts from the default.
        col.CanEdit = true;
        m.SetColumn(c.col, col);
    }
}

TEST_F(GridModelTest, PasswordCellsComeFromTheHook) {
    // Without the hook, no cell is a password cell.
    EXPECT_FALSE(m.IsPasswordCell(3, 1));
    m.fOnCellpwd = [](int col, int, bool& pass) { pass = col == 3; };
    EXPECT_TRUE(m.IsPasswordCell(3, 1));
    EXPECT_FALSE(m.IsPasswordCell(2, 1));
}

TEST_F(GridModelTest, StripesByEvenRowsElseColumnColours) {
    TMOGridColumn c2 = m.Column(2);
    c2.Color = Qt::green;
    m.SetColumn(2, c2);
    m.SetGridColor(Qt::white);
    // Without stripes, cells take their column's colour, and columns past the last one take the
    // grid colour.
    EXPECT_EQ(m.GetBrushColor(2, 1), QColor(Qt::green));
    EXPECT_EQ(m.GetBrushColor(2, 2), QColor(Qt::green));
    EXPECT_EQ(m.GetBrushColor(9, 1), QColor(Qt::white)) << "beyond the columns";
    m.SetGridStyle(TMOGridStyle::mgsStriped);
    // With stripes, the default stripe colour is yellow. Even rows, fixed row 0 included, take it
    // and odd rows take the grid colour, both ignoring the column's green.
    EXPECT_EQ(m.StripeColor(), QColor(Qt::yellow));
    EXPECT_EQ(m.GetBrushColor(2, 2), QColor(Qt::yellow));
    EXPECT_EQ(m.GetBrushColor(2, 1), QColor(Qt::white));
    EXPECT_EQ(m.GetBrushColor(2, 3), QColor(Qt::white));
    EXPECT_EQ(m.GetBrushColor(2, 0), QColor(Qt::yellow));
}

TEST_F(GridModelTest, FixedCellTexts) {
    TMOGridColumn c2 = m.Column(2);
    // The C++ text holds a backslash and an n, which the painted heading turns into CR LF and
    // marks as more than one line.
    c2.SetCaption("Two\\nLines");
    m.SetColumn(2, c2);
    TMOGridColumn c3 = m.Column(3);
    c3.SetCaption("Cap");
    m.SetColumn(3, c3);
    // Text stored in a heading cell wins over the caption "Cap".
    m.SetCell(3, 0, "Stored");
    m.SetCell(0, 2, "kept");
    // With auto numbering, column 0 shows the row number unless that cell has stored text, as row
    // 2's "kept" does.
    m.SetFixAutoNum(true);
    struct Case {
        int col, row;
        const char* text;
        bool multi;
    };
    const Case cases[] = {
        {2, 0, "Two\r\nLines", true}, {3, 0, "Stored", false}, {0, 1, "1", false},
        {0, 2, "kept", false},        {0, 3, "3", false},      {2, 1, "", false},
    };
    for (const Case& c : cases) {
        const auto t = m.PaintText(c.col, c.row);
        EXPECT_EQ(t.text, c.text) << c.col << "," << c.row;
        EXPECT_EQ(t.multiLine, c.multi) << c.col << "," << c.row;
    }
    m.SetFixAutoNum(false);
    EXPECT_EQ(m.PaintText(0, 1).text, "");
}

TEST_F(GridModelTest, ChangesAreSignalled) {
    QSignalSpy spy(&m, &QAbstractItemModel::dataChanged);
    m.SetCell(2, 2, "x");
    // A real change sends one dataChanged, and so does a toggle of the check cell.
    EXPECT_EQ(spy.count(), 1);
    m.SetCell(2, 2, "x");
    EXPECT_EQ(spy.count(), 1) << "an unchanged text repaints nothing";
    m.ToggleCheck(1, 1);
    EXPECT_EQ(spy.count(), 2);
}

}  // namespace
}  // namespace krv
