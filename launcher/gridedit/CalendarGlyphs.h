#pragma once

#include <QPixmap>

namespace krv {

// Glyphs of the calendar's navigation buttons: 10 x 10, black triangles on silver.
enum class TNavGlyph { PrevYear, PrevMonth, NextMonth, NextYear };

QPixmap NavGlyph(TNavGlyph glyph);

}  // namespace krv
