/*
 * Paints a screen page with QPainter: the page background first, then each visible object in list
 * order. Paint scales page units to the control width, rebuilds each object's hit region, and
 * rotates the painter about the object's box centre before calling DoPaint and DoText. DoPaint
 * tries the fast route first, a single fill and outline. Otherwise, open shapes are drawn directly
 * with their arrow heads. Closed shapes draw shadow, brush-bitmap fill and outline into a
 * device-pixel layer, which the shared TPaintCache keeps and copies again at the same zoom.
 * RenderPage drives the same painter into an offscreen image.
 */
#include "ScreenPainter.h"

#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include "ArcCurve.h"
#include "ArrowHead.h"
#include "BrushBitmap.h"
#include "DebugLog.h"
#include "HitRegion.h"
#include "ObjectText.h"
#include "PaintRules.h"
#include "Visibility.h"

namespace krv {

namespace {

QColor Argb(uint32_t c) {
    return QColor::fromRgba(c);
}

QPolygonF Polygon(const std::vector<TPointF>& points) {
    QPolygonF poly;
    poly.reserve(static_cast<qsizetype>(points.size()));
    for (TPointF p : points) poly.append(QPointF(p.x, p.y));
    return poly;
}

QRectF Box(const TJDrawObject1& o) {
    // normalized() makes a negative width or height positive: left 10 with width -4 becomes left 6
    // with width 4.
    return QRectF(o.fLeft, o.fTop, o.fWidth, o.fHeight).normalized();
}

// The area the shape's fill is stretched over.
QRectF FillBounds(const TJDrawObject1& o) {
    // A circle fills its box; other shapes fill the bounding rectangle of their points, which may
    // differ from the box.
    return o.fMode == mdCircle ? Box(o) : Polygon(o.fPoints).boundingRect();
}

// Everything a closed object of the full route may cover in page units: its box and
// points, their shadow, and room for a mitred outline.
QRectF Reach(const TJDrawObject1& o) {
    QRectF r = Box(o).united(FillBounds(o));
    // The union with its shifted copy covers both the shape and its shadow. Example: box
    // (0,0,10,10) with offset (5,5) gives (0,0,15,15).
    if (o.fShadow.Visible) r = r.united(r.translated(o.fShadow.HOffset, o.fShadow.VOffset));
    // A line width of 3 gives a margin of 7 page units on each side; a negative width counts as 0
    // and gives 1.
    const double m = 2.0 * std::max(0, ActiveLine(o).fLineWidth) + 1;
    return r.adjusted(-m, -m, m, m);
}

QTransform ToQTransform(const TMatrix& m) {
    // QTransform takes (m11, m12, m21, m22, dx, dy) in the same row-vector layout as TMatrix, with
    // m31 and m32 as the translation.
    return QTransform(m.m11, m.m12, m.m21, m.m22, m.m31, m.m32);
}

// Puts the painter's state back however the object's drawing ends.
class TStateGuard {
public:
    // save() here and restore() in the destructor stay paired on every way out of the scope, early
    // returns included.
    explicit TStateGuard(QPainter& painter) : fPainter(painter) { fPainter.save(); }
    ~TStateGuard() { fPainter.restore(); }
    TStateGuard(const TStateGuard&) = delete;
    TStateGuard& operator=(const TStateGuard&) = delete;

private:
    QPainter& fPainter;
};

}  // namespace

QPen TScreenPainter::StrokePen(const TLineAttrb& line, QColor color) {
    Qt::PenStyle style = Qt::SolidLine;
    switch (DashOfStyle(line.fLineStyle)) {
        case TDash::Dash:
            style = Qt::DashLine;
            break;
        case TDash::Dot:
            style = Qt::DotLine;
            break;
        case TDash::DashDot:
            style = Qt::DashDotLine;
            break;
        case TDash::DashDotDot:
            style = Qt::DashDotDotLine;
            break;
        case TDash::Solid:
            break;
    }
    // Each caller checks for a width above 0 first, so Qt's zero-width cosmetic pen never arises
    // here. The width is in page units and scales with the painter's transform.
    return QPen(QBrush(color), line.fLineWidth, style, Qt::FlatCap, Qt::MiterJoin);
}

void TScreenPainter::Paint(QPainter& painter, TScreenPage& page, QSizeF controlSize,
                           const QRectF& visible) {
    // Everything below changes the transform, opacity, pen and brush; the guard gives the caller
    // back its own state.
    TStateGuard guard(painter);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                           QPainter::TextAntialiasing);
    painter.setOpacity(1);
    // White covers the whole control, including any part below the page that the page's aspect
    // ratio leaves empty.
    painter.fillRect(QRectF(QPointF(0, 0), controlSize), Qt::white);
    // With an empty page or control only white is painted, and no object keeps a hit region from
    // an earlier paint.
    if (page.fPageWidth <= 0 || page.fPageHeight <= 0 || !(controlSize.width() > 0)) {
        for (const auto& o : page.fItems) o->fPathData.reset();
        return;
    }
    // fVisible is in control coordinates; InternalPaint scales it by the device pixel ratio to
    // clip each layer.
    fVisible = visible;
    // One uniform scale is taken from the width: a page 640 wide in a control 1280 wide gives s =
    // 2, and the height follows.
    const double s = controlSize.width() / page.fPageWidth;
    painter.scale(s, s);

    // The picture is decoded once through the cache. A null result, from bytes that cannot be
    // decoded, falls back to the background colour.
    const QImage* picture = page.fPng ? &fCache.Picture(*page.fPng) : nullptr;
    if (picture && !picture->isNull())
        painter.drawImage(QPointF(0, 0), *picture);
    else
        painter.fillRect(QRectF(0, 0, page.fPageWidth, page.fPageHeight),
                         Argb(page.fPageBackColor));

    UpdateVisibility(page.fItems);
    // Each rotated object sets rotation * base and goes back to base afterwards, so rotations
    // never build up from one object to the next.
    const QTransform base = painter.worldTransform();
    for (const auto& item : page.fItems) {
        TJDrawObject1& o = *item;
        // Reset first, so an object that is skipped keeps no hit region.
        o.fPathData.reset();
        if (!o.fbVisible || !GeometryFinite(o)) continue;
        const bool rotated = o.fAngle != 0;
        TMatrix rotation;
        if (rotated) {
            rotation = RotationAbout(o.fAngle, {o.fLeft + o.fWidth / 2, o.fTop + o.fHeight / 2});
            painter.setWorldTransform(ToQTransform(rotation) * base);
        }
        if (o.fLineAttrb.size() > 1) DebugLog("p.fLineIndex=%d", o.fLineActive);
        // The hit region gets the same rotation as the drawing, so hits match what is shown.
        o.fPathData = HitRegionOf(o, rotation);
        DoPaint(painter, o);
        // Text is drawn after the shape and under the same rotation.
        DoText(painter, o, fCache);
        if (rotated) painter.setWorldTransform(base);
    }
    // Called once per paint, after every object has used its cache entries.
    fCache.EndPaint();
}

void TScreenPainter::DoPaint(QPainter& painter, const TJDrawObject1& o) {
    if (!InternalSimplePaint(painter, o)) InternalPaint(painter, o);
}

bool TScreenPainter::InternalSimplePaint(QPainter& painter, const TJDrawObject1& o) {
    if (!TakesFastRoute(o)) return false;
    const TLineAttrb& line = ActiveLine(o);
    const TBrushAttrb& brush = ActiveBrush(o);
    const bool fill = brush.fBkColorEnable != 0;
    const bool outline = OutlineDrawn(line);
    // Nothing to draw, but returning true still keeps the object off the full route.
    if (!fill && !outline) return true;
    // Opacity, pen and brush are all set each time, because Paint does not restore them between
    // objects.
    painter.setOpacity(Opacity(o));
    painter.setPen(outline ? StrokePen(line, Argb(line.fLineColor)) : QPen(Qt::NoPen));
    painter.setBrush(fill ? QBrush(Argb(brush.fBkColor)) : QBrush(Qt::NoBrush));
    DrawShape(painter, o);
    return true;
}

void TScreenPainter::DrawShape(QPainter& painter, const TJDrawObject1& o) {
    if (o.fMode == mdCircle)
        painter.drawEllipse(Box(o));
    else
        painter.drawPolygon(Polygon(o.fPoints), Qt::OddEvenFill);
}

void TScreenPainter::InternalPaint(QPainter& painter, const TJDrawObject1& o) {
    // A shape other than a circle with fewer than two points draws nothing.
    if (!FullRouteDraws(o)) return;
    if (o.fMode2 != md2Close) {
        // The guard keeps DrawOpenLine's opacity, pen and brush from carrying over into later
        // drawing.
        TStateGuard guard(painter);
        DrawOpenLine(painter, o);
        return;
    }
    // A closed object with an empty box draws nothing at all, not even its outline.
    if (!FullRouteFills(o)) return;
    // The finished drawing is kept in device pixels, so a repaint at the same zoom copies
    // it; drawing it into a transparent layer first gives the same pixels, as each step
    // only draws over what is there.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    // Maps page units, rotation included, to physical pixels. At scale 2 and a pixel ratio of 2,
    // one page unit spans 4 device pixels.
    const QTransform toDevice = painter.worldTransform() * QTransform::fromScale(dpr, dpr);
    // fVisible is in logical pixels; this converts it to device pixels.
    const QRectF visible(fVisible.topLeft() * dpr, fVisible.size() * dpr);
    // The 2-pixel margin leaves room for antialiasing. Only the visible part is rendered, so
    // scrolling gives a new device rectangle and so a new key.
    const QRectF seen = toDevice.mapRect(Reach(o)).adjusted(-2, -2, 2, 2).intersected(visible);
    if (seen.isEmpty()) return;
    // QRect takes inclusive corners. Example: seen.left 10.3 and seen.right 20.2 give x from 10 to
    // 20, a width of 11 that covers 10.3 to 20.2.
    const QRect device(
        QPoint(static_cast<int>(std::floor(seen.left())), static_cast<int>(std::floor(seen.top()))),
        QPoint(static_cast<int>(std::ceil(seen.right())) - 1,
               static_cast<int>(std::ceil(seen.bottom())) - 1));
    if (device.isEmpty()) return;
    // The key holds the attributes, the transform and the device rectangle, so any change of zoom,
    // scroll, rotation or attribute rebuilds the layer. make runs only when no matching entry is
    // kept.
    const QImage& layer = fCache.Layer(o, LayerKeyOf(o, toDevice, device), [&] {
        QImage img(device.size(), QImage::Format_ARGB32_Premultiplied);
        // A failed allocation gives a null image; the null check after the Layer call then skips
        // drawing.
        if (img.isNull()) return img;
        // Starts fully transparent, so only what DrawClosed paints covers the page beneath.
        img.fill(0);
        {
            QPainter lp(&img);
            lp.setRenderHints(painter.renderHints());
            // Shifting by the device origin puts device pixel (device.x, device.y) at image pixel
            // (0,0).
            lp.setWorldTransform(toDevice * QTransform::fromTranslate(-device.x(), -device.y()));
            // The visible rectangle is the whole layer, in the layer's own pixels.
            DrawClosed(lp, o, QRectF(QPointF(0, 0), device.size()));
        }
        // The pixel ratio makes the image one logical pixel per dpr device pixels, so drawImage
        // maps it one to one onto the device.
        img.setDevicePixelRatio(dpr);
        return img;
    });
    if (layer.isNull()) return;
    TStateGuard guard(painter);
    // The layer already holds the scale and rotation, and the object's opacity, so it is drawn
    // untransformed and at full opacity.
    painter.resetTransform();
    painter.setOpacity(1);
    // Device coordinates go back to logical ones: device.x 40 at a ratio of 2 draws at 20.
    painter.drawImage(QPointF(device.x() / dpr, device.y() / dpr), layer);
}

void TScreenPainter::DrawClosed(QPainter& painter, const TJDrawObject1& o, const QRectF& visible) {
    const TLineAttrb& line = ActiveLine(o);
    const float p = Opacity(o);
    if (o.fShadow.Visible) {
        // Offset inside the object's rotation; black outline even without a line style.
        const QTransform t = painter.worldTransform();
        // The shadow is drawn in the shape's own place, shifted by the offset.
        painter.translate(o.fShadow.HOffset, o.fShadow.VOffset);
        painter.setOpacity(p);
        // The shadow's outline uses the line's width and style but is always black.
        painter.setPen(ShadowOutlineDrawn(line) ? StrokePen(line, QColor(0, 0, 0))
                                                : QPen(Qt::NoPen));
        painter.setBrush(Argb(ShadowFillColor(o.fShadow)));
        DrawShape(painter, o);
        // Back to the unshifted transform, so the fill and outline land on the object itself.
        painter.setWorldTransform(t);
    }
    // Drawn between shadow and outline, so the fill covers the shadow and the outline stays on
    // top.
    DrawComposite(painter, o, visible);
    if (OutlineDrawn(line)) {
        painter.setOpacity(p);
        painter.setPen(StrokePen(line, Argb(line.fLineColor)));
        painter.setBrush(Qt::NoBrush);
        DrawShape(painter, o);
    }
}

void TScreenPainter::DrawComposite(QPainter& painter, const TJDrawObject1& o,
                                   const QRectF& visible) {
    // The brush bitmap is stretched over the shape's bounding box.
    const QRectF bounds = FillBounds(o);
    // The grid comes from the box size, not from the fill bounds: a width of 10.2 gives 11 cells.
    const int32_t gridW = BrushBitmapSide(o.fWidth);
    const int32_t gridH = BrushBitmapSide(o.fHeight);
    const std::optional<TBrushWindow> win =
        BrushWindowOf(painter.worldTransform(), visible, bounds, gridW, gridH);
    // When BrushWindowOf gives no window, no fill is drawn.
    if (!win) return;
    const QImage& bitmap = fCache.BrushBitmap(o, *win);
    if (bitmap.isNull()) return;
    // Image pixel i (after the one-pixel border) is grid cell win.x + (i - 1) / scale.
    const double sx = bounds.width() / gridW;
    const double sy = bounds.height() / gridH;
    const double k = win->scale;
    QBrush brush(bitmap);
    // Image pixel i lands at left + sx * (win.x + (i - 1) / k). Example: k = 2, win.x = 10, sx = 2
    // and left 0 put pixel 1 at 20 and pixel 3 at 22.
    brush.setTransform(QTransform(sx / k, 0, 0, sy / k, bounds.left() + (win->x - 1 / k) * sx,
                                  bounds.top() + (win->y - 1 / k) * sy));
    painter.setOpacity(Opacity(o));
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    DrawShape(painter, o);
}

void TScreenPainter::DrawOpenLine(QPainter& painter, const TJDrawObject1& o) {
    const TLineAttrb& line = ActiveLine(o);
    painter.setOpacity(Opacity(o));
    // The line itself needs a drawn outline style; the arrow heads below do not.
    if (OutlineDrawn(line)) {
        painter.setPen(StrokePen(line, Argb(line.fLineColor)));
        painter.setBrush(Qt::NoBrush);
        const std::vector<TPointF>& pts = o.fPoints;
        switch (o.fMode) {
            case mdLine:
                // FullRouteDraws has already made sure there are two points here.
                painter.drawLine(QPointF(pts[0].x, pts[0].y), QPointF(pts[1].x, pts[1].y));
                break;
            case mdLines:
                painter.drawPolyline(Polygon(pts));
                break;
            case mdArcLine: {
                // When ArcCurveOf gives no curve, only the arrow heads are drawn.
                const std::optional<TArcCurve> a = ArcCurveOf(pts);
                if (!a) break;
                QPainterPath path(QPointF(a->p0.x, a->p0.y));
                // A curved arc runs as two cubic segments through p1, so the lineTo below has zero
                // length. Otherwise the path is the straight line from p0 to p2.
                if (a->curved) {
                    path.cubicTo(QPointF(a->p0.x, a->p0.y), QPointF(a->c1.x, a->c1.y),
                                 QPointF(a->p1.x, a->p1.y));
                    path.cubicTo(QPointF(a->p1.x, a->p1.y), QPointF(a->c2.x, a->c2.y),
                                 QPointF(a->p2.x, a->p2.y));
                }
                path.lineTo(QPointF(a->p2.x, a->p2.y));
                painter.drawPath(path);
                break;
            }
            default:
                // Any other mode is drawn as a closed polygon. With no brush set, only its outline
                // shows.
                painter.drawPolygon(Polygon(pts), Qt::OddEvenFill);
                break;
        }
    }
    // Heads are drawn whatever the line style.
    if (line.fLineArrow1 != 0) DrawArrowHead(painter, line.fLineArrow1, true, line, o);
    if (line.fLineArrow2 != 0) DrawArrowHead(painter, line.fLineArrow2, false, line, o);
}

void TScreenPainter::DrawArrowHead(QPainter& painter, int32_t kind, bool atStart,
                                   const TLineAttrb& line, const TJDrawObject1& o) {
    const TArrowHead head = ArrowHeadAt(o, kind, atStart, line.fLineWidth);
    const QColor color = Argb(line.fLineColor);
    painter.setOpacity(Opacity(o));
    switch (head.kind) {
        case TArrowHead::hkFillPolygon:
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawPolygon(Polygon(head.points), Qt::OddEvenFill);
            break;
        case TArrowHead::hkFillCircle:
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(QPointF(head.centre.x, head.centre.y), head.radius, head.radius);
            break;
        case TArrowHead::hkStrokePath:
            // Stroked heads need a positive width; filled heads are drawn at any width.
            if (line.fLineWidth <= 0) break;
            painter.setPen(StrokePen(line, color));
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(Polygon(head.points));
            break;
        case TArrowHead::hkNone:
            break;
    }
}

QImage RenderPage(TScreenPage& page, int width, TPaintCache& cache) {
    if (width <= 0 || page.fPageWidth <= 0 || page.fPageHeight <= 0) return {};
    // The height follows the page's aspect ratio: a 640 by 480 page at width 320 gives 240.
    const double h = static_cast<double>(width) * page.fPageHeight / page.fPageWidth;
    // Rounded, then kept between 1 and 32767, so even a very flat page gets at least one row.
    const int height = static_cast<int>(std::clamp(std::round(h), 1.0, 32767.0));
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    // A failed allocation returns the null image unpainted.
    if (img.isNull()) return img;
    QPainter painter(&img);
    // The visible rectangle is the whole image, and the cache is the caller's, so bitmaps and
    // layers carry over between renders at the same width.
    TScreenPainter(cache).Paint(painter, page, QSizeF(width, height), img.rect());
    return img;
}

}  // namespace krv
