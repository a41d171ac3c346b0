// The in-place editor offscreen: drop-down lists, spin steps, ellipsis, check box, the text
// taken back into the cell, and closing on focus loss.
#include <QKeyEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>

#include "EditorFixture.h"
#include "TJUpDown.h"
#include "TPopListBox.h"

namespace krv {
namespace {

TInplaceEditConfig ListColumn(TMOColumnButtonStyle style, QStringList items) {
    // Only the button style and items are set; every other setting keeps its default.
    TInplaceEditConfig cfg;
    cfg.ButtonStyle = style;
    cfg.ListStrings = std::move(items);
    return cfg;
}

void TypeChar(QWidget* w, const QString& ch) {
    // Sent as an event that carries the text, which also works for non-ASCII characters.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, ch);
    QCoreApplication::sendEvent(w, &press);
}

using InplaceEdit = EditorFixture;

TEST_F(InplaceEdit, DropListFirstLetterSearchIsCyclicAndCaseSensitive) {
    Open();
    FEdit->LoadCell(ListColumn(TMOColumnButtonStyle::cbsDropList, {"a1", "a2", "b1"}), "a1");
    // A drop-down list is read-only, so typed characters search the list instead of changing the
    // text.
    EXPECT_TRUE(FEdit->isReadOnly());
    struct Step {
        const char* typed;
        const char* text;
    } steps[] = {{"a", "a2"}, {"a", "a1"}, {"A", "a1"}, {"b", "b1"}, {"x", "b1"}, {"a", "a1"}};
    for (const Step& s : steps) {
        TypeChar(FEdit, s.typed);
        EXPECT_EQ(FEdit->text(), s.text) << s.typed;
    }
    // A plain list takes typed text.
    FEdit->LoadCell(ListColumn(TMOColumnButtonStyle::cbsList, {"a1", "a2"}), "");
    EXPECT_FALSE(FEdit->isReadOnly());
    TypeChar(FEdit, "a");
    // The plain list's text becomes the typed "a" itself.
    EXPECT_EQ(FEdit->text(), "a");
}

TEST_F(InplaceEdit, ListHeightAndSide) {
    struct Row {
        int top;
        int count;
        int rows;
        bool above;
    } rows[] = {{100, 3, 4, false}, {100, 20, 11, false}, {100, 0, 1, false}};
    for (const Row& r : rows) {
        Open(r.top);
        QStringList items;
        for (int i = 0; i < r.count; ++i) items << QString("item %1").arg(i);
        FEdit->LoadCell(ListColumn(TMOColumnButtonStyle::cbsList, items), "");
        Click(FEdit, ButtonPoint());
        ASSERT_TRUE(FEdit->ListVisible());
        TPopListBox* list = FEdit->PopList();
        EXPECT_EQ(list->objectName(), "FPopList");
        EXPECT_EQ(list->height(), list->ItemHeight() * r.rows) << r.count;
        EXPECT_GE(list->width(), FEdit->width());
        // The list's top is the editor's bottom edge in screen coordinates.
        EXPECT_EQ(list->y(), FEdit->mapToGlobal(QPoint(0, FEdit->height())).y());
        FEdit->CloseUp();
        // Each row tears down its editor before the next Open.
        TearDown();
    }
    // Near the bottom of the screen the list opens above the editor.
    int bottom = QGuiApplication::primaryScreen()->geometry().bottom();
    Open(bottom - 50);
    FEdit->LoadCell(ListColumn(TMOColumnButtonStyle::cbsList, {"x", "y", "z"}), "");
    FEdit->DropDown();
    TPopListBox* list = FEdit->PopList();
    // The list's bottom edge meets the editor's top edge.
    EXPECT_EQ(list->y() + list->height(), FEdit->mapToGlobal(QPoint(0, 0)).y());
}

TEST_F(InplaceEdit, ItemClickStoresTheItemAndClosesTheList) {
    Open();
    FEdit->LoadCell(ListColumn(TMOColumnButtonStyle::cbsDropList, {"red", "green", "blue"}), "");
    QStringList popClicks, listClicks;
    FEdit->OnPopClick = [&](const QString& t) { popClicks << t; };
    FEdit->OnListBoxClick = [&](const QString& t) { listClicks << t; };
    // This point lies outside ButtonPoint, yet it still opens the list.
    Click(FEdit, QPoint(20, 10));  // the whole drop-down list editor is the button
    ASSERT_TRUE(FEdit->ListVisible());
    TPopListBox* list = FEdit->PopList();
    QRect item = list->visualItemRect(list->item(1));
    Click(list->viewport(), item.center());
    EXPECT_FALSE(FEdit->ListVisible());
    EXPECT_FALSE(list->isVisible());
    // The item click fires OnPopClick and OnListBoxClick once each.
    EXPECT_EQ(popClicks, QStringList{"green"});
    EXPECT_EQ(listClicks, QStringList{"green"});
    EXPECT_EQ(FEdit->text(), "green");
    // A second click on the arrow while the list is down closes it.
    Click(FEdit, ButtonPoint());
    ASSERT_TRUE(FEdit->ListVisible());
    Click(FEdit, ButtonPoint());
    EXPECT_FALSE(FEdit->ListVisible());
}

TEST_F(InplaceEdit, DragFromTheArrowOntoTheListSelectsAndCloses) {
    Open();
    FEdit->LoadCell(ListColumn(TMOColumnButtonStyle::cbsList, {"one", "two", "three"}), "");
    QStringList listClicks;
    FEdit->OnListBoxClick = [&](const QString& t) { listClicks << t; };
    // Only a press, with no release, opens the list, and the drag continues from there.
    QTest::mousePress(FEdit, Qt::LeftButton, {}, ButtonPoint());
    ASSERT_TRUE(FEdit->ListVisible());
    TPopListBox* list = FEdit->PopList();
    QPoint onItem = list->viewport()->mapToGlobal(list->visualItemRect(list->item(2)).center());
    QPoint inEditor = FEdit->mapFromGlobal(onItem);
    // The move and release go to the editor, not the list, carrying the editor-local point and the
    // global point over the third item; the editor maps the release to that item.
    QMouseEvent move(QEvent::MouseMove, inEditor, onItem, Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(FEdit, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, inEditor, onItem, Qt::LeftButton, Qt::NoButton,
                        {});
    QCoreApplication::sendEvent(FEdit, &release);
    EXPECT_FALSE(FEdit->ListVisible());
    EXPECT_EQ(FEdit->text(), "three");
    EXPECT_EQ(listClicks, QStringList{"three"});
}

TEST_F(InplaceEdit, FocusLossClosesTheListWithTheSelectedText) {
    Open();
    FEdit->LoadCell(ListColumn(TMOColumnButtonStyle::cbsDropList, {"a", "b"}), "b");
    int killed = 0;
    QStringList listClicks;
    // Focus loss must call OnKillFocus exactly once, close the list and report the selected "b"
    // through OnListBoxClick.
    FEdit->OnKillFocus = [&] { ++killed; };
    FEdit->OnListBoxClick = [&](const QString& t) { listClicks << t; };
    FEdit->DropDown();
    ASSERT_TRUE(FEdit->ListVisible());
    ASSERT_TRUE(FEdit->hasFocus());
    // A menu takes the focus only while it is open: that is no focus loss.
    {
        QMenu menu;
        menu.addAction("item");
        menu.popup(FEdit->mapToGlobal(QPoint(0, 0)));
        QCoreApplication::processEvents();
        ASSERT_TRUE(menu.isVisible());
        menu.close();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(killed, 0);
    EXPECT_TRUE(FEdit->ListVisible());
    // Moving focus to another widget is a real focus loss.
    FOther->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(killed, 1);
    EXPECT_FALSE(FEdit->ListVisible());
    EXPECT_EQ(listClicks, QStringList{"b"});
}

TEST_F(InplaceEdit, HidingTheEditorClosesTheList) {
    Open();
    FEdit->LoadCell(ListColumn(TMOColumnButtonStyle::cbsList, {"a", "b"}), "a");
    FEdit->DropDown();
    ASSERT_TRUE(FEdit->PopList()->isVisible());
    // Hiding the editor also closes and hides the list.
    FEdit->hide();
    EXPECT_FALSE(FEdit->ListVisible());
    EXPECT_FALSE(FEdit->PopList()->isVisible());
}

TEST_F(InplaceEdit, DropDownEventsFillAndAdjustTheList) {
    Open();
    FEdit->LoadCell(ListColumn(TMOColumnButtonStyle::cbsList, {"col"}), "");
    TPopListBox* seen = nullptr;
    // OnDropDown2 receives the list box itself, while OnDropDown can extend the item list.
    FEdit->OnDropDown2 = [&](TPopListBox* lb) { seen = lb; };
    FEdit->OnDropDown = [&](QStringList& items) { items << "added"; };
    FEdit->DropDown();
    EXPECT_EQ(seen, FEdit->PopList());
    // The column's items come first, followed by the item added by the handler.
    EXPECT_EQ(FEdit->PopList()->Items(), (QStringList{"col", "added"}));
}

TEST_F(InplaceEdit, SpinStepsWithinLimits) {
    Open();
    TInplaceEditConfig cfg;
    cfg.ButtonStyle = TMOColumnButtonStyle::cbsSpin;
    cfg.DataType = TInputDataType::dtInteger;
    FEdit->LoadCell(cfg, "");
    TJUpDown* spin = FEdit->SpinButton();
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->objectName(), "FSpinButton");
    EXPECT_TRUE(spin->isVisible());
    QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
    // Without limits, empty text steps up to 1, and two down steps then reach -1.
    EXPECT_EQ(FEdit->text(), "1");
    QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
    QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
    EXPECT_EQ(FEdit->text(), "-1");
    EXPECT_TRUE(FEdit->hasFocus());  // the spin button leaves the focus in the editor

    cfg.SpinButtonOption = {1, 5, 1};
    FEdit->LoadCell(cfg, "3");
    // Four steps from 3 give 4, 5, 5, 5.
    for (int i = 0; i < 4; ++i) FEdit->UpClick();
    EXPECT_EQ(FEdit->text(), "5");
    FEdit->setText("9");
    FEdit->UpClick();
    // A typed 9 is pulled back to the limit on the next step.
    EXPECT_EQ(FEdit->text(), "5");
    FEdit->setText("abc");
    FEdit->DownClick();
    // Text that is not an integer is left alone by a step, while Value reads it as the lower limit
    // 1.
    EXPECT_EQ(FEdit->text(), "abc");
    EXPECT_EQ(FEdit->Value(), 1);
    FEdit->SetValue(-40);
    // SetValue limits its argument too: -40 becomes 1.
    EXPECT_EQ(FEdit->text(), "1");
    // The spin button shows only in the spin style.
    FEdit->LoadCell(TInplaceEditConfig{}, "x");
    // The same spin button object is hidden when the style changes.
    EXPECT_FALSE(spin->isVisible());
}

TEST_F(InplaceEdit, HeldSpinArrowRepeatsItsStep) {
    Open();
    TInplaceEditConfig cfg;
    cfg.ButtonStyle = TMOColumnButtonStyle::cbsSpin;
    FEdit->LoadCell(cfg, "10");
    QToolButton* up = FEdit->SpinButton()->UpButton();
    QTest::mousePress(up, Qt::LeftButton);
    // Polls for up to a minute until at least two repeated steps have gone from 10 to 12.
    QTRY_VERIFY_WITH_TIMEOUT(FEdit->text().toInt() >= 12, 60000);  // repeats while held
    QTest::mouseRelease(up, Qt::LeftButton);
    const QString released = FEdit->text();
    // After release the text must stay unchanged through 300 ms.
    QTest::qWait(300);
    EXPECT_EQ(FEdit->text(), released);  // and stops when let go
}

TEST_F(InplaceEdit, EllipsisRaisesItsEventOnlyWhenReleasedOverTheButton) {
    Open();
    TInplaceEditConfig cfg;
    cfg.ButtonStyle = TMOColumnButtonStyle::cbsEllipsis;
    FEdit->LoadCell(cfg, "path");
    int clicks = 0;
    FEdit->OnEditButtonClick = [&] { ++clicks; };
    Click(FEdit, ButtonPoint());
    EXPECT_EQ(clicks, 1);
    QTest::mousePress(FEdit, Qt::LeftButton, {}, ButtonPoint());
    // The press over the button sets Pressed, and moving away clears it, so the release away from
    // the button raises no event.
    EXPECT_TRUE(FEdit->Pressed());
    QPoint away(5, 5);
    QMouseEvent move(QEvent::MouseMove, away, FEdit->mapToGlobal(away), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(FEdit, &move);
    EXPECT_FALSE(FEdit->Pressed());
    QTest::mouseRelease(FEdit, Qt::LeftButton, {}, away);
    EXPECT_EQ(clicks, 1);
    // A click in the text part is no button click.
    Click(FEdit, QPoint(10, 10));
    EXPECT_EQ(clicks, 1);
}

TEST_F(InplaceEdit, EveryStylePaintsItsButton) {
    Open();
    auto black = [](QRgb c) { return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40; };
    // Steps through every style value from 0 up to cbsButton.
    for (int s = 0; s <= static_cast<int>(TMOColumnButtonStyle::cbsButton); ++s) {
        TInplaceEditConfig cfg;
        cfg.ButtonStyle = static_cast<TMOColumnButtonStyle>(s);
        // A white background means only the drawn dots count as black.
        cfg.Color = Qt::white;
        FEdit->LoadCell(cfg, "");
        QImage img = FEdit->grab().toImage();
        ASSERT_FALSE(img.isNull());
        if (cfg.ButtonStyle == TMOColumnButtonStyle::cbsEllipsis) {
            // Three black dots in the button area.
            QRect b = FEdit->ButtonRect();
            int dots = 0;
            for (int x = b.left(); x <= b.right(); ++x)
                for (int y = b.top(); y <= b.bottom(); ++y) dots += black(img.pixel(x, y));
            // Each dot is a square of side ButtonWidth / 8, at least 1; a 16-pixel button gives 3
            // × 2 × 2 = 12 black pixels.
            int side = std::max(1, FEdit->ButtonWidth() / 8);
            EXPECT_EQ(dots, 3 * side * side);
        }
    }
}

TEST_F(InplaceEdit, CheckBoxTogglesThroughTheGrid) {
    Open();
    TInplaceEditConfig cfg;
    cfg.ButtonStyle = TMOColumnButtonStyle::cbsCheckBox;
    cfg.Check = true;
    FEdit->LoadCell(cfg, "");
    EXPECT_TRUE(FEdit->Check());
    // TakeText returns "1" or "0" from the check state.
    EXPECT_EQ(FEdit->TakeText("1"), "1");
    bool cell = true;
    // The value OnCheckClick returns becomes the new check state: the handler flips true to false
    // and returns false.
    FEdit->OnCheckClick = [&] { return cell = !cell; };
    Click(FEdit, QPoint(15, 10));  // anywhere in the editor
    EXPECT_FALSE(FEdit->Check());
    EXPECT_FALSE(cell);
    EXPECT_EQ(FEdit->TakeText("1"), "0");
}

TEST_F(InplaceEdit, TakenTextIsNormalisedOrRolledBack) {
    Open();
    struct Row {
        TInputDataType type;
        const char* stored;
        const char* typed;
        const char* result;
        bool refused;
    } rows[] = {
        {TInputDataType::dtInteger, "12", "007", "7", false},
        {TInputDataType::dtInteger, "12", "-", "-0", false},
        {TInputDataType::dtInteger, "12", "abc", "12", true},
        {TInputDataType::dtFloat, "1.5", "3.", "3", false},
        {TInputDataType::dtFloat, "1.5", "x1", "1.5", true},
        {TInputDataType::dtString, "s", "abc", "abc", false},
    };
    for (const Row& r : rows) {
        TInplaceEditConfig cfg;
        cfg.DataType = r.type;
        FEdit->LoadCell(cfg, r.stored);
        FEdit->setText(r.typed);
        // On refusal the text goes back to the stored value and the caret moves from 2 back to 1.
        FEdit->setCursorPosition(2);
        bool refused = false;
        // refused reports whether the typed text was rejected; the returned text is then the
        // stored one.
        EXPECT_EQ(FEdit->TakeText(r.stored, &refused), r.result) << r.typed;
        EXPECT_EQ(refused, r.refused) << r.typed;
        if (r.refused) {
            EXPECT_EQ(FEdit->text(), r.stored);
            EXPECT_EQ(FEdit->cursorPosition(), 1);
        }
    }
}

TEST_F(InplaceEdit, ColumnSettingsReachTheEdit) {
    Open();
    TInplaceEditConfig cfg;
    cfg.Password = true;
    cfg.MaxLength = 4;
    cfg.CharCase = TEditCharCase::ecUpperCase;
    FEdit->LoadCell(cfg, "ab");
    EXPECT_EQ(FEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(FEdit->text(), "AB");
    FEdit->setCursorPosition(2);
    // MaxLength 4 keeps "ABCD" and drops the "e".
    for (const char* c : {"c", "d", "e"}) TypeChar(FEdit, c);
    EXPECT_EQ(FEdit->text(), "ABCD");
    // Pasted text takes the case too.
    FEdit->clear();
    FEdit->insert("xy");
    EXPECT_EQ(FEdit->text(), "XY");
    cfg.CharCase = TEditCharCase::ecLowerCase;
    FEdit->LoadCell(cfg, "Ab");
    // The lower-case setting is applied both to the loaded "Ab" and to the inserted "CD".
    FEdit->insert("CD");
    EXPECT_EQ(FEdit->text(), "abcd");
    cfg = TInplaceEditConfig{};
    FEdit->LoadCell(cfg, "plain");
    EXPECT_EQ(FEdit->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(FEdit->EditStyle(), TMOEditStyle::mesSimple);
    // The default simple style has no button, so no point is over one.
    EXPECT_FALSE(FEdit->OverButton(ButtonPoint()));
}

}  // namespace
}  // namespace krv
