/*
 * Pure functions that size the page, clamp a zoom step and place the chart so that a screen point
 * stays over the same spot of it. None of them keeps any state. FitSize gives the bounds that
 * ZoomedSize keeps between.
 */
#include "ZoomMath.h"

#include <algorithm>

namespace krv {

TZoomSize FitSize(double hostW, double hostH, int32_t pageW, int32_t pageH) {
    if (pageW <= 0 || pageH <= 0 || !(hostW > 0) || !(hostH > 0)) return {};
    // Example: a host of 800x600 and a page of 1600x900 give min(0.5, 0.667) = 0.5, so the fit is
    // 800x450.
    const double s = std::min(hostW / pageW, hostH / pageH);
    return {pageW * s, pageH * s};
}

TZoomSize ZoomedSize(double chartW, double delta, int32_t pageW, int32_t pageH, TZoomSize fit) {
    TZoomSize z;
    z.w = chartW + delta;
    z.h = pageW > 0 ? pageH * z.w / pageW : 0;
    // Only widths are compared; the heights follow because fit has the page's aspect.
    if (z.w < fit.w) z = fit;
    if (z.w > kMaxZoom * fit.w) z = {kMaxZoom * fit.w, kMaxZoom * fit.h};
    return z;
}

TZoomPoint ChartFraction(TZoomPoint sf, TZoomPoint chartOrigin, double chartW, double chartH) {
    return {chartW > 0 ? (sf.x - chartOrigin.x) / chartW : 0.5,
            chartH > 0 ? (sf.y - chartOrigin.y) / chartH : 0.5};
}

TZoomView ViewBesideBars(double W, double H, double ww, double hh, double vbarW, double hbarH) {
    TZoomView v;
    v.vbar = hh > H;
    v.hbar = ww > W - (v.vbar ? vbarW : 0);
    // The horizontal bar may take the height the page needed to fit.
    if (v.hbar && !v.vbar) v.vbar = hh > H - hbarH;
    v.hbar = ww > W - (v.vbar ? vbarW : 0);
    v.w = W - (v.vbar ? vbarW : 0);
    v.h = H - (v.hbar ? hbarH : 0);
    return v;
}

TPanelLayout PanelLayout(double W, double H, double ww, double hh, TZoomPoint sf, TZoomPoint cf,
                         TZoomPoint o) {
    TPanelLayout l;
    l.chartW = ww;
    l.chartH = hh;
    if (W - ww > 0) {
        l.marginX = (W - ww) / 2;
        ww = W;
    }
    if (H - hh > 0) {
        l.marginY = (H - hh) / 2;
        hh = H;
    }
    l.panelW = ww;
    l.panelH = hh;
    // The page point at cf.x lies ww * cf.x from the panel's left edge. Subtracting how far sf
    // lies into the view (sf.x - o.x) gives the scroll.
    if (ww > W) l.scrollX = ww * cf.x + o.x - sf.x;
    if (hh > H) l.scrollY = hh * cf.y + o.y - sf.y;
    return l;
}

bool DoubleClickZoomsIn(double panelW, double hostW) {
    return panelW <= 1.1 * hostW;
}

}  // namespace krv
