/*
 * Implements the model's navigation rules. The range, "Now", range-box, shift and typed-start
 * operations all go through SetRange, which places one window with PlaceWindow, makes it the
 * fetched, default and visible window at once, and reports that a fetch is wanted. Wheel and
 * DoubleClick move only fView and rely on the data already fetched. ViewChanged tells when a
 * dragged view nears the edge of that data, and BeginFetch records the view and returns the wider
 * window to load.
 */
#include "TrendChartModel.h"

#include <cmath>

namespace krv {

namespace {

// Window lengths compared as the user sees them: a view read back from the chart's keys
// after a drag differs from the placed one by rounding alone (far below a millisecond).
bool SameLength(const TTimeWindow& a, const TTimeWindow& b) {
    return std::abs((a.end - a.start) - (b.end - b.start)) < 1e-8;
}

}  // namespace

void TTrendChartModel::SetPens(const std::vector<TTrendItem>& pens) {
    fPens = pens;
    ResetY();
}

bool TTrendChartModel::SetRange(bool align, double x) {
    const TTimeWindow w = PlaceWindow(fRange, align, x);
    fFetched = w;
    fDefault = w;
    fView = w;
    return true;
}

bool TTrendChartModel::Now(double now) {
    return SetRange(true, NowStart(fRange, now));
}

bool TTrendChartModel::ChangeRange(int range, double now) {
    // A range index outside 0..kRangeCount-1 falls back to 0.
    fRange = range < 0 || range >= kRangeCount ? 0 : range;
    return SetRange(true, HasSeries() ? fView.start : now);
}

bool TTrendChartModel::Shift(int button, double b) {
    return SetRange(false, ShiftStart(fRange, button, b));
}

void TTrendChartModel::Wheel(int delta) {
    // Example: a view of 0..80 gives d = 10, so a step towards the user makes it -10..90 and a
    // step away makes it 10..70.
    const double d = (fView.end - fView.start) / 8;
    if (delta <= 0) {
        fView.start -= d;
        fView.end += d;
    } else {
        fView.start += d;
        fView.end -= d;
    }
}

bool TTrendChartModel::DoubleClick(double c) {
    if (!HasSeries()) return false;
    // At the default length it zooms in by two around c: length 80 gives h = 20, so c-20..c+20. No
    // fetch is needed because the narrower view lies inside the fetched data.
    if (SameLength(fView, fDefault)) {
        const double h = (fView.end - fView.start) / 4;
        fView = TTimeWindow{c - h, c + h};
        return false;
    }
    fView = fDefault;
    ResetY();
    // Going back to the default wants a fetch only when the fetched window had a different length.
    return !SameLength(fDefault, fFetched);
}

bool TTrendChartModel::ViewChanged() const {
    // A view start of 0 counts as no view placed yet. Example: fetched 100..200 (w = 100) with
    // data loaded for 0..300; a fetch is wanted only once the view starts before 10 or ends after
    // 290.
    if (!HasSeries() || fView.start == 0) return false;
    const double w = fFetched.end - fFetched.start;
    return fView.start < fFetched.start - 0.9 * w || fView.end > fFetched.end + 0.9 * w;
}

void TTrendChartModel::ResetY() {
    fY.clear();
    for (const TTrendItem& pen : fPens) fY.push_back(PenRange(pen));
}

TTimeWindow TTrendChartModel::BeginFetch() {
    // Example: a view of 100..200 gives a fetch of 0..300.
    fFetched = fView;
    const double len = fView.end - fView.start;
    return TTimeWindow{fView.start - len, fView.end + len};
}

}  // namespace krv
