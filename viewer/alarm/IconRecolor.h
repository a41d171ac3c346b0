#pragma once

#include <QColor>
#include <QImage>

namespace krv {

// The icon in another colour: every pixel that is neither opaque white nor fully
// transparent takes color, scaled by the pixel's own opacity. White highlights stay.
QImage RecolorIcon(const QImage& icon, const QColor& color);

}  // namespace krv
