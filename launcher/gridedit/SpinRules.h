#pragma once

#include <optional>
#include <string>

#include "GridTypes.h"

namespace krv {

// Value of a spin cell: the text as an integer, MinValue when it is not one.
int SpinValue(const std::string& text, const TMOSpinButtonOption& opt);

// A value limited by the option: equal MinValue and MaxValue mean no limits.
int LimitSpinValue(long long v, const TMOSpinButtonOption& opt);

// The text after one up (+Increment) or down (-Increment) step. An empty text counts as
// "0"; a text that is not an integer is left alone (nothing).
std::optional<std::string> SpinStep(const std::string& text, const TMOSpinButtonOption& opt,
                                    bool up);

}  // namespace krv
