#pragma once

#include <QImage>
#include <QList>
#include <QMetaType>
#include <QString>
#include <functional>
#include <vector>

#include "PaintCache.h"
#include "ScreenPage.h"

namespace krv {

// A colour expected at a pixel of a rendered page.
struct TProbe {
    int x = 0;
    int y = 0;
    QRgb rgb = 0;
};
using TProbes = QList<TProbe>;
// Builds the objects of a fixture page.
using TPageSetup = std::function<void(TScreenPage&)>;

// The page rendered at width pixels, painted as the screen control paints.
QImage Render(TScreenPage& page, int width);
QImage Render(TScreenPage& page, int width, TPaintCache& cache);

// Empty when every probe matches within tol per channel; else what differs.
QString CheckProbes(const QImage& img, const TProbes& probes, int tol);

// Opaque colours by name, for readable tables.
inline constexpr QRgb kWhite = 0xFFFFFFFF;
inline constexpr QRgb kBlack = 0xFF000000;
inline constexpr QRgb kRed = 0xFFFF0000;
inline constexpr QRgb kGreen = 0xFF00FF00;
inline constexpr QRgb kBlue = 0xFF0000FF;
inline constexpr QRgb kYellow = 0xFFFFFF00;

// An opaque colour painted at opacity a over white.
QRgb OverWhite(QRgb c, double a);

// Pixels of the image, within rect, that are not (near) white.
int InkCount(const QImage& img, const QRect& rect);
// Average position of those pixels (rect's centre when there are none).
QPointF InkCentre(const QImage& img, const QRect& rect);

// An image as a picture of a screen (PNG bytes).
TPicture PictureOf(const QImage& img);
// An image of w x h pixels whose pixel (x, y) is rows[y][x].
QImage ImageOf(const std::vector<std::vector<QRgb>>& rows);

}  // namespace krv

Q_DECLARE_METATYPE(krv::TProbes)
Q_DECLARE_METATYPE(krv::TPageSetup)

// Checks the probes of a rendered image and reports every mismatch.
#define KRV_PROBE(img, probes, tol)                                      \
    do {                                                                 \
        const QString krvProbeDiff = krv::CheckProbes(img, probes, tol); \
        QVERIFY2(krvProbeDiff.isEmpty(), qPrintable(krvProbeDiff));      \
    } while (false)
