/*
 * Builds the in-place editor's settings for one cell from the grid model and that cell's column.
 */
#include "MOCellEditConfig.h"

namespace krv {

TInplaceEditConfig CellEditConfig(const TMOGridModel& grid, int col, int row) {
    TInplaceEditConfig cfg;
    cfg.Password = grid.IsPasswordCell(col, row);
    cfg.Color = grid.GetBrushColor(col, row);
    // Password and colour are set before this check, so a cell outside the columns still gets
    // them.
    if (col < 0 || col >= grid.ColCount()) return cfg;  // a plain edit
    const TMOGridColumn& column = grid.Column(col);
    cfg.ButtonStyle = column.ButtonStyle();
    cfg.DataType = column.DataType;
    cfg.ListStrings = column.ListStrings;
    cfg.SpinButtonOption = column.SpinButtonOption;
    cfg.DateFormat = column.DateFormat;
    cfg.CalColors = column.CalColors;
    cfg.CharCase = column.fCharCase;
    cfg.MaxLength = column.fMaxLength;
    cfg.Font = column.Font;
    if (cfg.ButtonStyle == TMOColumnButtonStyle::cbsCheckBox)
        cfg.Check = grid.CellText(col, row) == QLatin1String("1");
    return cfg;
}

}  // namespace krv
