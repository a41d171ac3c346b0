/*
 * Paints the trend view's small glyphs: a framed 16 x 16 icon for each chart type, the pen list's
 * icons built from those, and a Y-reset glyph. Each pen icon is drawn in the pen's colour; the
 * stacked types add a second series in the complementary colour. The Y-reset glyph is painted
 * black, recoloured by RecolorBitmap and scaled into the requested size.
 */
#include "PenIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <array>

namespace krv {

namespace {

QPolygonF Poly(std::initializer_list<QPointF> pts) {
    return QPolygonF(QList<QPointF>(pts));
}

// The area under a polyline down to the bottom of the frame.
QPainterPath Area(const QPolygonF& line) {
    QPainterPath path;
    // The path starts and ends at y 15, the frame's bottom edge. The line needs at least one
    // point, which each caller's five-point polygon provides.
    path.moveTo(line.first().x(), 15);
    for (const QPointF& p : line) path.lineTo(p);
    path.lineTo(line.last().x(), 15);
    path.closeSubpath();
    return path;
}

// The three bars all end at y 15, on the frame's bottom edge; for example, the first spans y 8 to
// 15.
const std::array<QRectF, 3> kBars = {QRectF(2, 8, 3, 7), QRectF(6.5, 4, 3, 11),
                                     QRectF(11, 6, 3, 9)};

}  // namespace

QColor Complementary(QColor c) {
    // Alpha is kept; for example, opaque red (255, 0, 0) becomes opaque cyan (0, 255, 255).
    return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue(), c.alpha());
}

QImage DrawPenIcon(TChartType type, uint32_t argb) {
    // Filling with transparent first leaves only the grey frame and the glyph visible.
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(0xFF808080), 1));
    p.drawRect(QRectF(1, 1, 14, 14));
    const QColor colour = QColor::fromRgba(argb);
    const QColor other = Complementary(colour);
    QPen stroke(colour, 3);
    // Miter joins keep the 3-pixel digital line's corners square instead of rounded.
    stroke.setJoinStyle(Qt::MiterJoin);
    switch (type) {
        case ctLine:
            p.setPen(stroke);
            p.drawPolyline(Poly({{1, 14}, {4, 4}, {8, 10}, {12, 8}, {14, 12}}));
            break;
        case ctDigitalLine:
            p.setPen(stroke);
            p.drawPolyline(Poly({{2, 6}, {6, 6}, {6, 10}, {10, 10}, {10, 4}, {14, 4}}));
            break;
        case ctBar:
            for (const QRectF& r : kBars) p.fillRect(r, colour);
            break;
        case ctArea:
            p.fillPath(Area(Poly({{1, 14}, {4, 4}, {8, 10}, {12, 8}, {14, 14}})), colour);
            break;
        case ctStackedBar:
            for (const QRectF& r : kBars) {
                // Each bar is split in half. For example, the first bar is 7 high: its lower 3.5
                // are drawn in colour and its upper 3.5 in the complementary colour at 80%
                // opacity.
                const double upper = r.height() / 2;
                p.fillRect(QRectF(r.x(), r.y() + upper, r.width(), r.height() - upper), colour);
                p.setOpacity(0.8);
                p.fillRect(QRectF(r.x(), r.y(), r.width(), upper), other);
                p.setOpacity(1.0);
            }
            break;
        case ctStackedArea:
            // The upper series, lifted by 3 pixels, is drawn first at 70% opacity. The lower
            // series is then drawn opaque over it, so the overlap shows the pen's own colour.
            p.setOpacity(0.7);
            p.fillPath(Area(Poly({{1, 11}, {4, 1}, {8, 7}, {12, 5}, {14, 11}})), other);
            p.setOpacity(1.0);
            p.fillPath(Area(Poly({{1, 14}, {4, 4}, {8, 10}, {12, 8}, {14, 14}})), colour);
            break;
        // Any other type gives only the grey frame.
        default:
            break;
    }
    return img;
}

std::vector<QIcon> DrawPenIcons(const std::vector<TTrendItem>& pens) {
    std::vector<QIcon> icons;
    // Icons stop at kPenIconCount, so a list of 20 pens gets 15 icons and the last five show none.
    for (size_t i = 0; i < pens.size() && i < size_t{kPenIconCount}; ++i) {
        icons.emplace_back(
            QPixmap::fromImage(DrawPenIcon(pens[i].fChartType, PenColor(pens[i].fColor))));
    }
    return icons;
}

void RecolorBitmap(QImage& image, QColor colour) {
    // Converting to non-premultiplied ARGB32 lets alpha and colour be read and written separately
    // per pixel.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = line[x];
            const int a = qAlpha(px);
            // For example, an antialiased edge pixel with alpha 128 takes the new colour at alpha
            // 128, while opaque white pixels stay white.
            if (a == 0 || (a == 255 && (px & 0xFFFFFF) == 0xFFFFFF)) continue;
            line[x] = qRgba(colour.red(), colour.green(), colour.blue(), a);
        }
    }
}

QImage YResetImage(QColor colour, QSize size) {
    // The glyph is drawn black on transparent at 16 x 16, then recoloured.
    QImage glyph(16, 16, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    {
        QPainter p(&glyph);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1.5));
        p.drawLine(QPointF(3, 1.5), QPointF(13, 1.5));
        p.drawLine(QPointF(3, 14.5), QPointF(13, 14.5));
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.setBrush(Qt::black);
        p.drawPolygon(Poly({{8, 3}, {5, 6.5}, {11, 6.5}}));
        p.drawPolygon(Poly({{8, 13}, {5, 9.5}, {11, 9.5}}));
    }
    RecolorBitmap(glyph, colour);
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    // The glyph is fitted into a square inset by 4 on each side. For example, a 24 x 20 size gives
    // a 16 x 12 inner rect, so the square is 12 on a side, centred.
    const QRect inner = QRect(QPoint(0, 0), size).adjusted(4, 4, -4, -4);
    // A size of 8 or less in either direction leaves no inner rect, so a fully transparent image
    // is returned.
    if (inner.isValid()) {
        const int side = std::min(inner.width(), inner.height());
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(inner.center().x() - side / 2, inner.center().y() - side / 2, side, side),
                    glyph);
    }
    return out;
}

}  // namespace krv
