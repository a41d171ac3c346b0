#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <vector>

#include "TrendItem.h"

namespace krv {

// Pens with an icon in the pen list; later pens show none.
inline constexpr int kPenIconCount = 15;

// The 16 x 16 glyph of a pen type in colour argb, framed in grey.
QImage DrawPenIcon(TChartType type, uint32_t argb);
// The icons of the pen list: one per pen below kPenIconCount.
std::vector<QIcon> DrawPenIcons(const std::vector<TTrendItem>& pens);
// The pen's colour with red, green and blue inverted.
QColor Complementary(QColor c);

// Every pixel that is neither fully transparent nor opaque white takes colour, keeping its
// own opacity.
void RecolorBitmap(QImage& image, QColor colour);
// The Y-reset glyph (a vertical double arrow between two bars) in colour, fitted into size
// inset by 4 on every side.
QImage YResetImage(QColor colour, QSize size);

}  // namespace krv
