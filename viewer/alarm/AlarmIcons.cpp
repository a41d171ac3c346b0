/*
 * Draws the alarm screen's pictures with QPainter at run time. The tab pictures are black paths
 * with white strokes on a transparent 64-pixel canvas. The unread mark is an orange dot on a 12 by
 * 17 pixmap, the size of the row's icon rectangle.
 */
#include "AlarmIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace krv {

namespace {

constexpr int kSide = 64;

QImage Canvas() {
    QImage pm(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    pm.fill(Qt::transparent);
    return pm;
}

}  // namespace

QImage AlarmTabPicture() {
    QImage pm = Canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath bell;
    bell.moveTo(32, 5);
    bell.cubicTo(12, 6, 14, 35, 6, 50);
    bell.lineTo(58, 50);
    bell.cubicTo(50, 35, 52, 6, 32, 5);
    bell.closeSubpath();
    bell.addEllipse(QPointF(32, 55), 6, 6);
    p.fillPath(bell, Qt::black);
    // A white gleam: kept white when the icon is recoloured.
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree, so the arc runs from 100 to 170 degrees along the
    // bell's upper left.
    p.drawArc(QRectF(19, 14, 16, 26), 100 * 16, 70 * 16);
    p.end();
    return pm;
}

QImage CommentTabPicture() {
    QImage pm = Canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(4, 8, 56, 38), 10, 10);
    QPainterPath tail;
    tail.moveTo(16, 44);
    tail.lineTo(12, 58);
    tail.lineTo(30, 44);
    tail.closeSubpath();
    // The united path fills bubble and tail as one shape.
    p.fillPath(bubble.united(tail), Qt::black);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    // The bottom line ends at x 36, shorter than the two above it.
    for (int y : {20, 28, 36}) p.drawLine(14, y, y == 36 ? 36 : 50, y);
    p.end();
    return pm;
}

QPixmap UnreadMark() {
    QPixmap pm(12, 17);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0x8C, 0x00));
    p.drawEllipse(QRectF(0.5, 3, 11, 11));
    return pm;
}

}  // namespace krv
