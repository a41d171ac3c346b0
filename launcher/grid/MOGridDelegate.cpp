/*
 * Connects the table view's delegate calls to the grid. Painting goes to the grid's PaintCell,
 * with a draw state built from the view option and the model. Editing builds either the grid's
 * factory editor or a TInplaceEdit3D wired to the grid's hooks, loads it from the cell's text and
 * column, and writes the result back through the model's set-text hook or setData. The new editor
 * is recorded on the grid so the grid can commit and close it itself. Enter is checked in the
 * event filter so that a refused text keeps the editor open.
 */
#include "MOGridDelegate.h"

#include <QKeyEvent>
#include <QPainter>

#include "MOCellEditConfig.h"
#include "MOStringGrid.h"
#include "TInplaceEdit3D.h"

namespace krv {

TMOGridDelegate::TMOGridDelegate(TMOStringGrid* grid) : QStyledItemDelegate(grid), fGrid(grid) {}

void TMOGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    TGridDrawState state;
    state.selected = option.state.testFlag(QStyle::State_Selected);
    // The grid's current cell counts as focused, whatever the option's state flags say.
    state.focused = index == fGrid->currentIndex();
    state.fixed = fGrid->Grid().IsFixed(index.column(), index.row());
    // The save and restore stop pen, brush or clip changes made by PaintCell or OnDrawCell from
    // leaking into the next cell.
    painter->save();
    fGrid->PaintCell(*painter, index.column(), index.row(), option.rect, state);
    painter->restore();
}

QWidget* TMOGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                       const QModelIndex& index) const {
    // The owner's factory, when set, wins over the default in-place editor for every cell.
    QWidget* editor = fGrid->EditorFactory()
                          ? fGrid->EditorFactory()(parent, *fGrid, index.column(), index.row())
                          : NewInplaceEdit(parent);
    // The grid keeps this editor so CloseEditor can commit and close it. The grid holds it in a
    // QPointer, so the record goes null once the view deletes the editor.
    fGrid->SetOpenEditor(editor);
    return editor;
}

TInplaceEdit3D* TMOGridDelegate::NewInplaceEdit(QWidget* parent) const {
    auto* edit = new TInplaceEdit3D(parent);
    edit->setObjectName(QStringLiteral("InplaceEdit"));
    edit->setFrame(false);
    TMOStringGrid* grid = fGrid;
    TMOGridModel* model = &grid->Grid();
    // The grid's hooks as they are now; later changes do not reach this editor.
    edit->OnKillFocus = grid->fDoKillFocus;
    edit->OnChange = grid->fDoOnChange;
    if (grid->fOnDropDown) {
        // The hook is copied into the lambda, while Col and Row are read when the list drops down,
        // so the list is filled for whichever cell is current at that moment.
        edit->OnDropDown = [grid, hook = grid->fOnDropDown](QStringList& items) {
            hook(grid->Col(), grid->Row(), items);
        };
    }
    if (grid->fOnDropDown2) {
        edit->OnDropDown2 = [grid, hook = grid->fOnDropDown2](TPopListBox* list) {
            hook(grid->Col(), grid->Row(), list);
        };
    }
    edit->OnPopClick = [grid](const QString& text) { grid->DoPopClick(text); };
    edit->OnListBoxClick = [grid](const QString& text) { grid->ListBoxClick(text); };
    edit->OnEditButtonClick = [grid] { grid->EditButtonClick(); };
    // Toggling goes through the model, so the set-text hook, the repaint and OnCheckCellClick all
    // run. The new check state is returned to the editor.
    edit->OnCheckClick = [grid, model] { return model->ToggleCheck(grid->Col(), grid->Row()); };
    return edit;
}

void TMOGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // A factory editor of another type falls back to the base delegate, which reads the EditRole
    // data. That is the stored text, without the get-text hook.
    auto* edit = qobject_cast<TInplaceEdit3D*>(editor);
    if (!edit) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const TMOGridModel& m = fGrid->Grid();
    const int col = index.column(), row = index.row();
    // CellText passes through fOnGetTextEvent, so the editor starts from the same text the grid
    // paints.
    edit->LoadCell(CellEditConfig(m, col, row), m.CellText(col, row));
    // Column does not check its index, so columns beyond the descriptions are skipped.
    if (col < m.ColCount()) edit->setInputMethodHints(m.Column(col).ImeMode);
}

void TMOGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                   const QModelIndex& index) const {
    auto* edit = qobject_cast<TInplaceEdit3D*>(editor);
    if (!edit) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    TMOGridModel& m = fGrid->Grid();
    const int col = index.column(), row = index.row();
    bool refused = false;
    // TakeText decides from the editor's content and the cell's current text whether the value may
    // be stored.
    const QString text = edit->TakeText(m.CellText(col, row), &refused);
    if (refused) return;  // the cell keeps its text
    // The owner's set-text hook takes the text in place of the store.
    if (m.fOnSetTextEvent)
        m.fOnSetTextEvent(col, row, text);
    else
        model->setData(index, text, Qt::EditRole);
}

void TMOGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex&) const {
    // The editor covers exactly the cell rectangle; its frame was turned off when it was made.
    editor->setGeometry(option.rect);
}

bool TMOGridDelegate::eventFilter(QObject* watched, QEvent* event) {
    // Enter on a number that does not read keeps the editor open, showing the cell's text
    // again with the caret one place left; everything else is the base behaviour (focus loss
    // commits and closes).
    auto* edit = qobject_cast<TInplaceEdit3D*>(watched);
    if (edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const TMOGridModel& m = fGrid->Grid();
            // The cell checked here is the grid's current index, not the editor's own index.
            const QModelIndex cell = fGrid->currentIndex();
            bool refused = false;
            // The returned text is dropped; this call only probes for refusal. An accepted Enter
            // goes on to the base filter, which commits and closes.
            edit->TakeText(m.CellText(cell.column(), cell.row()), &refused);
            // Consuming the event keeps the base filter from committing and closing the editor.
            if (refused) return true;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

}  // namespace krv
