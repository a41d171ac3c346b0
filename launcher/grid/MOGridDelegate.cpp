#include "MOGridDelegate.h"

#include <QLineEdit>
#include <QPainter>

#include "MOStringGrid.h"

namespace krv {

TMOGridDelegate::TMOGridDelegate(TMOStringGrid* grid) : QStyledItemDelegate(grid), fGrid(grid) {}

void TMOGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    TGridDrawState state;
    state.selected = option.state.testFlag(QStyle::State_Selected);
    state.focused = index == fGrid->currentIndex();
    state.fixed = fGrid->Grid().IsFixed(index.column(), index.row());
    painter->save();
    fGrid->PaintCell(*painter, index.column(), index.row(), option.rect, state);
    painter->restore();
}

QWidget* TMOGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                       const QModelIndex& index) const {
    const int col = index.column(), row = index.row();
    if (fGrid->EditorFactory()) {
        QWidget* editor = fGrid->EditorFactory()(parent, *fGrid, col, row);
        fGrid->SetOpenEditor(editor);
        return editor;
    }
    const TMOGridModel& m = fGrid->Grid();
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("InplaceEdit"));
    edit->setFrame(false);
    if (m.IsPasswordCell(col, row)) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // '*'
    }
    const TMOGridColumn& column = m.Column(col);
    edit->setFont(column.Font);
    edit->setInputMethodHints(column.ImeMode);
    if (column.fMaxLength > 0) edit->setMaxLength(column.fMaxLength);
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, m.GetBrushColor(col, row));
    edit->setPalette(pal);
    fGrid->SetOpenEditor(edit);
    return edit;
}

void TMOGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex&) const {
    editor->setGeometry(option.rect.adjusted(1, 1, -1, -1));
}

}  // namespace krv
