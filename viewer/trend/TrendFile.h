#pragma once

#include <QByteArray>

#include "TrendDefinition.h"

namespace krv {

// The ".KRVT" trend file: XML with the root "KorvaneTrend".

// Reads bytes into def, which is emptied first. Missing elements and attributes take their
// defaults, values out of range are clamped, pens beyond the 32nd are ignored. False when
// the document is not well-formed, its root has another name, or a "TrendItem" or "Range"
// holds elements; what was read before the failure stays in def.
bool ReadTrendFile(const QByteArray& bytes, TTrendDefinition& def);

// The definition as an indented UTF-8 document (numbers in the general format with ".").
QByteArray WriteTrendFile(const TTrendDefinition& def);

}  // namespace krv
