/*
 * Recolours an icon pixel by pixel in a 32-bit ARGB copy, skipping fully transparent and opaque
 * white pixels.
 */
#include "IconRecolor.h"

namespace krv {

QImage RecolorIcon(const QImage& icon, const QColor& color) {
    QImage out = icon.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            const int a = qAlpha(p);
            if (a == 0 || p == qRgba(255, 255, 255, 255)) continue;
            // The alpha scales: a colour alpha of 255 on a pixel of alpha 128 gives 255*128/255 =
            // 128.
            line[x] = qRgba(color.red(), color.green(), color.blue(), color.alpha() * a / 255);
        }
    }
    return out;
}

}  // namespace krv
