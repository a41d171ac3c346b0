#pragma once

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QSizeF>

#include "DrawObject.h"
#include "PaintCache.h"
#include "ScreenPage.h"

namespace krv {

// Paints a graphic screen with QPainter: the page (its picture, else its background colour)
// and then every object in list order, each by the fast route (plain unrotated closed
// shapes straight onto the canvas) or the full route (a brush bitmap of the object's fill
// with shadow, level fill, arrow heads). Writes each object's fbVisible and its hit region
// (fPathData, in page coordinates: the object's rotation applied, not the page scale).
class TScreenPainter {
public:
    explicit TScreenPainter(TPaintCache& cache) : fCache(cache) {}

    // Paints page onto painter, whose current world transform places the control of
    // controlSize: the control is cleared to white and the page scaled by control width /
    // page width on both axes. visible is the part of the control (same coordinates) that
    // needs pixels; objects outside it still get their hit regions. An empty page paints
    // nothing but the white.
    void Paint(QPainter& painter, TScreenPage& page, QSizeF controlSize, const QRectF& visible);

    // One object in page units on a painter already scaled (and turned for the object).
    void DoPaint(QPainter& painter, const TJDrawObject1& o);

    // The stroke of a line attribute in a colour: width, flat caps, dash by line style.
    static QPen StrokePen(const TLineAttrb& line, QColor color);

private:
    // Fast route; false (nothing drawn) when the object needs the full route.
    bool InternalSimplePaint(QPainter& painter, const TJDrawObject1& o);
    void InternalPaint(QPainter& painter, const TJDrawObject1& o);
    // The object's ellipse or closed polygon, filled with the painter's brush and outlined
    // with its pen.
    void DrawShape(QPainter& painter, const TJDrawObject1& o);
    // Shadow, fill and outline of a closed object of the full route.
    void DrawClosed(QPainter& painter, const TJDrawObject1& o, const QRectF& visible);
    // The brush bitmap stretched over the shape (made for the part of it within visible,
    // in the painter's base coordinates).
    void DrawComposite(QPainter& painter, const TJDrawObject1& o, const QRectF& visible);
    void DrawOpenLine(QPainter& painter, const TJDrawObject1& o);
    void DrawArrowHead(QPainter& painter, int32_t kind, bool atStart, const TLineAttrb& line,
                       const TJDrawObject1& o);

    TPaintCache& fCache;
    QRectF fVisible;
};

// The page painted into a new image width pixels wide, its height in proportion to the
// page's; a null image for an empty page or width.
QImage RenderPage(TScreenPage& page, int width, TPaintCache& cache);

}  // namespace krv
