#pragma once

#include <QImage>

namespace krv {

// Bitmap that keeps whole pixels of another under a mask.
class TBitmap2 {
public:
    // A transparent image of bitmap's size holding each pixel of bitmap whose mask pixel
    // counts as set: (54 R + 183 G + 19 B) >> 8 != 0. Pixels are copied whole, so a grey
    // mask pixel never makes a partly transparent one. The mask is at least bitmap's size
    // (pixels beyond it count as not set).
    static QImage CreateFromBitmapAndMask(const QImage& bitmap, const QImage& mask);

    // Whether a mask pixel counts as set.
    static bool MaskSet(QRgb maskPixel);
};

}  // namespace krv
