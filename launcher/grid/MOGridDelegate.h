#pragma once

#include <QStyledItemDelegate>

namespace krv {

class TMOStringGrid;

// Paints the grid's cells through the grid and makes its in-place editors through the
// grid's editor seam.
class TMOGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TMOGridDelegate(TMOStringGrid* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    TMOStringGrid* fGrid;
};

}  // namespace krv
