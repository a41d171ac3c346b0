/*
 * Paints the calendar's four navigation glyphs into 10 x 10 silver pixmaps from filled black
 * triangles drawn by one shared helper. Year glyphs pair two triangles and month glyphs use one.
 */
#include "CalendarGlyphs.h"

#include <QPainter>
#include <QPolygon>

namespace krv {

namespace {

// A triangle 4 pixels wide and 7 high whose tip is at column x.
void Triangle(QPainter& p, int x, bool left) {
    QPolygon tri;
    // A left triangle points left, with its base standing at x + 3 from row 2 to row 8; a right
    // one mirrors it with the base at x - 3.
    if (left)
        tri << QPoint(x, 5) << QPoint(x + 3, 2) << QPoint(x + 3, 8);
    else
        tri << QPoint(x, 5) << QPoint(x - 3, 2) << QPoint(x - 3, 8);
    p.drawPolygon(tri);
}

}  // namespace

QPixmap NavGlyph(TNavGlyph glyph) {
    QPixmap pm(10, 10);
    pm.fill(QColor(192, 192, 192));
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    switch (glyph) {
        case TNavGlyph::PrevYear:
            Triangle(p, 1, true);
            Triangle(p, 5, true);
            break;
        case TNavGlyph::PrevMonth:
            Triangle(p, 3, true);
            break;
        case TNavGlyph::NextMonth:
            Triangle(p, 6, false);
            break;
        case TNavGlyph::NextYear:
            Triangle(p, 4, false);
            Triangle(p, 8, false);
            break;
    }
    return pm;
}

}  // namespace krv
