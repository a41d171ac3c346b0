/*
 * Draws the model's fixed rows inside the horizontal header. Each section stacks FixedRows cells
 * of the default row height, paints each through the grid's PaintCell as fixed, and then draws the
 * style's grid lines on their right and bottom edges so they line up with the table below.
 * Clicking and highlighting are off, so sections act as cells.
 */
#include "MOGridHeader.h"

#include <QPainter>
#include <QStyle>

#include "MOStringGrid.h"

namespace krv {

TMOGridHeader::TMOGridHeader(TMOStringGrid* grid) : QHeaderView(Qt::Horizontal, grid), fGrid(grid) {
    setSectionsClickable(false);
    setHighlightSections(false);
    setMinimumSectionSize(0);
}

QSize TMOGridHeader::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    // For example, two fixed rows at 20 px give a 40 px header.
    size.setHeight(fGrid->Grid().FixedRows() * fGrid->DefaultRowHeight());
    return size;
}

void TMOGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    const int height = fGrid->DefaultRowHeight();
    const QColor line(
        static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, nullptr, fGrid)));
    for (int row = 0; row < fGrid->Grid().FixedRows(); ++row) {
        // The same cell rectangle as in the table: its grid lines right and below.
        const QRect cell(rect.x(), rect.y() + row * height, rect.width() - 1, height - 1);
        painter->save();
        TGridDrawState state;
        state.fixed = true;
        fGrid->PaintCell(*painter, logicalIndex, row, cell, state);
        painter->restore();
        painter->setPen(line);
        painter->drawLine(cell.topRight() + QPoint(1, 0), cell.bottomRight() + QPoint(1, 1));
        painter->drawLine(cell.bottomLeft() + QPoint(0, 1), cell.bottomRight() + QPoint(1, 1));
    }
}

}  // namespace krv
