#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QString>
#include <QVector>
#include <functional>
#include <vector>

#include "MOGridColumn.h"

namespace krv {

// The cells of the typed-column grid, one column description per column, and the rules of
// its cells: editability, check-box toggling, password cells and background colours. The
// fixed rows and columns are cells of the model too (headings and row numbers). Cells are
// addressed (column, row) like the grid.
class TMOGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TMOGridModel(QObject* parent = nullptr);

    // --- size: the column descriptions always match the column count ----------------------
    int ColCount() const { return static_cast<int>(fColumns.size()); }
    int RowCount() const { return fRowCount; }
    // Appends default columns (the grid's current font and colour) or drops the last ones.
    void SetColCount(int count);
    void SetRowCount(int count);
    int FixedCols() const { return fFixedCols; }
    int FixedRows() const { return fFixedRows; }
    void SetFixedCols(int count);
    void SetFixedRows(int count);
    bool IsFixed(int col, int row) const { return col < fFixedCols || row < fFixedRows; }

    // --- columns ---------------------------------------------------------------------------
    const TMOGridColumn& Column(int col) const { return fColumns[col]; }
    // Replaces the description of a column and repaints it.
    void SetColumn(int col, const TMOGridColumn& column);
    // Appends a column, raising the column count by one.
    int AddColumn(const TMOGridColumn& column);
    // A new column as this grid makes it.
    TMOGridColumn NewColumn() const { return TMOGridColumn(fGridFont, fGridColor); }
    // Clears the columns and refills them with copies (Assign) of the given ones.
    void SetGridColumns(const std::vector<TMOGridColumn>& columns);

    // --- look ------------------------------------------------------------------------------
    TMOGridStyle GridStyle() const { return fGridStyle; }
    void SetGridStyle(TMOGridStyle style);
    QColor StripeColor() const { return fStripeColor; }
    void SetStripeColor(const QColor& color);
    bool FixAutoNum() const { return fFixAutoNum; }
    void SetFixAutoNum(bool on);
    QColor GridColor() const { return fGridColor; }
    void SetGridColor(const QColor& color) { fGridColor = color; }
    QFont GridFont() const { return fGridFont; }
    void SetGridFont(const QFont& font) { fGridFont = font; }
    // Background of a data cell: the stripes by even rows, else the column's colour.
    QColor GetBrushColor(int col, int row) const;

    // --- cells -----------------------------------------------------------------------------
    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString& text);
    // The text of a cell as the grid shows and toggles it: the stored one, offered to
    // fOnGetTextEvent.
    QString CellText(int col, int row) const;

    // The grid's editing option.
    bool Editing() const { return fEditing; }
    void SetEditing(bool on);
    // Whether the in-place editor may open on the cell: the editing option on a data cell,
    // never a check-box column, else the column's CanEdit, then fOnCanEdit.
    bool CanEditCell(int col, int row) const;
    // Whether a check-box cell may be toggled: the column's CanEdit, then fOnCanEdit.
    // False for cells of other columns.
    bool CanToggleCell(int col, int row) const;
    // Whether typed characters may change a cell of this column.
    bool CanTypeIn(int col) const;
    // Whether the editor masks the cell (fOnCellpwd).
    bool IsPasswordCell(int col, int row) const;
    bool IsCheckBoxColumn(int col) const;

    // Toggles a check-box cell: "1" becomes "0", anything else "1". The new text goes to
    // fOnSetTextEvent when assigned, else into the cell; `afterStore` runs next, then the
    // cell is repainted and OnCheckCellClick raised. Returns the new state.
    bool ToggleCheck(int col, int row, const std::function<void()>& afterStore = {});

    // What a cell's default painting shows: for a fixed cell its text, else the heading in
    // row 0 or the row number; "\n" written as two characters breaks the line.
    struct TPaintText {
        QString text;
        bool multiLine = false;
    };
    TPaintText PaintText(int col, int row) const;

    // --- hooks (assigned by the owner; each runs only when set) ----------------------------
    std::function<void(int col, int row, QString& text)> fOnGetTextEvent;
    std::function<void(int col, int row, const QString& text)> fOnSetTextEvent;
    std::function<void(int col, int row, bool& canEdit)> fOnCanEdit;
    std::function<void(int col, int row, bool& isPassword)> fOnCellpwd;
    std::function<void(int col, int row, bool check)> OnCheckCellClick;

    // --- QAbstractTableModel ---------------------------------------------------------------
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The number of fixed rows or columns changed.
    void FixedChanged();

private:
    bool Valid(int col, int row) const;
    void RepaintAll();
    void RepaintCell(int col, int row);

    std::vector<TMOGridColumn> fColumns;
    QVector<QVector<QString>> fCells;  // [row][col]
    int fRowCount = 0;
    int fFixedCols = 1;
    int fFixedRows = 1;
    bool fEditing = true;
    TMOGridStyle fGridStyle = TMOGridStyle::mgsNormal;
    QColor fStripeColor = Qt::yellow;
    bool fFixAutoNum = false;
    QColor fGridColor = Qt::white;
    QFont fGridFont;
};

}  // namespace krv
