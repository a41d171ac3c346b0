/*
 * Helpers for pixel tests of rendered screen pages. Render paints a page through RenderPage with a
 * paint cache. CheckProbes compares expected colours at given pixels and collects every mismatch
 * into one message. InkCount and InkCentre measure pixels that are not near white within a
 * rectangle, and PictureOf and ImageOf convert between images, PNG pictures and literal pixel
 * tables.
 */
#include "PixelProbe.h"

#include <QBuffer>
#include <QPainter>
#include <cstdlib>

#include "ScreenPainter.h"

namespace krv {

// Each call gets a fresh cache, so nothing carries over between renders; pass a cache to the other
// overload to share it.
QImage Render(TScreenPage& page, int width) {
    TPaintCache cache;
    return Render(page, width, cache);
}

QImage Render(TScreenPage& page, int width, TPaintCache& cache) {
    return RenderPage(page, width, cache);
}

QString CheckProbes(const QImage& img, const TProbes& probes, int tol) {
    QString diff;
    for (const TProbe& p : probes) {
        // A probe outside the image is reported and skipped, because it cannot be read with
        // pixel().
        if (!img.valid(p.x, p.y)) {
            diff += QStringLiteral("(%1, %2) outside the image; ").arg(p.x).arg(p.y);
            continue;
        }
        const QRgb got = img.pixel(p.x, p.y);
        // Alpha is compared as well, so a translucent pixel fails a probe for the opaque colour.
        if (std::abs(qRed(got) - qRed(p.rgb)) > tol ||
            std::abs(qGreen(got) - qGreen(p.rgb)) > tol ||
            std::abs(qBlue(got) - qBlue(p.rgb)) > tol ||
            std::abs(qAlpha(got) - qAlpha(p.rgb)) > tol)
            diff += QStringLiteral("(%1, %2) is #%3, want #%4; ")
                        .arg(p.x)
                        .arg(p.y)
                        .arg(got, 8, 16, QLatin1Char('0'))
                        .arg(p.rgb, 8, 16, QLatin1Char('0'));
    }
    return diff;
}

QRgb OverWhite(QRgb c, double a) {
    // For example, OverWhite(kRed, 0.5): red 255·0.5 + 127.5 + 0.5 = 255.5 gives 255, and green 0
    // + 127.5 + 0.5 gives 128, so the result is (255, 128, 128).
    auto mix = [a](int v) { return static_cast<int>(v * a + 255 * (1 - a) + 0.5); };
    return qRgb(mix(qRed(c)), mix(qGreen(c)), mix(qBlue(c)));
}

namespace {

// A pixel counts as ink when any channel is below 200, so a light grey of (210, 210, 210) does not
// count.
bool Ink(QRgb c) {
    return qRed(c) < 200 || qGreen(c) < 200 || qBlue(c) < 200;
}

}  // namespace

int InkCount(const QImage& img, const QRect& rect) {
    int n = 0;
    // Clipping to the image keeps every pixel() read inside it.
    const QRect r = rect.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (Ink(img.pixel(x, y))) ++n;
    return n;
}

QPointF InkCentre(const QImage& img, const QRect& rect) {
    double sx = 0, sy = 0;
    int n = 0;
    const QRect r = rect.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (Ink(img.pixel(x, y))) {
                sx += x;
                sy += y;
                ++n;
            }
    // When there is no ink, the centre of the clipped rectangle is returned instead of dividing by
    // zero.
    return n ? QPointF(sx / n, sy / n) : QRectF(r).center();
}

TPicture PictureOf(const QImage& img) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    TPicture pic;
    pic.fData.assign(bytes.begin(), bytes.end());
    pic.fWidth = img.width();
    pic.fHeight = img.height();
    return pic;
}

QImage ImageOf(const std::vector<std::vector<QRgb>>& rows) {
    const int h = static_cast<int>(rows.size());
    // The width comes from the first row, and every row must be at least that long.
    const int w = h ? static_cast<int>(rows[0].size()) : 0;
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, rows[y][x]);
    return img;
}

}  // namespace krv
