/*
 * A frameless tooltip-style list that is shown without activation and never focused. All its items
 * share FItemHeight through their size hints: SetItems rebuilds the list with that height, and
 * SetItemHeight applies it again to the items already there.
 */
#include "TPopListBox.h"

#include <QPointer>

#include "PopupPlacement.h"

namespace krv {

TPopListBox::TPopListBox(QWidget* parent) : QListWidget(parent), FItemHeight(kPopListItemHeight) {
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Never focused, but the selection looks as it does in a focused list.
    QPalette pal = palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    setPalette(pal);
}

void TPopListBox::SetItemHeight(int h) {
    FItemHeight = h;
    // A width of 0 in the hint leaves the width to the view; only the height is fixed.
    for (int i = 0; i < count(); ++i) item(i)->setSizeHint(QSize(0, FItemHeight));
}

void TPopListBox::SetItems(const QStringList& items) {
    clear();
    for (const QString& s : items) {
        auto* it = new QListWidgetItem(s, this);
        it->setSizeHint(QSize(0, FItemHeight));
    }
}

QStringList TPopListBox::Items() const {
    QStringList out;
    for (int i = 0; i < count(); ++i) out << item(i)->text();
    return out;
}

QString TPopListBox::SelectedText() const {
    int row = currentRow();
    // The current row can point at an item that is not selected, so both are checked; -1 or an
    // out-of-range row gives empty text.
    if (row < 0 || row >= count() || !item(row)->isSelected()) return {};
    return item(row)->text();
}

void TPopListBox::mouseReleaseEvent(QMouseEvent* e) {
    // The base release raises the item click, whose handlers may delete this list; the QPointer is
    // then null and OnReleased is skipped.
    QPointer<TPopListBox> self(this);
    QListWidget::mouseReleaseEvent(e);  // raises the item click
    if (self && OnReleased) OnReleased();
}

}  // namespace krv
