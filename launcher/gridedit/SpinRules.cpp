/*
 * Reads, limits and steps the integer value of a spin cell. SpinStep reads the text, adds or
 * subtracts Increment in 64-bit arithmetic, and hands the sum to LimitSpinValue, which applies the
 * option's range.
 */
#include "SpinRules.h"

#include <algorithm>
#include <limits>

#include "NumberText.h"

namespace krv {

int SpinValue(const std::string& text, const TMOSpinButtonOption& opt) {
    return ReadCellInteger(text).value_or(opt.MinValue);
}

int LimitSpinValue(long long v, const TMOSpinButtonOption& opt) {
    if (opt.MinValue != opt.MaxValue) {
        if (v < opt.MinValue) v = opt.MinValue;
        if (v > opt.MaxValue) v = opt.MaxValue;
    }
    // Even with no limits the result is clamped to the int range, so a step past the largest int
    // stays there instead of wrapping.
    return static_cast<int>(
        std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::optional<std::string> SpinStep(const std::string& text, const TMOSpinButtonOption& opt,
                                    bool up) {
    std::optional<int> v = ReadCellInteger(text.empty() ? std::string("0") : text);
    if (!v) return std::nullopt;
    long long next = static_cast<long long>(*v) + (up ? 1LL : -1LL) * opt.Increment;
    return std::to_string(LimitSpinValue(next, opt));
}

}  // namespace krv
