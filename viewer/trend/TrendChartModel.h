#pragma once

#include <vector>

#include "TrendItem.h"
#include "TrendSeries.h"
#include "TrendWindow.h"

namespace krv {

// One trend chart's window state and its navigation rules, without widgets. The chart
// widget mirrors fView and fY onto its axes and reads them back after the user drags.
// Operations that return true want a history fetch (BeginFetch).
class TTrendChartModel {
public:
    // The pens the chart shows (their vertical ranges are reset from them).
    void SetPens(const std::vector<TTrendItem>& pens);
    bool HasSeries() const { return !fPens.empty(); }
    const std::vector<TTrendItem>& Pens() const { return fPens; }

    int fRange = 0;
    TTimeWindow fFetched;         // the visible window at the last fetch
    TTimeWindow fDefault;         // the window of the last range, date, shift or "Now" action
    TTimeWindow fView;            // what the series show now
    std::vector<TValueRange> fY;  // current vertical range per pen

    // Places the window (aligned or not) from x; the view follows.
    bool SetRange(bool align, double x);
    // "Now" at the present now.
    bool Now(double now);
    // The range box changed to range; the window is placed from the current start (the
    // present when there are no series).
    bool ChangeRange(int range, double now);
    // Shift button (1..4, sign ignored) from the shown start b.
    bool Shift(int button, double b);
    // A typed date plus time.
    bool TypedStart(double x) { return SetRange(false, x); }
    // Ctrl+wheel: a step towards the user (delta <= 0) widens by an eighth on both sides.
    void Wheel(int delta);
    // Double click at date-time c: zooms in by two from the default length, else returns
    // to the default window and the pens' vertical ranges.
    bool DoubleClick(double c);
    // The view moved (drag, pinch): true when it left the fetched data's reach.
    bool ViewChanged() const;
    // Y reset: every pen's vertical range.
    void ResetY();

    // Records the view as the fetched window; returns the window to fetch, three view
    // lengths centred on it.
    TTimeWindow BeginFetch();

private:
    std::vector<TTrendItem> fPens;
};

}  // namespace krv
