// The grid editing each column kind in place through its editor: the delegate loads the
// editor from the cell and its column, stores what it gives back, and passes its events on to
// the grid's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <tuple>
#include <vector>

#include "MOStringGrid.h"
#include "TInplaceEdit3D.h"
#include "TMOInplaceCalender.h"
#include "TPopListBox.h"

namespace krv::test {
namespace {

// Columns of the grid below, one for each kind (column 0 is fixed).
enum Col {
    // Each value is a column index in the grid below, so kColCount is 12 and becomes the grid's
    // column count.
    kText = 1,
    kList,
    kDropList,
    kEllipsis,
    kSpin,
    kShortDate,
    kLongDate,
    kButton,
    kCheck,
    kInteger,
    kFloat,
    kColCount
};

// A grid with a column of every kind beside a second edit that takes the focus away.
class GridInplaceEdit : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        grid = new TMOStringGrid(window.get());
        other = new QLineEdit(window.get());
        other->setObjectName("other");
        layout->addWidget(grid);
        layout->addWidget(other);
        TMOGridModel& m = grid->Grid();
        m.SetColCount(kColCount);
        m.SetRowCount(5);
        Style(kList, TMOColumnButtonStyle::cbsList).ListStrings = {"red", "green"};
        Style(kDropList, TMOColumnButtonStyle::cbsDropList).ListStrings = {"apple", "avocado",
                                                                           "banana"};
        Style(kEllipsis, TMOColumnButtonStyle::cbsEllipsis);
        TMOGridColumn& spin = Style(kSpin, TMOColumnButtonStyle::cbsSpin);
        spin.SpinButtonOption.MinValue = 1;
        spin.SpinButtonOption.MaxValue = 5;
        Style(kShortDate, TMOColumnButtonStyle::cbsCalendar).DateFormat = TMODateFormat::dtShort;
        Style(kLongDate, TMOColumnButtonStyle::cbsCalendar).DateFormat = TMODateFormat::dtLong;
        Style(kButton, TMOColumnButtonStyle::cbsButton);
        Style(kCheck, TMOColumnButtonStyle::cbsCheckBox);
        Style(kInteger, TMOColumnButtonStyle::cbsSimple).DataType = TInputDataType::dtInteger;
        Style(kFloat, TMOColumnButtonStyle::cbsSimple).DataType = TInputDataType::dtFloat;
        // Writes every collected setting back at once; until here the model still holds the
        // unstyled columns.
        for (auto& [col, c] : columns) m.SetColumn(col, c);
        // Only the text column is a password cell, which the echo-mode checks rely on.
        m.fOnCellpwd = [](int col, int, bool& pass) { pass = col == kText; };
        for (int c = 0; c < kColCount; ++c) grid->SetColWidth(c, 90);
        window->resize(1100, 300);
        window->show();
        window->activateWindow();
        // Focus changes give focus events only in an active window, and FocusAway relies on those
        // events, so setup stops here if the window never activates.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        grid->setFocus();
    }
    // Deleting the window also deletes the grid and the second edit, because the window is their
    // Qt parent.
    void TearDown() override { window.reset(); }

    // Returns a reference into `columns`. Because emplace_back in a later call may move the
    // elements, each reference is used before Style is called again.
    TMOGridColumn& Style(int col, TMOColumnButtonStyle style) {
        columns.emplace_back(col, grid->Grid().Column(col));
        columns.back().second.SetButtonStyle(style);
        return columns.back().second;
    }
    // Opens the editor on a cell the way a user does with F2.
    TInplaceEdit3D* Open(int col, int row) {
        // F2 has to reach the grid while the target cell is current. OpenEditor then gives the
        // open editor, or null when none opened or it is another class, which the tests assert
        // against.
        grid->SetCurrent(col, row);
        QTest::keyClick(grid, Qt::Key_F2);
        return qobject_cast<TInplaceEdit3D*>(grid->OpenEditor());
    }
    // Sends key presses that carry only text, with no key code and no release, straight to `w`, so
    // the characters reach it whether or not it has the focus.
    static void Type(QWidget* w, const QString& text) {
        for (QChar c : text) {
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(w, &key);
        }
    }
    // Enter commits through a queued call.
    static void Enter(QWidget* w) {
        QTest::keyClick(w, Qt::Key_Return);
        // Runs the queued commit so that the cell and Editing() show its result when the test
        // checks.
        QCoreApplication::processEvents();
    }
    void FocusAway() {
        other->setFocus();
        // Lets the focus change finish before the test looks at the cell or the editor.
        QCoreApplication::processEvents();
    }
    // An open in-place editor is the current index's widget; null means that no editor is open.
    bool Editing() const { return grid->indexWidget(grid->currentIndex()) != nullptr; }
    QString Cell(int col, int row) const { return grid->Grid().Cell(col, row); }

    std::unique_ptr<QWidget> window;
    TMOStringGrid* grid = nullptr;
    QLineEdit* other = nullptr;
    std::vector<std::pair<int, TMOGridColumn>> columns;
};

TEST_F(GridInplaceEdit, EachColumnKindOpensItsStyleFilledFromTheColumn) {
    struct Row {
        int col;
        TMOEditStyle style;
        bool readOnly;
    } rows[] = {
        {kText, TMOEditStyle::mesSimple, false},
        {kList, TMOEditStyle::mesList, false},
        {kDropList, TMOEditStyle::mesDropList, true},
        {kEllipsis, TMOEditStyle::mesEllipsis, false},
        {kSpin, TMOEditStyle::mesSpin, false},
        {kShortDate, TMOEditStyle::mesCalendar, false},
        {kLongDate, TMOEditStyle::mesCalendar, false},
        {kButton, TMOEditStyle::mesButton, false},
        {kInteger, TMOEditStyle::mesSimple, false},
    };
    // The striped style makes even rows take the stripe colour, so the editor on row 2 must show
    // StripeColor as its base.
    grid->Grid().SetGridStyle(TMOGridStyle::mgsStriped);
    // The check-box and float columns are left out: the view opens no editor on a check box, and
    // float editing is covered by the number test.
    for (const Row& r : rows) {
        TInplaceEdit3D* ed = Open(r.col, 2);
        ASSERT_NE(ed, nullptr) << r.col;
        EXPECT_EQ(ed->objectName(), "InplaceEdit");
        EXPECT_EQ(ed->EditStyle(), r.style) << r.col;
        EXPECT_EQ(ed->isReadOnly(), r.readOnly) << r.col;
        EXPECT_EQ(ed->geometry(), grid->visualRect(grid->currentIndex())) << r.col;
        EXPECT_EQ(ed->palette().color(QPalette::Base), grid->Grid().StripeColor()) << r.col;
        EXPECT_EQ(ed->font(), grid->Grid().Column(r.col).Font) << r.col;
        EXPECT_EQ(ed->echoMode(), r.col == kText ? QLineEdit::Password : QLineEdit::Normal);
        // Escape closes each editor without storing, so the next Open starts with none.
        QTest::keyClick(ed, Qt::Key_Escape);
    }
}

TEST_F(GridInplaceEdit, PasswordCellEchoesStarsAndStoresThePlainText) {
    TInplaceEdit3D* ed = Open(kText, 1);
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->echoMode(), QLineEdit::Password);
    // Asks the editor's own style which character masks the password.
    EXPECT_EQ(ed->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, ed), '*');
    Type(ed, "s3cret");
    Enter(ed);
    EXPECT_FALSE(Editing());
    // The cell keeps the plain typed text, not stars.
    EXPECT_EQ(Cell(kText, 1), "s3cret");
}

TEST_F(GridInplaceEdit, ListItemClickStoresAtOnceAndRaisesTheListClick) {
    std::vector<std::tuple<int, int, QString>> clicks;
    grid->OnListBoxClick = [&](int col, int row, QString& str) {
        clicks.emplace_back(col, row, str);
    };
    // Adds one item named after the cell to the column's two list strings, so row 3 of kList
    // (column 2) shows three items, the last being "cell 2,3".
    grid->fOnDropDown = [](int col, int row, QStringList& items) {
        items << QStringLiteral("cell %1,%2").arg(col).arg(row);
    };
    TPopListBox* adjusted = nullptr;
    // Gets the popup list before it shows, and must receive the same list that the editor opens.
    grid->fOnDropDown2 = [&](int col, int row, TPopListBox* list) {
        EXPECT_EQ(col, kList);
        EXPECT_EQ(row, 3);
        adjusted = list;
    };
    TInplaceEdit3D* ed = Open(kList, 3);
    ASSERT_NE(ed, nullptr);
    Type(ed, "typed");  // a list editor takes typing too
    EXPECT_EQ(ed->text(), "typed");
    ed->DropDown();
    TPopListBox* list = ed->PopList();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(adjusted, list);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(2)->text(), "cell 2,3");
    // Clicking item 1 ("green") stores it at once, closes the list, puts the text in the editor
    // and raises OnListBoxClick once with column 2, row 3.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(Cell(kList, 3), "green") << "stored before the editor closes";
    EXPECT_FALSE(ed->ListVisible());
    EXPECT_EQ(ed->text(), "green");
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], std::make_tuple(int(kList), 3, QString("green")));
}

TEST_F(GridInplaceEdit, DropListSearchesByFirstLetterAndFocusLossClosesTheList) {
    grid->Grid().SetCell(kDropList, 1, "apple");
    QStringList clicks;
    grid->OnListBoxClick = [&](int, int, QString& str) { clicks << str; };
    TInplaceEdit3D* ed = Open(kDropList, 1);
    ASSERT_NE(ed, nullptr);
    struct Step {
        const char* typed;
        const char* text;
    } steps[] = {{"a", "avocado"}, {"a", "apple"}, {"A", "apple"}, {"x", "apple"}, {"b", "banana"}};
    for (const Step& s : steps) {
        Type(ed, s.typed);
        EXPECT_EQ(ed->text(), s.text) << s.typed;
    }
    ed->DropDown();
    ASSERT_TRUE(ed->ListVisible());
    // With the list open, typing still picks by letter: from "banana", "a" gives "apple".
    Type(ed, "a");
    EXPECT_EQ(ed->text(), "apple");
    // Focus loss closes the open list, which raises one list click with "apple", and then closes
    // the editor with the cell still "apple".
    FocusAway();
    EXPECT_FALSE(ed->PopList()->isVisible());
    EXPECT_EQ(clicks, QStringList{"apple"});
    EXPECT_FALSE(Editing());
    EXPECT_EQ(Cell(kDropList, 1), "apple");
}

TEST_F(GridInplaceEdit, EllipsisRaisesTheEditButtonEventWithTheCellText) {
    grid->Grid().SetCell(kEllipsis, 2, "before");
    std::vector<std::tuple<int, int, QString>> raised;
    grid->OnEditButtonClick = [&](int col, int row, QString& str) {
        raised.emplace_back(col, row, str);
        str = "picked";
    };
    TInplaceEdit3D* ed = Open(kEllipsis, 2);
    ASSERT_NE(ed, nullptr);
    // A press on the button released outside it raises nothing.
    QTest::mousePress(ed, Qt::LeftButton, {}, ed->ButtonRect().center());
    // The release at (3, 3) is off the button, so the press alone must raise nothing.
    QTest::mouseMove(ed, QPoint(3, 3));
    QTest::mouseRelease(ed, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(raised.empty());
    // A full click passes the cell text "before"; the hook changes `str` to "picked", and that
    // text is stored and shown in the open editor.
    QTest::mouseClick(ed, Qt::LeftButton, {}, ed->ButtonRect().center());
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0], std::make_tuple(int(kEllipsis), 2, QString("before")));
    EXPECT_EQ(Cell(kEllipsis, 2), "picked");
    EXPECT_EQ(ed->text(), "picked") << "the open editor shows the stored text";
    Enter(ed);
    EXPECT_EQ(Cell(kEllipsis, 2), "picked");
}

TEST_F(GridInplaceEdit, SpinStepsWithinTheColumnLimitsAndMayBeEmpty) {
    TInplaceEdit3D* ed = Open(kSpin, 1);
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->text(), "");
    // The first step from an empty editor gives MinValue 1; seven more steps would reach 8 but
    // stop at MaxValue 5.
    ed->UpClick();
    EXPECT_EQ(ed->text(), "1");
    for (int i = 0; i < 7; ++i) ed->UpClick();
    EXPECT_EQ(ed->text(), "5");
    Enter(ed);
    EXPECT_EQ(Cell(kSpin, 1), "5");

    ed = Open(kSpin, 1);
    ASSERT_NE(ed, nullptr);
    ed->clear();
    Enter(ed);
    EXPECT_EQ(Cell(kSpin, 1), "") << "an empty spin cell stays empty";
}

TEST_F(GridInplaceEdit, CalendarCellsStoreTheDateTextOfTheirMask) {
    struct Row {
        int col;
        const char* stored;
        const char* nextMonth;
    } rows[] = {
        {kShortDate, "24/01/31", "24/02/29"},
        {kLongDate, "2024年01月31日", "2024年02月29日"},
    };
    for (const Row& r : rows) {
        // The stored text is read through the column's date format, so both forms open on 31
        // January 2024.
        grid->Grid().SetCell(r.col, 1, r.stored);
        TInplaceEdit3D* ed = Open(r.col, 1);
        ASSERT_NE(ed, nullptr);
        EXPECT_EQ(ed->Date(), QDate(2024, 1, 31)) << r.col;
        QTest::mouseClick(ed, Qt::LeftButton, {}, ed->ButtonRect().center());
        ASSERT_TRUE(ed->CalendarVisible()) << r.col;
        // NextMonth from 31 January must land on 29 February, since 2024 has no 31 February.
        // Clicking that current day picks it and hides the calendar.
        ed->Calendar()->NextMonth();
        TMOInplaceCalender* cal = ed->Calendar();
        QTest::mouseClick(cal, Qt::LeftButton, {},
                          cal->CellRect(cal->CurrentCell().Col, cal->CurrentCell().Row).center());
        EXPECT_FALSE(ed->CalendarVisible()) << r.col;
        Enter(ed);
        // Enter stores the date back in the column's own format.
        EXPECT_EQ(Cell(r.col, 1), r.nextMonth) << r.col;

        // A cleared date stores an empty cell, also when the focus leaves.
        ed = Open(r.col, 1);
        ASSERT_NE(ed, nullptr);
        ed->clear();
        FocusAway();
        EXPECT_FALSE(Editing()) << r.col;
        EXPECT_EQ(Cell(r.col, 1), "") << r.col;
        // Gives the focus back to the grid so that the next Open's F2 reaches it.
        grid->setFocus();
    }
}

TEST_F(GridInplaceEdit, ButtonCellsOpenTheButtonFaceAndKeepTheirText) {
    grid->Grid().SetCell(kButton, 2, "Go");
    TInplaceEdit3D* ed = Open(kButton, 2);
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->EditStyle(), TMOEditStyle::mesButton);
    EXPECT_EQ(ed->text(), "Go");
    Enter(ed);
    EXPECT_EQ(Cell(kButton, 2), "Go");
}

// The view never opens an editor on a check-box cell (a click or Space toggles it); the
// editor's own check box, made through the delegate, toggles the grid's current cell.
TEST_F(GridInplaceEdit, CheckBoxEditorTogglesTheCurrentCell) {
    std::vector<bool> raised;
    // Records each toggle's new state; every toggle must come from row 2 of the check column.
    grid->Grid().OnCheckCellClick = [&](int col, int row, bool check) {
        EXPECT_EQ(col, kCheck);
        EXPECT_EQ(row, 2);
        raised.push_back(check);
    };
    grid->Grid().SetCell(kCheck, 2, "1");
    grid->SetCurrent(kCheck, 2);
    const QModelIndex cell = grid->currentIndex();
    QAbstractItemDelegate* d = grid->itemDelegate();
    // The editor is made through the delegate directly, because the view would not open one; the
    // unique_ptr deletes it at the end of the test.
    std::unique_ptr<QWidget> w(d->createEditor(grid->viewport(), QStyleOptionViewItem(), cell));
    auto* ed = qobject_cast<TInplaceEdit3D*>(w.get());
    ASSERT_NE(ed, nullptr);
    d->setEditorData(ed, cell);
    EXPECT_EQ(ed->EditStyle(), TMOEditStyle::mesCheckBox);
    EXPECT_TRUE(ed->Check());
    ed->setGeometry(grid->visualRect(cell));
    ed->show();
    // Each click toggles the stored cell: "1" becomes "0", raising false, and the next click
    // brings it back to "1", raising true.
    QTest::mouseClick(ed, Qt::LeftButton, {}, QPoint(3, 3));  // anywhere in the editor
    EXPECT_EQ(Cell(kCheck, 2), "0");
    EXPECT_FALSE(ed->Check());
    QTest::mouseClick(ed, Qt::LeftButton, {}, ed->rect().center());
    EXPECT_EQ(Cell(kCheck, 2), "1");
    EXPECT_EQ(raised, (std::vector<bool>{false, true}));
    // Storing from the editor afterwards must not toggle again, so the cell stays "1".
    d->setModelData(ed, grid->model(), cell);
    EXPECT_EQ(Cell(kCheck, 2), "1");
}

TEST_F(GridInplaceEdit, NumbersAreNormalisedAndABadOneRollsBack) {
    struct Row {
        int col;
        const char* typed;
        const char* stored;  // null: refused, the cell keeps "42"
    } rows[] = {
        {kInteger, "007", "7"},     {kInteger, "-", "-0"},      {kInteger, "", ""},
        {kInteger, "abc", nullptr}, {kInteger, "1.5", nullptr}, {kFloat, "3.", "3"},
        {kFloat, "2.50", "2.5"},    {kFloat, "-", "-0"},        {kFloat, "x1", nullptr},
    };
    // Integers drop leading zeros, a lone "-" becomes "-0" and an empty text stays empty. Floats
    // drop trailing zeros and a bare point. Letters, and a fraction in an integer column, are
    // refused.
    for (const Row& r : rows) {
        grid->Grid().SetCell(r.col, 1, "42");
        TInplaceEdit3D* ed = Open(r.col, 1);
        ASSERT_NE(ed, nullptr) << r.typed;
        ed->clear();
        Type(ed, r.typed);
        // Kept so the caret can be checked after a refusal.
        const int caret = ed->cursorPosition();
        Enter(ed);
        if (r.stored) {
            EXPECT_FALSE(Editing()) << r.typed;
            EXPECT_EQ(Cell(r.col, 1), r.stored) << r.typed;
            continue;
        }
        // Refused: the editor stays, shows the cell's text with the caret one place left.
        EXPECT_EQ(Cell(r.col, 1), "42") << r.typed;
        ASSERT_TRUE(Editing()) << r.typed;
        EXPECT_EQ(ed->text(), "42") << r.typed;
        // If all three letters of "abc" were in the editor, the caret was at 3 and must go to 2;
        // the min keeps the result inside "42".
        EXPECT_EQ(ed->cursorPosition(), std::min(caret - 1, 2)) << r.typed;
        Type(ed, "x");
        FocusAway();  // closes without storing the bad text
        EXPECT_FALSE(Editing()) << r.typed;
        EXPECT_EQ(Cell(r.col, 1), "42") << r.typed;
        // Gives the focus back to the grid before the next row's Open.
        grid->setFocus();
    }
}

TEST_F(GridInplaceEdit, FocusLossStoresTheTextAndRaisesTheGridsHooks) {
    int killed = 0, changed = 0;
    grid->fDoKillFocus = [&] { ++killed; };
    // Hooks that are present when the editor opens are passed to it, and each typed character
    // counts once.
    grid->fDoOnChange = [&] { ++changed; };
    TInplaceEdit3D* ed = Open(kInteger, 3);
    ASSERT_NE(ed, nullptr);
    // Hooks given later do not reach an open editor.
    grid->fDoOnChange = nullptr;
    Type(ed, "12");
    EXPECT_EQ(changed, 2);
    FocusAway();
    // The kill-focus hook runs once, and the typed "12" is stored as the editor closes.
    EXPECT_EQ(killed, 1);
    EXPECT_FALSE(Editing());
    EXPECT_EQ(Cell(kInteger, 3), "12");
}

// Losing the focus raises the editor's focus-loss event first, then closes its list (the
// list click), and only then does the grid store the text.
TEST_F(GridInplaceEdit, FocusLossRaisesTheKillFocusBeforeTheListClickAndTheStore) {
    QStringList order;
    grid->fDoKillFocus = [&] { order << "kill focus"; };
    grid->OnListBoxClick = [&](int, int, QString& str) { order << "list click " + str; };
    QObject::connect(grid->model(), &QAbstractItemModel::dataChanged, grid,
                     [&](const QModelIndex& i) { order << "store " + i.data().toString(); });
    TInplaceEdit3D* ed = Open(kDropList, 1);
    ASSERT_NE(ed, nullptr);
    ed->DropDown();
    // Typing "b" in the open drop list selects "banana", the text that both the list click and the
    // store must carry.
    Type(ed, "b");
    FocusAway();
    EXPECT_FALSE(Editing());
    EXPECT_EQ(order.join(", "), "kill focus, list click banana, store banana");
}

TEST_F(GridInplaceEdit, OwnersTextHooksSupplyAndTakeTheEditedText) {
    grid->Grid().SetCell(kInteger, 2, "1");
    // The get hook prefixes "40" to the stored "1", so the editor opens on "401".
    grid->Grid().fOnGetTextEvent = [](int col, int, QString& text) {
        if (col == kInteger) text = "40" + text;
    };
    std::vector<std::tuple<int, int, QString>> taken;
    // When this hook is set, it receives the edited text in place of the cell storing it.
    grid->Grid().fOnSetTextEvent = [&](int col, int row, const QString& text) {
        taken.emplace_back(col, row, text);
    };
    TInplaceEdit3D* ed = Open(kInteger, 2);
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->text(), "401");
    Type(ed, "x");
    Enter(ed);
    EXPECT_EQ(ed->text(), "401") << "a refused number rolls back to the hook's text";
    // "0012" is normalised to "12" before it reaches the set hook.
    ed->setText("0012");
    Enter(ed);
    EXPECT_EQ(taken, (std::vector<std::tuple<int, int, QString>>{{kInteger, 2, "12"}}));
    EXPECT_EQ(Cell(kInteger, 2), "1") << "the hook takes the text in place of the store";
}

}  // namespace
}  // namespace krv::test
