#pragma once

#include <QHash>
#include <QImage>
#include <QStyledItemDelegate>
#include <cstdint>

namespace krv {

class TGridListModel;
struct TGridItem;

// Draws lbGrid's items: a header with its picture and caption, or a row with its state
// icon, three text pictures (rendered anew for every draw), and its switch or bar picture.
// Every item is 40 pixels high.
class TGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 40;

    explicit TGridDelegate(TGridListModel& model, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), fModel(model) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Forgets the bar pictures (a new panel).
    void ClearPictures() { fBars.clear(); }
    // The bar picture of row, made again only when the item's picture changed.
    QImage BarPicture(int row, const TGridItem& it) const;

private:
    void PaintHeader(QPainter& p, const QRect& r, const TGridItem& it) const;
    void PaintRow(QPainter& p, const QRect& r, int row, const TGridItem& it) const;

    struct TBar {
        uint32_t serial = 0;
        QImage image;
    };
    TGridListModel& fModel;
    mutable QHash<int, TBar> fBars;
};

}  // namespace krv
