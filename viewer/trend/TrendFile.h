#pragma once

#include <QByteArray>
#include <string>

#include "TrendDefinition.h"

namespace krv {

// The ".KRVT" trend file: XML with the root "KorvaneTrend".

// A trend file is a few pens and catalogue lines; anything far larger is not one.
inline constexpr qsizetype kMaxTrendFileBytes = qsizetype{16} << 20;
// Titles, captions and units are cut to this many characters as they are read: the chart
// measures every text it draws.
inline constexpr qsizetype kMaxTrendText = 256;

// Reads bytes into def, which is emptied first. Missing elements and attributes take their
// defaults, values out of range are clamped, pens beyond the 32nd are skipped as they are
// read. False, with the reason in error when given, when the file is over the size budget,
// declares a document type (entities are not expanded), is not well-formed, its root has
// another name, or a "TrendItem" or "Range" holds elements; what was read before the
// failure stays in def.
bool ReadTrendFile(const QByteArray& bytes, TTrendDefinition& def, std::string* error = nullptr);

// The definition as an indented UTF-8 document (numbers in the general format with ".").
QByteArray WriteTrendFile(const TTrendDefinition& def);

}  // namespace krv
