#pragma once

#include <cstdint>

namespace krv {

// Arithmetic of the zoom and pan host. Sizes are in view units (pixels of the host);
// screen points are global coordinates; page fractions are 0..1 of the chart's size.

struct TZoomPoint {
    double x = 0;
    double y = 0;
};

struct TZoomSize {
    double w = 0;
    double h = 0;
};

// The page scaled by the smaller of the two ratios host / page; 0 x 0 for an empty page
// or host.
TZoomSize FitSize(double hostW, double hostH, int32_t pageW, int32_t pageH);

// The chart widened by delta (keeping the page's aspect), kept between fit and twice fit.
TZoomSize ZoomedSize(double chartW, double delta, int32_t pageW, int32_t pageH, TZoomSize fit);

// Where a screen point lies on the chart, as fractions of its size (the middle for an empty
// chart).
TZoomPoint ChartFraction(TZoomPoint sf, TZoomPoint chartOrigin, double chartW, double chartH);

// The view left for a page of ww x hh in a host of W x H beside the scroll bars the page
// needs (vbarW and hbarH thick): a bar on each axis on which the page is larger than what
// the other bar leaves of the host.
struct TZoomView {
    double w = 0, h = 0;
    bool hbar = false, vbar = false;
};
TZoomView ViewBesideBars(double W, double H, double ww, double hh, double vbarW, double hbarH);

// The inner panel laid out for a page of ww x hh in a view of W x H: an axis on which the
// page is smaller gets equal margins and the view's size; on an axis on which it is larger
// the view scrolls so that the page fraction cf comes under the screen point sf, o being
// the view's screen origin.
struct TPanelLayout {
    double panelW = 0, panelH = 0;
    double marginX = 0, marginY = 0;  // on each side
    double chartW = 0, chartH = 0;
    double scrollX = 0, scrollY = 0;
};
TPanelLayout PanelLayout(double W, double H, double ww, double hh, TZoomPoint sf, TZoomPoint cf,
                         TZoomPoint o);

// A double click zooms in while the panel is at most 1.1 times the host's width.
bool DoubleClickZoomsIn(double panelW, double hostW);

// Zoom factor of a double click (of the fit).
inline constexpr double kDoubleClickZoom = 1.5;
// Largest zoom (of the fit).
inline constexpr double kMaxZoom = 2.0;

}  // namespace krv
