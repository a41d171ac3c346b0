#pragma once

#include <QColor>
#include <QDate>
#include <cstdint>

#include "CalDate.h"

namespace krv {

inline TCalDate ToCalDate(const QDate& d) {
    return {d.year(), d.month(), d.day()};
}
inline QDate ToQDate(const TCalDate& d) {
    return QDate(d.Year, d.Month, d.Day);
}

// Colours of the column settings are 0xAARRGGBB.
inline QColor ArgbColor(uint32_t argb) {
    return QColor::fromRgba(argb);
}

}  // namespace krv
