#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>

class QPainter;

namespace krv {

// The circular count badge: red with a white bold number, widened for long numbers;
// a count of 0 or less shows no number (a dot).
QRect CountBadgeRect(const QPoint& topLeft, int count, QFont font);
void PaintCountBadge(QPainter& p, const QPoint& topLeft, int count, QFont font);

}  // namespace krv
