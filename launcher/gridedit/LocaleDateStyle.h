#pragma once

#include <QLocale>

#include "DateText.h"

namespace krv {

// The date style of calendar cells under a locale: the order and separator of its short
// date, and its long date (the Japanese masked form under a Japanese locale, else the
// locale's own long date as free text).
TDateStyle DateStyleOf(const QLocale& locale);

}  // namespace krv
