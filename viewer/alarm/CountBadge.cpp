#include "CountBadge.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace krv {

namespace {

constexpr int kDiameter = 16;

QFont BadgeFont(QFont f) {
    f.setBold(true);
    f.setPixelSize(11);
    return f;
}

}  // namespace

QRect CountBadgeRect(const QPoint& topLeft, int count, QFont font) {
    int w = kDiameter;
    if (count > 0) {
        const QFontMetrics fm(BadgeFont(font));
        w = std::max(kDiameter, fm.horizontalAdvance(QString::number(count)) + 8);
    }
    return {topLeft, QSize(w, kDiameter)};
}

void PaintCountBadge(QPainter& p, const QPoint& topLeft, int count, QFont font) {
    const QRect r = CountBadgeRect(topLeft, count, font);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0x00, 0x00));
    p.drawRoundedRect(r, r.height() / 2.0, r.height() / 2.0);
    if (count > 0) {
        p.setFont(BadgeFont(font));
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, QString::number(count));
    }
    p.restore();
}

}  // namespace krv
