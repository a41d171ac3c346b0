// The editor hosted by an item delegate of a table view, the way the grid hosts it: it is
// loaded from the cell, commits on Enter and on focus loss, and a list click stores the
// item at once.
#include <gtest/gtest.h>

#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTest>

#include "TInplaceEdit3D.h"
#include "TPopListBox.h"

namespace krv {
namespace {

class HostDelegate : public QStyledItemDelegate {
public:
    // Takes one config per column; setEditorData indexes this vector by the cell's column, so it
    // needs an entry for every column the table can edit.
    explicit HostDelegate(std::vector<TInplaceEditConfig> columns) : FColumns(std::move(columns)) {}

    // Each editor writes a list-item click straight into its own cell through OnPopClick, so the
    // cell changes before the editor commits; list clicks are also recorded in ListClicks.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* ed = new TInplaceEdit3D(parent);
        // A persistent index is captured because the lambda lives as long as the editor, and a
        // plain QModelIndex may go stale if the model changes meanwhile.
        QPersistentModelIndex cell(index);
        ed->OnPopClick = [cell](const QString& text) {
            // QModelIndex::model() returns a const pointer, so the cast is needed to call setData
            // on it.
            const_cast<QAbstractItemModel*>(cell.model())->setData(cell, text);
        };
        // ListClicks is mutable because createEditor is const but the lambda appends to it through
        // this.
        ed->OnListBoxClick = [this](const QString& text) { ListClicks << text; };
        return ed;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // Loads both the column's rules and the cell's current text, so the editor first shows
        // "12" in column 0 and "low" in column 1.
        static_cast<TInplaceEdit3D*>(editor)->LoadCell(FColumns[index.column()],
                                                       index.data().toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        // The stored text goes to TakeText as a fallback: when the typed text is refused, TakeText
        // returns it, so setData writes back the old value. For example, "abc" in the integer
        // column leaves "12" in the cell.
        QString stored = index.data().toString();
        model->setData(index, static_cast<TInplaceEdit3D*>(editor)->TakeText(stored));
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override {
        editor->setGeometry(option.rect);
    }

    // Text of every list-item click, in order, for the tests to compare.
    mutable QStringList ListClicks;

private:
    std::vector<TInplaceEditConfig> FColumns;
};

class DelegateHost : public ::testing::Test {
protected:
    void SetUp() override {
        // Column 0 takes integers and column 1 is a drop-down list of "low" and "high". Only row 0
        // gets items, so Cell may read row 0 only.
        TInplaceEditConfig integer, list;
        integer.DataType = TInputDataType::dtInteger;
        list.ButtonStyle = TMOColumnButtonStyle::cbsDropList;
        list.ListStrings = {"low", "high"};
        FDelegate = std::make_unique<HostDelegate>(std::vector{integer, list});
        FTable.setRowCount(2);
        FTable.setColumnCount(2);
        // The table does not own the delegate, which stays owned by FDelegate.
        FTable.setItemDelegate(FDelegate.get());
        FTable.setItem(0, 0, new QTableWidgetItem("12"));
        FTable.setItem(0, 1, new QTableWidgetItem("low"));
        FTable.resize(400, 200);
        FTable.show();
        FTable.activateWindow();
        // The window must be active, or focus changes would not reach the editor and a focus-loss
        // commit could not happen.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&FTable));
    }
    // Detaches the delegate before the fixture's members are destroyed.
    void TearDown() override { FTable.setItemDelegate(nullptr); }

    TInplaceEdit3D* Edit(int row, int col) {
        FTable.setCurrentCell(row, col);
        // Making the cell current first lets the table open its editor on that cell.
        FTable.edit(FTable.model()->index(row, col));
        // Returns nullptr when no editor was opened, which the tests check before using it.
        return FTable.viewport()->findChild<TInplaceEdit3D*>();
    }
    void Type(QWidget* w, const QString& text) {
        for (QChar c : text) {
            // Key code 0 with the character as event text, so the editor handles it as typed text
            // rather than as a named key; no release event is sent.
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(w, &key);
        }
    }
    QString Cell(int row, int col) { return FTable.item(row, col)->text(); }

    std::unique_ptr<HostDelegate> FDelegate;
    QTableWidget FTable;
};

TEST_F(DelegateHost, EnterCommitsTheNormalisedNumber) {
    TInplaceEdit3D* ed = Edit(0, 0);
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->text(), "12");
    ed->clear();
    // "007" is normalised on commit to "7".
    Type(ed, "007");
    QTest::keyClick(ed, Qt::Key_Return);  // commits through a queued call
    // Runs the queued commit; the cell would still read "12" without it.
    QCoreApplication::processEvents();
    EXPECT_EQ(Cell(0, 0), "7");
}

TEST_F(DelegateHost, FocusLossCommitsAndARefusedNumberKeepsTheCell) {
    TInplaceEdit3D* ed = Edit(0, 0);
    ASSERT_NE(ed, nullptr);
    ed->clear();
    Type(ed, "abc");
    // Moving focus to the table takes it from the editor, which commits; "abc" is refused, so the
    // stored "12" is written back.
    FTable.setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(Cell(0, 0), "12");
}

TEST_F(DelegateHost, ListItemClickStoresAndReloadsTheEditor) {
    TInplaceEdit3D* ed = Edit(0, 1);
    ASSERT_NE(ed, nullptr);
    // Opens the list directly instead of clicking the editor.
    ed->DropDown();
    TPopListBox* list = ed->PopList();
    ASSERT_TRUE(list->isVisible());
    // Clicks the centre of the second row, "high".
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    // The cell holds "high" before any Return, written by the OnPopClick lambda.
    EXPECT_EQ(Cell(0, 1), "high");
    EXPECT_EQ(ed->text(), "high");
    EXPECT_FALSE(ed->ListVisible());
    EXPECT_EQ(FDelegate->ListClicks, QStringList{"high"});
    // The first-letter search of the drop-down list right after opening on a cell.
    Type(ed, "l");
    // The editor holds "high" (index 1), and the search for "l" wraps around to index 0, "low".
    EXPECT_EQ(ed->text(), "low");
    QTest::keyClick(ed, Qt::Key_Return);  // commits through a queued call
    QCoreApplication::processEvents();
    EXPECT_EQ(Cell(0, 1), "low");
}

}  // namespace
}  // namespace krv
