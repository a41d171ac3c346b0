#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QTransform>
#include <optional>

#include "DrawObject.h"

namespace krv {

class TPaintCache;

// The part of an object's brush bitmap grid (one cell per page unit, the box's size) that is
// actually made: cells x .. x + w, y .. y + h, at scale pixels per cell (1, or less for a
// visible part too large to make at page resolution).
struct TBrushWindow {
    int32_t x = 0, y = 0, w = 0, h = 0;
    double scale = 1;
    bool operator==(const TBrushWindow&) const = default;
};

// Most pixels a brush bitmap is made with; larger visible parts are made at a lower scale.
inline constexpr double kMaxBrushPixels = 4.0 * 1024 * 1024;

// The cells of a gridW x gridH bitmap stretched over bounds (page units) that the visible
// rectangle (base coordinates of a painter whose world transform is world) can show, with a
// margin of a cell; nothing when none is visible.
std::optional<TBrushWindow> BrushWindowOf(const QTransform& world, const QRectF& visible,
                                          const QRectF& bounds, int32_t gridW, int32_t gridH);

// The brush bitmap of a closed object for a window of its grid: the layers of the active
// brush element (background colour, gradient, pattern, picture), each at the object's
// opacity, cut to the level region when the level fill is on. It carries a border of one
// pixel that repeats its edge, so that a stretched fill never blends opposite edges; pixel
// (1, 1) is the window's first cell.
QImage MakeBrushBitmap(const TJDrawObject1& o, const TBrushWindow& win, TPaintCache& cache);

// The layers alone, painted into the grid rectangle (0, 0, gridW, gridH) of painter.
void PaintBrushLayers(QPainter& painter, const TJDrawObject1& o, TPaintCache& cache);

// Replaces bitmap (painted with gridToImage from grid cells) by the part under the level
// region of the object's level fill, whole pixels only.
void ApplyLevelFill(QImage& bitmap, const TJDrawObject1& o, const QTransform& gridToImage);

// The 8 x 8 hatch tile of patterns 2..7 in colour argb (transparent elsewhere); a null image
// for other patterns.
QImage MakeHatchTile(int32_t style, uint32_t argb);

// The one-pixel strip of a band gradient (modes 10..13) for the object's box: edge colour at
// both ends, centre colour in the middle, at opacity p; a null image for other modes or a
// band shorter than one pixel.
QImage MakeBandStrip(int32_t gradMode, uint32_t c1, uint32_t c2, float boxW, float boxH, float p);

}  // namespace krv
