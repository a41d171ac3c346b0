/*
 * Paints each alarm row straight onto the view rather than building widgets. AlarmRowLayout turns
 * the row width and the widest right-hand text into rectangles. paint takes the row's record from
 * the model and its six texts from AlarmListTexts, measures the right column, then draws the mark,
 * texts and comment count into those rectangles.
 */
#include "AlarmDelegate.h"

#include <QPainter>
#include <algorithm>

#include "AlarmIcons.h"
#include "AlarmListModel.h"
#include "AlarmTexts.h"

namespace krv {

TAlarmRowLayout AlarmRowLayout(int width, int rightText) {
    TAlarmRowLayout l;
    l.icon = QRect(8, 8, 12, 17);
    l.comments = QRect(8, 24, 33, 17);
    // The right column gets the width its texts need, at least 120 and capped at half the row, but
    // never below 120. Width 800 with rightText 150 gives 150 and x 650; width 200 gives 120 and x
    // 80.
    const int w = std::max(120, std::min(std::max(120, rightText), width / 2));
    const int x = width - w;
    // The left texts stop short of the right column.
    const int leftW = std::min(609, std::max(0, x - 52));
    for (int i = 0; i < 3; ++i) {
        l.left[i] = QRect(48, 8 + 16 * i, leftW, 18);
        l.right[i] = QRect(x, 8 + 16 * i, w, 18);
    }
    return l;
}

QSize TAlarmDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), kItemHeight);
}

void TAlarmDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    const TAlarmRec1* r = fModel.Record(index.row());
    if (!r) return;
    QPainter& p = *painter;
    p.save();
    const QRect row = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    p.fillRect(row, selected ? QColor(0xCC, 0xE4, 0xF7) : QColor(Qt::white));
    p.setPen(QColor(0xDD, 0xE1, 0xE5));
    p.drawLine(row.bottomLeft(), row.bottomRight());
    // Moving the origin to the row's corner makes the layout's row-relative rectangles apply, and
    // the clip keeps long texts inside this row.
    p.translate(row.topLeft());
    p.setClipRect(QRect(0, 0, row.width(), row.height()));

    const auto texts = AlarmListTexts(*r);
    QString q[6];
    for (size_t i = 0; i < texts.size(); ++i) q[i] = QString::fromStdString(texts[i]);
    const QFont font = option.font;
    const QFontMetrics fm(font);
    int rightText = 0;
    for (int i : {3, 4, 5}) rightText = std::max(rightText, fm.horizontalAdvance(q[i]) + 2);
    const TAlarmRowLayout l = AlarmRowLayout(row.width(), rightText);

    if (r->fiReaded != 1) {
        static const QPixmap mark = UnreadMark();
        p.drawPixmap(l.icon, mark);
    }
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    QFont bold = font;
    bold.setBold(true);
    bold.setPixelSize(13);
    p.setFont(bold);
    p.setPen(Qt::black);  // on the row's own white
    p.drawText(l.left[0], Qt::AlignLeft | flags, q[0]);
    p.setFont(font);
    p.drawText(l.left[1], Qt::AlignLeft | flags, q[1]);
    p.drawText(l.left[2], Qt::AlignLeft | flags, q[2]);
    p.drawText(l.right[0], Qt::AlignRight | flags, q[3]);
    p.drawText(l.right[1], Qt::AlignRight | flags, q[4]);
    if (r->fiComment > 0) {
        p.drawText(l.comments, Qt::AlignLeft | flags, QString::number(r->fiComment));
    }
    // The blue pen is set last so only the recovery time takes it; restore then hands the shared
    // painter back in its caller's state.
    p.setPen(kRecoveryColour);
    p.drawText(l.right[2], Qt::AlignRight | flags, q[5]);
    p.restore();
}

}  // namespace krv
