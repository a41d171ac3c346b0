// Painting a generated 2,000-object graphic screen into a 1920 x 1080 image, at the fit and
// at twice the fit, against plain antialiased QPainter drawing as many solid shapes and texts.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <random>
#include <string>

#include "PaintCache.h"
#include "QtBenchMain.h"
#include "ScreenPage.h"
#include "ScreenPainter.h"

namespace {

constexpr int kObjects = 2000;
constexpr int kPageW = 1920;
constexpr int kPageH = 1080;

// Kinds of generated objects, as the screen files mix them.
enum TShape { shBlock, shCircle, shPolygon, shLevel, shText };

// Appends a new object owned by the page and returns a reference to it; the object lives behind a
// unique_ptr, so the reference survives later push_backs.
krv::TJDrawObject1& Add(krv::TScreenPage& page, krv::TDrawMode mode) {
    auto o = std::make_unique<krv::TJDrawObject1>();
    o->fMode = mode;
    o->fMode2 = krv::md2Close;
    page.fItems.push_back(std::move(o));
    return *page.fItems.back();
}

// Seven in ten plain shapes, two in ten full-route shapes (gradients, hatches, shadows,
// rotation), one in ten level fills and texts.
krv::TScreenPage Screen() {
    // Fixed seed 7, so every benchmark and every run builds the same screen.
    std::mt19937 rng(7);
    auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Alpha is forced to 0xFF, so every colour is opaque with random RGB.
    auto colour = [&] { return 0xFF000000u | static_cast<uint32_t>(uni(0, 0xFFFFFF)); };
    krv::TScreenPage page;
    page.fPageWidth = kPageW;
    page.fPageHeight = kPageH;
    page.fPageBackColor = 0xFFF0F0F0;
    for (int i = 0; i < kObjects; ++i) {
        const int r = i % 10;
        const float w = static_cast<float>(uni(20, 120));
        const float h = static_cast<float>(uni(20, 120));
        // Positions stay at least 120 from the right and bottom edges, so the largest 120 x 120
        // object fits inside the 1920 x 1080 page.
        const float l = static_cast<float>(uni(0, kPageW - 120));
        const float t = static_cast<float>(uni(0, kPageH - 120));
        // With r = i % 10, circles fall on r 0, 3 and 6, blocks on 1, 4 and 7, and polygons on 2,
        // 5 and 8; the next line forces r 9 to a block.
        const krv::TDrawMode mode =
            r % 3 == 0 ? krv::mdCircle : (r % 3 == 1 ? krv::mdBlock : krv::mdPolygon);
        krv::TJDrawObject1& o = Add(page, r == 9 ? krv::mdBlock : mode);
        o.fLeft = l, o.fTop = t, o.fWidth = w, o.fHeight = h;
        // Polygons get a triangle inside their box; the other kinds take BoxPoints of the box.
        o.fPoints = o.fMode == krv::mdPolygon
                        ? std::vector<krv::TPointF>{{l, t + h}, {l + w / 2, t}, {l + w, t + h}}
                        : krv::BoxPoints(l, t, w, h);
        krv::TBrushAttrb& b = o.fBrushAttrb[0];
        b.fBkColor = colour();
        b.fBrColor = colour();
        b.fBkStyle = 1;
        o.fLineAttrb[0].fLineColor = colour();
        o.fLineAttrb[0].fLineWidth = uni(1, 3);
        // Only r 7 and 8 take these extras, and i % 4 splits them unevenly: r 7 comes from i = 7,
        // 17, 27 and so on, giving i % 4 of 3 or 1 (rotation or hatch), while r 8 gives 0 or 2
        // (gradient or shadow).
        if (r == 7 || r == 8) {
            switch (i % 4) {
                case 0:
                    b.fGradEnable = 1;
                    b.fGradMode = uni(0, 13);
                    b.fGradColor1 = colour();
                    b.fGradColor2 = colour();
                    break;
                case 1:
                    b.fBkStyle = uni(2, 7);
                    break;
                case 2:
                    o.fShadow = {true, 4, 4, 0xFF404040, 50};
                    break;
                default:
                    o.fAngle = static_cast<float>(uni(5, 85));
                    break;
            }
        } else if (r == 9) {
            // Half of the r 9 objects (i = 9, 29, ...) get a level fill with a random value out of
            // 100; the other half (i = 19, 39, ...) become texts with no fill and line style 5.
            if (i % 20 == 9) {
                o.fFillAttrb = {.fEnable = 1,
                                .fDir = uni(0, 5),
                                .fVal = {static_cast<float>(uni(0, 100)), 100, 0}};
            } else {
                b.fBkColorEnable = 0;
                o.fLineAttrb[0].fLineStyle = 5;
                o.fTextAttrb[0].fTextR = "Pump " + std::to_string(i) + " running";
                o.fTextAttrb[0].fTextColor = 0xFF000000;
            }
        }
    }
    return page;
}

// The zoomed control: the image shows its top-left part.
double Zoom(const benchmark::State& state) {
    // Argument 0 paints at the page size; argument 1 paints at twice that size into the same 1920
    // x 1080 image, so only the top-left quarter of the page lands in the image.
    return state.range(0) == 0 ? 1.0 : 2.0;
}

void BM_PaintScreen(benchmark::State& state) {
    krv::TScreenPage page = Screen();
    // One cache for the whole run, shared by the warm-up paint and every timed paint.
    krv::TPaintCache cache;
    QImage img(kPageW, kPageH, QImage::Format_ARGB32_Premultiplied);
    const double z = Zoom(state);
    auto paint = [&] {
        QPainter painter(&img);
        // The target size is the page scaled by the zoom, and painting is limited to the image
        // rectangle.
        krv::TScreenPainter(cache).Paint(painter, page, QSizeF(kPageW * z, kPageH * z), img.rect());
    };
    paint();  // the first paint fills the caches; later ones reuse them
    for (auto _ : state) paint();
}

// Every paint a first paint: nothing kept from before.
void BM_PaintScreenCold(benchmark::State& state) {
    krv::TScreenPage page = Screen();
    QImage img(kPageW, kPageH, QImage::Format_ARGB32_Premultiplied);
    const double z = Zoom(state);
    for (auto _ : state) {
        // A fresh cache on each iteration, so every paint pays for filling it.
        krv::TPaintCache cache;
        QPainter painter(&img);
        krv::TScreenPainter(cache).Paint(painter, page, QSizeF(kPageW * z, kPageH * z), img.rect());
    }
}

// The same geometry as plain solid shapes and texts, antialiased, no caches of its own.
void BM_PlainShapes(benchmark::State& state) {
    const krv::TScreenPage page = Screen();
    QImage img(kPageW, kPageH, QImage::Format_ARGB32_Premultiplied);
    const double z = Zoom(state);
    QFont font;
    font.setPixelSize(16);
    for (auto _ : state) {
        QPainter painter(&img);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        // Clears to white before every pass, because the shapes do not cover the whole image.
        painter.fillRect(img.rect(), Qt::white);
        painter.scale(z, z);
        painter.setFont(font);
        for (const auto& o : page.fItems) {
            const QRectF box(o->fLeft, o->fTop, o->fWidth, o->fHeight);
            const krv::TTextAttrb& text = o->fTextAttrb[0];
            // Only the r 9 text objects have text; they draw it and skip the shape.
            if (!text.fTextR.empty()) {
                painter.setPen(QColor::fromRgba(text.fTextColor));
                painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap,
                                 QString::fromStdString(text.fTextR));
                continue;
            }
            painter.setPen(
                QPen(QColor::fromRgba(o->fLineAttrb[0].fLineColor), o->fLineAttrb[0].fLineWidth));
            painter.setBrush(QColor::fromRgba(o->fBrushAttrb[0].fBkColor));
            // Polygons and level-fill objects are drawn as plain rectangles of their box; only
            // circles are drawn differently.
            if (o->fMode == krv::mdCircle)
                painter.drawEllipse(box);
            else
                painter.drawRect(box);
        }
    }
}

// Each benchmark runs at zoom2:0 and zoom2:1, which Zoom maps to 1.0 and 2.0.
BENCHMARK(BM_PaintScreen)->Arg(0)->Arg(1)->ArgName("zoom2")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainShapes)->Arg(0)->Arg(1)->ArgName("zoom2")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintScreenCold)->Arg(0)->Arg(1)->ArgName("zoom2")->Unit(benchmark::kMillisecond);

}  // namespace

// Only images are painted here, so QGuiApplication is enough.
KRV_BENCH_QT_MAIN(QGuiApplication)
