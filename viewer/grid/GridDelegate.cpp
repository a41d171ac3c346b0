/*
 * Paints each list item from the model's item at its row. A header gets a grey band, an icon and a
 * caption; a row gets a white band with a separator line, a state icon, three styled texts, and a
 * switch or bar picture chosen by its kind. Bar pictures are cached per row and rebuilt only when
 * the item's picture serial changes, so ClearPictures must run whenever the rows are replaced.
 */
#include "GridDelegate.h"

#include <QPainter>

#include "GridListModel.h"
#include "GridPictures.h"

namespace krv {

void TGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    const TGridItem* it = fModel.Item(index.row());
    if (it == nullptr) return;
    // save and restore undo the translate and font changes made below, so the next item draws in
    // the view's own coordinates.
    painter->save();
    if (it->kind == TGridKind::Header)
        PaintHeader(*painter, option.rect, *it);
    else
        PaintRow(*painter, option.rect, index.row(), *it);
    painter->restore();
}

QSize TGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), kItemHeight);
}

QImage TGridDelegate::BarPicture(int row, const TGridItem& it) const {
    if (!it.picture) return {};
    // operator[] inserts an empty entry for a new row, and its null image forces the first render.
    TBar& bar = fBars[row];
    if (bar.image.isNull() || bar.serial != it.pictureSerial) {
        bar.image = RenderBar(*it.picture);
        bar.serial = it.pictureSerial;
    }
    return bar.image;
}

void TGridDelegate::PaintHeader(QPainter& p, const QRect& r, const TGridItem& it) const {
    p.fillRect(r, QColor(0xE4, 0xE8, 0xEC));
    p.translate(r.topLeft());
    DrawFitted(p, HeaderIconRect(), HeaderIcon(it.icon));
    QFont f = p.font();
    f.setPixelSize(18);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(HeaderCaptionRect(r.width()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               DrawnText(it.caption));
}

void TGridDelegate::PaintRow(QPainter& p, const QRect& r, int row, const TGridItem& it) const {
    p.fillRect(r, Qt::white);
    p.setPen(QColor(0xDD, 0xE1, 0xE5));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.translate(r.topLeft());
    const TGridRowLayout l = GridRowLayout(r.width());
    DrawFitted(p, l.icon, StateIcon(it.icon));
    const std::string* texts[3] = {&it.caption, &it.detail, &it.detail1};
    const QRect boxes[3] = {l.text1, l.text2, l.text3};
    for (int k = 0; k < 3; ++k) {
        // Text k is field k+1, so the caption is field 1 and the detail is field 2, with that
        // field's own defaults.
        const TTextStyle style = FieldTextStyle(k + 1, it.attrs[static_cast<size_t>(k)]);
        DrawFitted(p, boxes[k], RenderFieldText(DrawnText(*texts[k]), style));
    }
    switch (it.kind) {
        case TGridKind::Item2:
            DrawFitted(p, l.toggle, SwitchPicture(SwitchStateOf(it.detail2)));
            break;
        case TGridKind::Item3:
        case TGridKind::Item4:
            DrawFitted(p, l.bar, BarPicture(row, it));
            break;
        default:
            break;
    }
}

}  // namespace krv
