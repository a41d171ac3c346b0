/*
 * Cuts a bitmap down to the pixels under a mask, copying each kept pixel whole into an otherwise
 * transparent image of the bitmap's size. A mask pixel counts as set when its weighted brightness
 * is non-zero; a grey mask is tested directly on its byte.
 */
#include "Bitmap2.h"

#include <algorithm>

namespace krv {

bool TBitmap2::MaskSet(QRgb m) {
    // The weights sum to 256, so the shift gives zero only while the sum is below 256: pure blue
    // 13 gives 247 >> 8 = 0 (not set), blue 14 gives 266 >> 8 = 1 (set).
    return ((54 * qRed(m) + 183 * qGreen(m) + 19 * qBlue(m)) >> 8) != 0;
}

QImage TBitmap2::CreateFromBitmapAndMask(const QImage& bitmap, const QImage& mask) {
    // Converted so that every row can be read as 32-bit QRgb and copied pixel for pixel into out.
    const QImage src = bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(src.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(0);
    const bool grey = mask.format() == QImage::Format_Grayscale8;
    const QImage m = grey ? mask : mask.convertToFormat(QImage::Format_ARGB32);
    // Only the overlap is visited; pixels of out beyond a smaller mask keep the transparent fill.
    const int w = std::min(src.width(), m.width());
    const int h = std::min(src.height(), m.height());
    for (int y = 0; y < h; ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* d = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (grey) {
            // For a grey level g the weighted sum is 256 g: set whenever g > 0.
            const uchar* mg = m.constScanLine(y);
            for (int x = 0; x < w; ++x)
                if (mg[x] != 0) d[x] = s[x];
        } else {
            const auto* mr = reinterpret_cast<const QRgb*>(m.constScanLine(y));
            for (int x = 0; x < w; ++x)
                if (MaskSet(mr[x])) d[x] = s[x];
        }
    }
    return out;
}

}  // namespace krv
