#pragma once

#include <optional>

namespace krv {

// A rectangle in the form's client coordinates, y growing downwards.
struct TBox {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// How far the content must scroll up so that the focused control (its rectangle as if
// the content were not scrolled) clears the keyboard's top; nullopt when the keyboard
// does not cover it.
std::optional<double> KeyboardOffset(const TBox& focused, const TBox& keyboard);

// The content's bottom while it is lifted: tall enough to scroll that far.
double LiftedContentBottom(double bottom, double clientHeight, double keyboardTop);

}  // namespace krv
