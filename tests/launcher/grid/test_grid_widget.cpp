// The grid as a widget: check cells by click and Space, push buttons, the row-change notice,
// the editor seam and password cells.
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <vector>

#include "GridFixture.h"

namespace krv::test {
namespace {

// A click anywhere in the check cell toggles it, even beside the drawn box, and makes the cell
// current; the callback gets the new state, true on "1" and false on "0".
TEST_F(GridWidgetTest, ClickAnywhereInACheckCellToggles) {
    std::vector<bool> raised;
    grid.Grid().OnCheckCellClick = [&](int col, int row, bool check) {
        EXPECT_EQ(col, 1);
        EXPECT_EQ(row, 2);
        raised.push_back(check);
    };
    Click(1, 2, -25);  // beside the drawn box
    EXPECT_EQ(grid.Grid().Cell(1, 2), "1");
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.Row(), 2);
    // Waits past the double-click interval so the second click arrives as a new single click, not
    // a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    Click(1, 2, 20);
    EXPECT_EQ(grid.Grid().Cell(1, 2), "0");
    EXPECT_EQ(raised, (std::vector<bool>{true, false}));
    EXPECT_EQ(grid.OpenEditor(), nullptr) << "a check cell never opens an editor";
}

// Two quick clicks still toggle once each, raising the callback twice and ending at "0", and the
// double click opens no editor.
TEST_F(GridWidgetTest, DoubleClickTogglesTwice) {
    int raised = 0;
    grid.Grid().OnCheckCellClick = [&](int, int, bool) { ++raised; };
    Click(1, 3);
    Click(1, 3);  // within the double-click time
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(grid.Grid().Cell(1, 3), "0");
    EXPECT_EQ(grid.OpenEditor(), nullptr);
}

TEST_F(GridWidgetTest, SpaceTogglesTheCurrentCheckCell) {
    std::vector<bool> raised;
    grid.Grid().OnCheckCellClick = [&](int, int, bool check) { raised.push_back(check); };
    grid.SetCurrent(1, 3);
    // Sets the value after making the cell current, so the first Space starts from a tick and
    // clears it.
    grid.Grid().SetCell(1, 3, "1");
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_EQ(grid.Grid().Cell(1, 3), "0");
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_EQ(grid.Grid().Cell(1, 3), "1");
    EXPECT_EQ(raised, (std::vector<bool>{false, true}));
    QTest::keyClick(&grid, Qt::Key_A);  // other characters do not change a check cell
    EXPECT_EQ(grid.Grid().Cell(1, 3), "1");
    EXPECT_EQ(grid.OpenEditor(), nullptr);
}

// A column locked with SetCanEdit still takes the current cell on a click but keeps its value
// under click and Space; once the column is unlocked, fOnCanEdit can still refuse one row.
TEST_F(GridWidgetTest, LockedCheckColumnKeepsItsTicksButTheClickMoves) {
    SetCanEdit(1, false);
    grid.Grid().SetCell(1, 4, "1");
    Click(1, 4);
    EXPECT_EQ(grid.Grid().Cell(1, 4), "1");
    EXPECT_EQ(grid.Row(), 4);
    EXPECT_EQ(grid.Col(), 1);
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_EQ(grid.Grid().Cell(1, 4), "1");

    SetCanEdit(1, true);
    grid.Grid().fOnCanEdit = [](int, int row, bool& can) { can = row != 4; };
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_EQ(grid.Grid().Cell(1, 4), "1") << "the owner refused row 4";
}

TEST_F(GridWidgetTest, PushButtonRaisesOnlyWhenReleasedOverItself) {
    int clicks = 0;
    grid.OnEditButtonClick = [&](int col, int row, QString& s) {
        EXPECT_EQ(col, 3);
        EXPECT_EQ(row, 2);
        EXPECT_TRUE(s.isEmpty());
        ++clicks;
    };
    // Pressing a push button only records the held cell in FButtonDown; the current row stays at
    // 1.
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, At(3, 2));
    EXPECT_EQ(grid.FButtonDown, QPoint(3, 2));
    EXPECT_EQ(grid.Row(), 1) << "a push button does not move the selection";
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, At(3, 2));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(grid.FButtonDown, QPoint(0, 0));

    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, At(3, 2));
    // Releasing over another cell raises nothing, yet FButtonDown is still cleared to (0,0).
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, At(4, 3));
    EXPECT_EQ(clicks, 1) << "released over another cell";
    EXPECT_EQ(grid.FButtonDown, QPoint(0, 0)) << "the held cell returns to its normal look";
}

TEST_F(GridWidgetTest, RowChangeRaisedOnceAfterTheMove) {
    int raised = 0;
    int rowSeen = -1;
    grid.FOnRowChange = [&] {
        ++raised;
        rowSeen = grid.Row();
    };
    grid.SetCurrent(2, 3);
    // SetCurrent only queues the notice; it arrives once events are processed, when Row already
    // reads the new row 3.
    EXPECT_EQ(raised, 0) << "raised after the move, not during it";
    QApplication::processEvents();
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(rowSeen, 3);
    // Moving to column 4 of the same row raises no notice; only a change of row does.
    grid.SetCurrent(4, 3);
    QApplication::processEvents();
    EXPECT_EQ(raised, 1) << "a move within the row";
    grid.SetCurrent(2, 5);
    QApplication::processEvents();
    EXPECT_EQ(raised, 2);
}

TEST_F(GridWidgetTest, KeyDownHookSeesKeysFirst) {
    grid.SetCurrent(1, 2);
    grid.fDoKeyDown = [](int& key, Qt::KeyboardModifiers, bool& done) {
        // Setting done for Space keeps the grid from toggling the check cell at (1,2), which stays
        // empty.
        done = key == Qt::Key_Space;
    };
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_EQ(grid.Grid().Cell(1, 2), "") << "the hook took the key";
}

TEST_F(GridWidgetTest, PasswordCellsGetAMaskedEditor) {
    // Only column 4 is marked as a password column; column 2 later gets a normal editor.
    grid.Grid().fOnCellpwd = [](int col, int, bool& pass) { pass = col == 4; };
    grid.SetCurrent(4, 2);
    QTest::keyClick(&grid, Qt::Key_F2);
    auto* edit = qobject_cast<QLineEdit*>(grid.OpenEditor());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    // styleHint returns the mask character as an int, here compared to '*'.
    EXPECT_EQ(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit), '*');
    edit->setText("secret");
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();  // the delegate commits on Return as a queued call
    EXPECT_EQ(grid.Grid().Cell(4, 2), "secret");

    grid.SetCurrent(2, 2);
    QTest::keyClick(&grid, Qt::Key_F2);
    edit = qobject_cast<QLineEdit*>(grid.OpenEditor());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
}

TEST_F(GridWidgetTest, EditorSeamMakesTheEditor) {
    std::vector<std::pair<int, int>> asked;
    // The factory is asked once, with the current cell (2,3), and the widget it makes, parented to
    // the given parent, becomes the open editor.
    grid.SetEditorFactory([&](QWidget* parent, TMOStringGrid&, int col, int row) -> QWidget* {
        asked.emplace_back(col, row);
        auto* e = new QLineEdit(parent);
        e->setObjectName("custom");
        return e;
    });
    grid.SetCurrent(2, 3);
    QTest::keyClick(&grid, Qt::Key_F2);
    ASSERT_NE(grid.OpenEditor(), nullptr);
    EXPECT_EQ(grid.OpenEditor()->objectName(), "custom");
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{2, 3}}));
}

// With editing off, neither F2 nor a typed character opens an editor or writes to the cell.
TEST_F(GridWidgetTest, NoEditorWhereEditingIsOff) {
    grid.Grid().SetEditing(false);
    grid.SetCurrent(2, 2);
    QTest::keyClick(&grid, Qt::Key_F2);
    EXPECT_EQ(grid.OpenEditor(), nullptr);
    QTest::keyClick(&grid, Qt::Key_X);
    EXPECT_EQ(grid.Grid().Cell(2, 2), "");
}

TEST_F(GridWidgetTest, ColumnEdgeInTheHeadingRowDragsItsWidth) {
    QHeaderView* head = grid.horizontalHeader();
    // The last pixel of section 2 in header viewport coordinates, halfway down the header.
    const QPoint edge(head->sectionViewportPosition(2) + head->sectionSize(2) - 1,
                      head->height() / 2);
    auto drag = [&](QWidget* w, QPoint from, int dx) {
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        QTest::mouseMove(w, from + QPoint(dx, 0));
        QTest::mouseRelease(w, Qt::LeftButton, {}, from + QPoint(dx, 0));
    };
    drag(head->viewport(), edge, 30);
    // While column sizing is off a 30-pixel drag leaves the width at 60; once it is on, the same
    // drag gives 60 + 30 = 90.
    EXPECT_EQ(grid.columnWidth(2), 60) << "sizing is off";

    grid.SetColSizing(true);
    drag(head->viewport(), edge, 30);
    EXPECT_EQ(grid.columnWidth(2), 90);
    // In a data row the same place only selects.
    drag(grid.viewport(), QPoint(edge.x() + 30, At(2, 2).y()), 20);
    EXPECT_EQ(grid.columnWidth(2), 90);
}

TEST_F(GridWidgetTest, FixedRowsStayInViewAboveTheCells) {
    QHeaderView* head = grid.horizontalHeader();
    EXPECT_TRUE(head->isVisible());
    // Fixed rows are shown in the horizontal header, 20 pixels per fixed row here, and hidden from
    // the table body, so the header stays in view when scrolled to the bottom.
    EXPECT_EQ(head->height(), 20);
    EXPECT_TRUE(grid.isRowHidden(0));
    EXPECT_FALSE(grid.isRowHidden(1));
    grid.Grid().SetRowCount(40);
    grid.scrollToBottom();
    EXPECT_TRUE(head->isVisible());
    EXPECT_FALSE(grid.isRowHidden(39));

    grid.Grid().SetFixedRows(2);
    EXPECT_EQ(head->height(), 40);
    EXPECT_TRUE(grid.isRowHidden(1));
    grid.Grid().SetFixedRows(0);
    // With no fixed rows the header hides and row 0 is shown as a data row.
    EXPECT_FALSE(head->isVisible());
    EXPECT_FALSE(grid.isRowHidden(0));
}

TEST_F(GridWidgetTest, HeaderPaintsTheCaptions) {
    TMOGridColumn c = grid.Grid().Column(2);
    c.SetCaption("WWWW");
    grid.Grid().SetColumn(2, c);
    // Grabs the header as an image; clearing the caption must change it.
    const QImage with = grid.horizontalHeader()->grab().toImage();
    c.SetCaption("");
    grid.Grid().SetColumn(2, c);
    EXPECT_NE(grid.horizontalHeader()->grab().toImage(), with);
}

}  // namespace
}  // namespace krv::test
