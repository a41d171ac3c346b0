#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <Qt>

#include "GridTypes.h"

namespace krv {

// The typed description of one grid column: alignment, colours, fonts, value kind and the
// style of its cells' editor.
class TMOGridColumn {
public:
    // A column takes the grid's font and colour at the time it is made.
    explicit TMOGridColumn(const QFont& gridFont = QFont(), const QColor& gridColor = Qt::white);

    Qt::Alignment FixAlignment = Qt::AlignHCenter;
    TAlignmentV FixAlignmentV = TAlignmentV::tavCenter;
    TMOSpinButtonOption SpinButtonOption;
    Qt::Alignment Alignment = Qt::AlignLeft;
    TAlignmentV AlignmentV = TAlignmentV::tavCenter;
    bool CanEdit = true;
    QColor Color;
    TInputDataType DataType = TInputDataType::dtString;
    QFont FixCellFont;
    QFont Font;
    Qt::InputMethodHints ImeMode = Qt::ImhNone;
    QStringList ListStrings;
    TMOMonthCalColors CalColors;
    TMODateFormat DateFormat = TMODateFormat::dtShort;
    // Reach the editor only.
    TEditCharCase fCharCase = TEditCharCase::ecNormal;
    int fMaxLength = 0;  // 0: no limit

    const QString& Caption() const { return fColumnName; }
    // An empty caption is kept as one blank.
    void SetCaption(const QString& caption);

    TMOColumnButtonStyle ButtonStyle() const { return fButtonStyle; }
    // A spin column takes integers, every other style text.
    void SetButtonStyle(TMOColumnButtonStyle style);

    // Copies caption, alignment, value kind, date form, calendar colours, editability, colour,
    // fonts and input method; the heading alignment goes back to centred. Vertical alignment,
    // style, list, spin limits, character case and length stay.
    void Assign(const TMOGridColumn& source);

private:
    QString fColumnName;
    TMOColumnButtonStyle fButtonStyle = TMOColumnButtonStyle::cbsSimple;
};

}  // namespace krv
