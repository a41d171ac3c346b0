#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>

#include "GridTypes.h"

namespace krv {

// What the in-place editor takes from the grid's column (and the cell) when it opens on a
// cell: plain values, so the editor does not depend on the grid's classes.
struct TInplaceEditConfig {
    TMOColumnButtonStyle ButtonStyle = TMOColumnButtonStyle::cbsSimple;
    TInputDataType DataType = TInputDataType::dtString;
    QStringList ListStrings;
    TMOSpinButtonOption SpinButtonOption;
    TMODateFormat DateFormat = TMODateFormat::dtShort;
    TMOMonthCalColors CalColors;
    TEditCharCase CharCase = TEditCharCase::ecNormal;
    int MaxLength = 0;      // 0: no limit (a date mask sets its own length)
    bool Password = false;  // the cell is a password cell
    bool Check = false;     // state of a check-box cell (its text is "1")
    QFont Font;             // the column's data font
    QColor Color;           // background: the grid's colour for the cell; invalid keeps the palette
};

}  // namespace krv
