/*
 * Paints an object's brush into a bitmap that covers only the visible part of its grid.
 * BrushWindowOf chooses the cells and a scale that keeps the pixel count bounded; MakeBrushBitmap
 * then paints the layers through PaintBrushLayers, cuts them to the level region with
 * ApplyLevelFill and adds a repeated edge border. Hatch tiles and decoded pictures are taken from
 * TPaintCache. Band gradients are a one-pixel strip from MakeBandStrip, stretched over the whole
 * grid rectangle.
 */
#include "BrushBitmap.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "Bitmap2.h"
#include "LevelFill.h"
#include "PaintCache.h"
#include "PaintRules.h"

namespace krv {

namespace {

// Longest band strip; a longer band looks the same stretched from this.
constexpr int kMaxStripLength = 4096;

QColor Argb(uint32_t c) {
    return QColor::fromRgba(c);
}

// Start and end of the linear gradients 0..7 as fractions of the bitmap.
struct TLinear {
    double x1, y1, x2, y2;
};
// Modes 0 and 1 run top to bottom and back, 2 and 3 left to right and back, 4 to 7 from one corner
// to the opposite one.
constexpr TLinear kLinear[8] = {
    {0.5, 0, 0.5, 1}, {0.5, 1, 0.5, 0}, {0, 0.5, 1, 0.5}, {1, 0.5, 0, 0.5},
    {0, 0, 1, 1},     {1, 0, 0, 1},     {0, 1, 1, 0},     {1, 1, 0, 0},
};

void PaintGradient(QPainter& painter, const TBrushAttrb& b, const TJDrawObject1& o, float p,
                   const QRectF& r) {
    const int32_t mode = b.fGradMode;
    if (mode >= 0 && mode < 8) {
        const TLinear& l = kLinear[mode];
        // r starts at the origin, so the fractions times its size are grid positions: mode 4 on a
        // 200 x 100 grid runs from (0, 0) to (200, 100).
        QLinearGradient g(l.x1 * r.width(), l.y1 * r.height(), l.x2 * r.width(), l.y2 * r.height());
        g.setColorAt(0, Argb(b.fGradColor1));
        g.setColorAt(1, Argb(b.fGradColor2));
        painter.fillRect(r, g);
    } else if (mode == 8 || mode == 9) {
        // A circle in the unit square, stretched onto the inscribed ellipse.
        QRadialGradient g(0.5, 0.5, 0.5);
        // Mode 8 puts colour 1 in the middle and colour 2 at the rim; mode 9 swaps them.
        g.setColorAt(0, Argb(mode == 8 ? b.fGradColor1 : b.fGradColor2));
        g.setColorAt(1, Argb(mode == 8 ? b.fGradColor2 : b.fGradColor1));
        QBrush brush(g);
        brush.setTransform(QTransform::fromScale(r.width(), r.height()));
        painter.fillRect(r, brush);
    } else if (mode >= 10 && mode <= 13) {
        const QImage strip =
            MakeBandStrip(mode, b.fGradColor1, b.fGradColor2, o.fWidth, o.fHeight, p);
        if (!strip.isNull()) painter.drawImage(r, strip);
    }
}

void PaintPattern(QPainter& painter, const TBrushAttrb& b, const QRectF& r, TPaintCache& cache) {
    // Style 0 is a solid fill in the pattern colour; style 1 never gets here, since the caller
    // skips it.
    if (b.fBkStyle == 0) {
        painter.fillRect(r, Argb(b.fBrColor));
        return;
    }
    // Styles without a tile give a null image, and then nothing is drawn.
    const QImage& tile = cache.HatchTile(b.fBkStyle, b.fBrColor);
    if (!tile.isNull()) painter.fillRect(r, QBrush(tile));
}

void PaintPicture(QPainter& painter, const TBrushAttrb& b, const QRectF& r, TPaintCache& cache) {
    // Only called when fBmp holds a picture, as PaintBrushLayers checks.
    const QImage& pic = cache.Picture(*b.fBmp);
    if (pic.isNull()) return;
    if (b.fPicMode == 2)
        painter.fillRect(r, QBrush(pic));  // tiled from the top-left at its own size
    else
        painter.drawImage(r, pic);
}

// A copy with a border of one pixel that repeats the edge pixels.
QImage WithEdgeBorder(const QImage& img) {
    // img must have at least one pixel each way and 32-bit rows, as the images from
    // MakeBrushBitmap and ApplyLevelFill have.
    const int w = img.width();
    const int h = img.height();
    QImage out(w + 2, h + 2, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return out;
    for (int y = 0; y < h + 2; ++y) {
        const auto* s =
            reinterpret_cast<const QRgb*>(img.constScanLine(std::clamp(y - 1, 0, h - 1)));
        auto* d = reinterpret_cast<QRgb*>(out.scanLine(y));
        d[0] = s[0];
        std::copy(s, s + w, d + 1);
        d[w + 1] = s[w - 1];
    }
    return out;
}

}  // namespace

std::optional<TBrushWindow> BrushWindowOf(const QTransform& world, const QRectF& visible,
                                          const QRectF& bounds, int32_t gridW, int32_t gridH) {
    // A non-positive grid has no cells; the negated comparisons also refuse NaN sizes.
    if (gridW <= 0 || gridH <= 0 || !(bounds.width() > 0) || !(bounds.height() > 0))
        return std::nullopt;
    bool invertible = false;
    const QTransform inv = world.inverted(&invertible);
    if (!invertible) return std::nullopt;
    // mapRect gives the bounding box, so under a rotation more cells count as visible than the
    // screen shows.
    const QRectF seen = inv.mapRect(visible);
    const double sx = gridW / bounds.width();
    const double sy = gridH / bounds.height();
    // Page position to cell, one extra cell each side: bounds left 100, width 200, gridW 200 give
    // sx = 1; seen left 150.4 gives floor(50.4) - 1 = 49, seen right 180.2 gives ceil(80.2) + 1 =
    // 82, so x = 49, w = 33.
    const double gx0 = std::floor((seen.left() - bounds.left()) * sx) - 1;
    const double gy0 = std::floor((seen.top() - bounds.top()) * sy) - 1;
    const double gx1 = std::ceil((seen.right() - bounds.left()) * sx) + 1;
    const double gy1 = std::ceil((seen.bottom() - bounds.top()) * sy) + 1;
    TBrushWindow win;
    win.x = static_cast<int32_t>(std::clamp(gx0, 0.0, static_cast<double>(gridW)));
    win.y = static_cast<int32_t>(std::clamp(gy0, 0.0, static_cast<double>(gridH)));
    win.w = static_cast<int32_t>(std::clamp(gx1, 0.0, static_cast<double>(gridW))) - win.x;
    win.h = static_cast<int32_t>(std::clamp(gy1, 0.0, static_cast<double>(gridH))) - win.y;
    if (win.w <= 0 || win.h <= 0) return std::nullopt;
    const double pixels = static_cast<double>(win.w) * win.h;
    // w and h both shrink by scale, so the pixels end near kMaxBrushPixels: a 4096 x 2048 window
    // (8 M) gets scale 0.707, about 2896 x 1448.
    if (pixels > kMaxBrushPixels) win.scale = std::sqrt(kMaxBrushPixels / pixels);
    return win;
}

void PaintBrushLayers(QPainter& painter, const TJDrawObject1& o, TPaintCache& cache) {
    const TBrushAttrb& b = ActiveBrush(o);
    const float p = Opacity(o);
    // The whole grid in grid units; the painter's transform picks the window out of it.
    const QRectF r(0, 0, BrushBitmapSide(o.fWidth), BrushBitmapSide(o.fHeight));
    painter.setOpacity(p);
    // Each later layer is painted over the earlier ones: background, gradient, pattern, picture.
    if (b.fBkColorEnable == 1) painter.fillRect(r, Argb(b.fBkColor));
    if (b.fGradEnable == 1) PaintGradient(painter, b, o, p, r);
    if (b.fBkStyle != 1) PaintPattern(painter, b, r, cache);
    if (b.fBmp) PaintPicture(painter, b, r, cache);
}

void ApplyLevelFill(QImage& bitmap, const TJDrawObject1& o, const QTransform& gridToImage) {
    if (!LevelFillOn(o)) return;
    // Opaque black counts as not set in TBitmap2::MaskSet; only the region painted white below
    // keeps its pixels.
    QImage mask(bitmap.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(0xFF000000u);
    const std::optional<float> r = LevelRatio(o.fFillAttrb.fVal);
    const float W = std::fabs(o.fWidth);
    const float H = std::fabs(o.fHeight);
    const TLevelRegion region = r ? LevelRegionOf(o.fFillAttrb.fDir, *r, W, H) : TLevelRegion{};
    if (region.kind != TLevelRegion::lrEmpty) {
        QPainter mp(&mask);
        // A smoothed edge pixel is grey, which still counts as set, so a pixel partly inside the
        // region is kept whole.
        mp.setRenderHint(QPainter::Antialiasing);
        // The painting's own transform, so the region lines up with the painted cells.
        mp.setTransform(gridToImage);
        if (region.kind == TLevelRegion::lrRect) {
            mp.fillRect(QRectF(QPointF(region.x0, region.y0), QPointF(region.x1, region.y1)),
                        Qt::white);
        } else {
            // Any radius beyond the box covers the same pixels.
            const QPointF c(W / 2, H / 2);
            // Half the box's diagonal is at most (W + H) / 2, so this arc lies well outside the
            // box.
            const double radius = 2.0 * (W + H) + 1;
            QPainterPath pie;
            pie.setFillRule(Qt::WindingFill);
            pie.moveTo(c);
            // Qt counts angles counter-clockwise on the screen.
            pie.arcTo(QRectF(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius),
                      -region.startDeg, -region.sweepDeg);
            pie.closeSubpath();
            mp.fillPath(pie, Qt::white);
        }
    }
    // Pixels outside the region become fully transparent.
    bitmap = TBitmap2::CreateFromBitmapAndMask(bitmap, mask);
}

QImage MakeBrushBitmap(const TJDrawObject1& o, const TBrushWindow& win, TPaintCache& cache) {
    // Never below one pixel: w = 33 at scale 0.707 gives ceil(23.3) = 24.
    const int w = std::max(1, static_cast<int>(std::ceil(win.w * win.scale)));
    const int h = std::max(1, static_cast<int>(std::ceil(win.h * win.scale)));
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) return img;
    img.fill(0);
    QTransform gridToImage;
    gridToImage.scale(win.scale, win.scale);
    // The translation acts before the scale: cell p lands on pixel (p - win.x) * scale, so cell 49
    // of the example is pixel 0.
    gridToImage.translate(-win.x, -win.y);
    {
        // The painter must end at the close of this block, before ApplyLevelFill works on img.
        QPainter painter(&img);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.setTransform(gridToImage);
        PaintBrushLayers(painter, o, cache);
    }
    ApplyLevelFill(img, o, gridToImage);
    return WithEdgeBorder(img);
}

QImage MakeHatchTile(int32_t style, uint32_t argb) {
    // The tile's lines as whole pixels, each one unit wide through pixel centres, so that
    // tiles join without gaps: a smoothed line would make two half-grey rows instead.
    bool (*on)(int x, int y) = nullptr;
    switch (style) {
        case 2:
            on = [](int, int y) { return y == 4; };
            break;
        case 3:
            on = [](int x, int) { return x == 4; };
            break;
        case 4:
            on = [](int x, int y) { return x == y; };
            break;
        case 5:
            on = [](int x, int y) { return x + y == 7; };
            break;
        case 6:
            on = [](int x, int y) { return x == 4 || y == 4; };
            break;
        case 7:
            on = [](int x, int y) { return x == y || x + y == 7; };
            break;
        default:
            return {};
    }
    QImage tile(8, 8, QImage::Format_ARGB32_Premultiplied);
    tile.fill(0);
    // setPixel on a premultiplied image takes premultiplied values.
    const QRgb px = qPremultiply(argb);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (on(x, y)) tile.setPixel(x, y, px);
    return tile;
}

QImage MakeBandStrip(int32_t gradMode, uint32_t c1, uint32_t c2, float boxW, float boxH, float p) {
    if (gradMode < 10 || gradMode > 13) return {};
    // Modes 10 and 11 vary down a 1 x n strip across the box's height; 12 and 13 along an n x 1
    // strip across its width.
    const bool horizontalBand = gradMode <= 11;
    const double side = std::fabs(horizontalBand ? boxH : boxW);
    // Rounds half up: a height of 99.6 gives 100 pixels; at most kMaxStripLength.
    const int n = std::min(kMaxStripLength, static_cast<int>(std::trunc(side + 0.5)));
    if (n < 1) return {};
    // Modes 10 and 12 have colour 1 in the middle, 11 and 13 have it at the ends.
    const QRgb centre = (gradMode == 10 || gradMode == 12) ? c1 : c2;
    const QRgb edge = (gradMode == 10 || gradMode == 12) ? c2 : c1;
    // Straight ARGB here so qRgba values go in unchanged; the premultiplied conversion comes at
    // the end.
    QImage strip(horizontalBand ? 1 : n, horizontalBand ? n : 1, QImage::Format_ARGB32);
    auto mix = [](int a, int b, double t) {
        return static_cast<int>(std::lround(a + (b - a) * t));
    };
    for (int i = 0; i < n; ++i) {
        // The radial gradient across a one-pixel strip: linear from the middle to each end.
        const double t = std::min(1.0, std::fabs((i + 0.5) - n / 2.0) / (n / 2.0));
        const int alpha = mix(qAlpha(centre), qAlpha(edge), t);
        const QRgb px =
            qRgba(mix(qRed(centre), qRed(edge), t), mix(qGreen(centre), qGreen(edge), t),
                  mix(qBlue(centre), qBlue(edge), t),
                  static_cast<int>(std::lround(alpha * std::clamp(p, 0.0f, 1.0f))));
        strip.setPixel(horizontalBand ? 0 : i, horizontalBand ? i : 0, px);
    }
    return strip.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace krv
