#include "TrackRange.h"

#include <algorithm>
#include <cmath>

namespace krv {

void TTrackRange::SetMin(double v) {
    if (!std::isfinite(v)) return;
    fMin = v;
    fMax = std::max(fMax, fMin);
    fPos = std::clamp(fPos, fMin, fMax);
}

void TTrackRange::SetMax(double v) {
    if (!std::isfinite(v)) return;
    fMax = v;
    fMin = std::min(fMin, fMax);
    fPos = std::clamp(fPos, fMin, fMax);
}

void TTrackRange::SetPosition(double v) {
    if (!std::isfinite(v)) return;
    fPos = std::clamp(v, fMin, fMax);
}

int TTrackRange::Step() const {
    // In halves, so that the range of two large numbers of either sign stays finite.
    const double range = fMax / 2 - fMin / 2;
    if (!(range > 0)) return 0;
    const double s = std::round((fPos / 2 - fMin / 2) / range * kSteps);
    return static_cast<int>(std::clamp(s, 0.0, static_cast<double>(kSteps)));
}

double TTrackRange::AtStep(int step) const {
    const double t = static_cast<double>(std::clamp(step, 0, kSteps)) / kSteps;
    // Weighted, so that no difference of two large numbers overflows.
    return std::clamp(fMin * (1 - t) + fMax * t, fMin, fMax);
}

bool StepCount(double count, int dir, double& out) {
    if (!std::isfinite(count)) return false;
    // + 0.0: a step that ends at -0 shows as 0.
    out = std::trunc(count + dir + 0.5) + 0.0;
    return std::isfinite(out);
}

}  // namespace krv
