#pragma once

#include <QHeaderView>

namespace krv {

class TMOStringGrid;

// The grid's fixed rows, kept in view above the scrolling cells: each section paints the
// fixed cells of its column through the grid's cell painting. Dragging a section's edge sizes
// the column when the grid allows it.
class TMOGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TMOGridHeader(TMOStringGrid* grid);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    TMOStringGrid* fGrid;
};

}  // namespace krv
