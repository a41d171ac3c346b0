/*
 * Builds a grid column from the grid's font and colour, and keeps the rules tying caption, editor
 * style and value kind together.
 */
#include "MOGridColumn.h"

namespace krv {

TMOGridColumn::TMOGridColumn(const QFont& gridFont, const QColor& gridColor)
    : Color(gridColor), FixCellFont(gridFont), Font(gridFont) {}

void TMOGridColumn::SetCaption(const QString& caption) {
    fColumnName = caption.isEmpty() ? QStringLiteral(" ") : caption;
}

void TMOGridColumn::SetButtonStyle(TMOColumnButtonStyle style) {
    // Setting the same style again returns here, so a value kind set by hand stays.
    if (style == fButtonStyle) return;
    fButtonStyle = style;
    DataType = style == TMOColumnButtonStyle::cbsSpin ? TInputDataType::dtInteger
                                                      : TInputDataType::dtString;
}

void TMOGridColumn::Assign(const TMOGridColumn& source) {
    // Assigning a column to itself changes nothing, so the heading reset below does not happen
    // then.
    if (&source == this) return;
    fColumnName = source.fColumnName;
    Alignment = source.Alignment;
    DataType = source.DataType;
    DateFormat = source.DateFormat;
    CalColors = source.CalColors;
    CanEdit = source.CanEdit;
    Color = source.Color;
    FixCellFont = source.FixCellFont;
    Font = source.Font;
    ImeMode = source.ImeMode;
    FixAlignment = Qt::AlignHCenter;
    FixAlignmentV = TAlignmentV::tavCenter;
}

}  // namespace krv
