#pragma once

#include <QStyledItemDelegate>

namespace krv {

class TInplaceEdit3D;
class TMOStringGrid;

// Paints the grid's cells through the grid and edits every cell kind in place through
// TInplaceEdit3D: loads it from the cell and its column, stores what it gives back (a
// number that does not read is not stored: the editor shows the cell's text again) and
// passes its events on to the grid's.
class TMOGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TMOGridDelegate(TMOStringGrid* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TInplaceEdit3D* NewInplaceEdit(QWidget* parent) const;

    TMOStringGrid* fGrid;
};

}  // namespace krv
