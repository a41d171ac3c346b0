/*
 * Stores the grid as a [row][col] table of strings with one TMOGridColumn per column. The column
 * vector, the length of every row and fRowCount are kept in step inside the begin and end insert
 * or remove calls that views need. Reads for painting and editing pass through the owner's
 * get-text hook, and check toggles go to the set-text hook when it is assigned. Changes that alter
 * the look of cells emit dataChanged over the whole table so views repaint and ask for flags
 * again. Changes of the fixed counts also emit FixedChanged.
 */
#include "MOGridModel.h"

namespace krv {

TMOGridModel::TMOGridModel(QObject* parent) : QAbstractTableModel(parent) {
    // Five empty rows are made first. SetColCount then widens each of them to six cells, with
    // columns in the model's default font and colour.
    SetRowCount(5);
    SetColCount(6);
}

bool TMOGridModel::Valid(int col, int row) const {
    return col >= 0 && row >= 0 && col < ColCount() && row < fRowCount;
}

void TMOGridModel::RepaintAll() {
    // index(-1, …) would be invalid, so an empty table emits nothing.
    if (fRowCount > 0 && ColCount() > 0)
        emit dataChanged(index(0, 0), index(fRowCount - 1, ColCount() - 1));
}

void TMOGridModel::RepaintCell(int col, int row) {
    if (Valid(col, row)) emit dataChanged(index(row, col), index(row, col));
}

void TMOGridModel::SetColCount(int count) {
    count = std::max(count, 0);
    const int old = ColCount();
    if (count > old) {
        beginInsertColumns({}, old, count - 1);
        while (ColCount() < count) fColumns.push_back(NewColumn());
        // Existing rows are widened with empty strings; the row count is unchanged.
        for (auto& row : fCells) row.resize(count);
        endInsertColumns();
    } else if (count < old) {
        beginRemoveColumns({}, count, old - 1);
        // For example, going from 6 to 4 drops columns 4 and 5 from both the descriptions and
        // every row.
        fColumns.resize(count);
        for (auto& row : fCells) row.resize(count);
        endRemoveColumns();
    }
}

void TMOGridModel::SetRowCount(int count) {
    count = std::max(count, 0);
    if (count > fRowCount) {
        beginInsertRows({}, fRowCount, count - 1);
        fCells.resize(count);
        // Only the new rows grow here, because the old rows already have ColCount cells.
        for (auto& row : fCells) row.resize(ColCount());
        fRowCount = count;
        endInsertRows();
    } else if (count < fRowCount) {
        beginRemoveRows({}, count, fRowCount - 1);
        // Dropped rows lose their text for good.
        fCells.resize(count);
        fRowCount = count;
        endRemoveRows();
    }
}

void TMOGridModel::SetFixedCols(int count) {
    // Negative counts clamp to 0, with no upper bound. A count above RowCount makes every row
    // fixed.
    fFixedCols = std::max(count, 0);
    RepaintAll();
    // The grid hides the fixed rows and resizes its header on this signal.
    emit FixedChanged();
}

void TMOGridModel::SetFixedRows(int count) {
    fFixedRows = std::max(count, 0);
    RepaintAll();
    emit FixedChanged();
}

void TMOGridModel::SetColumn(int col, const TMOGridColumn& column) {
    // An out-of-range column is ignored without notice.
    if (col < 0 || col >= ColCount()) return;
    fColumns[col] = column;
    // Only this column is repainted.
    if (fRowCount > 0) emit dataChanged(index(0, col), index(fRowCount - 1, col));
}

int TMOGridModel::AddColumn(const TMOGridColumn& column) {
    const int col = ColCount();
    // SetColCount appends a NewColumn, which SetColumn then replaces.
    SetColCount(col + 1);
    SetColumn(col, column);
    return col;
}

void TMOGridModel::SetGridColumns(const std::vector<TMOGridColumn>& columns) {
    // Resizing every row to zero columns clears all cell text. The rows then grow back with empty
    // strings.
    SetColCount(0);
    for (const TMOGridColumn& source : columns) {
        TMOGridColumn column = NewColumn();
        // Each copy starts from this grid's font and colour before Assign takes over from the
        // source.
        column.Assign(source);
        AddColumn(column);
    }
    RepaintAll();
}

void TMOGridModel::SetGridStyle(TMOGridStyle style) {
    if (style == fGridStyle) return;
    fGridStyle = style;
    RepaintAll();
}

void TMOGridModel::SetStripeColor(const QColor& color) {
    if (color == fStripeColor) return;
    fStripeColor = color;
    RepaintAll();
}

void TMOGridModel::SetFixAutoNum(bool on) {
    if (on == fFixAutoNum) return;
    fFixAutoNum = on;
    RepaintAll();
}

QColor TMOGridModel::GetBrushColor(int col, int row) const {
    // Striping ignores the column and counts rows from 0, including fixed rows. For example, row 2
    // gets the stripe colour and row 3 the grid colour.
    if (fGridStyle == TMOGridStyle::mgsStriped) return row % 2 == 0 ? fStripeColor : fGridColor;
    if (col >= 0 && col < ColCount()) return fColumns[col].Color;
    return fGridColor;
}

QString TMOGridModel::Cell(int col, int row) const {
    // Out-of-range cells read as an empty string.
    return Valid(col, row) ? fCells[row][col] : QString();
}

void TMOGridModel::SetCell(int col, int row, const QString& text) {
    // An unchanged text causes no repaint.
    if (!Valid(col, row) || fCells[row][col] == text) return;
    fCells[row][col] = text;
    RepaintCell(col, row);
}

QString TMOGridModel::CellText(int col, int row) const {
    QString text = Cell(col, row);
    // The hook may rewrite the returned text; the stored cell stays as it is.
    if (fOnGetTextEvent) fOnGetTextEvent(col, row, text);
    return text;
}

void TMOGridModel::SetEditing(bool on) {
    if (on == fEditing) return;
    fEditing = on;
    RepaintAll();  // the views ask the flags again
}

bool TMOGridModel::IsCheckBoxColumn(int col) const {
    return col >= 0 && col < ColCount() &&
           fColumns[col].ButtonStyle() == TMOColumnButtonStyle::cbsCheckBox;
}

bool TMOGridModel::CanEditCell(int col, int row) const {
    // Editing off, an invalid cell or a fixed cell answers false without asking the hook.
    if (!fEditing || !Valid(col, row) || IsFixed(col, row)) return false;
    // Check-box cells toggle instead, so the editor never opens on them.
    if (IsCheckBoxColumn(col)) return false;
    bool can = fColumns[col].CanEdit;
    // The hook is asked only when the column allows editing, so a column with CanEdit false is
    // never editable.
    if (can && fOnCanEdit) fOnCanEdit(col, row, can);
    return can;
}

bool TMOGridModel::CanToggleCell(int col, int row) const {
    if (!Valid(col, row) || IsFixed(col, row) || !IsCheckBoxColumn(col)) return false;
    bool can = fColumns[col].CanEdit;
    if (can && fOnCanEdit) fOnCanEdit(col, row, can);
    return can;
}

bool TMOGridModel::CanTypeIn(int col) const {
    // Columns outside the descriptions accept typing.
    return col < 0 || col >= ColCount() || fColumns[col].CanEdit;
}

bool TMOGridModel::IsPasswordCell(int col, int row) const {
    bool pass = false;
    // With no hook, no cell is a password cell.
    if (fOnCellpwd) fOnCellpwd(col, row, pass);
    return pass;
}

bool TMOGridModel::ToggleCheck(int col, int row, const std::function<void()>& afterStore) {
    QString text = CellText(col, row);
    bool check;
    // Only exactly "1" counts as checked. "", "0" and "yes" all become "1".
    if (text == QLatin1String("1")) {
        text = QStringLiteral("0");
        check = false;
    } else {
        text = QStringLiteral("1");
        check = true;
    }
    // When the hook is assigned, the cell is not written here; the hook decides what is stored.
    if (fOnSetTextEvent) {
        fOnSetTextEvent(col, row, text);
    } else if (Valid(col, row)) {
        fCells[row][col] = text;
    }
    // afterStore runs before the repaint and the notice; the grid uses it to move the current
    // cell.
    if (afterStore) afterStore();
    RepaintCell(col, row);
    if (OnCheckCellClick) OnCheckCellClick(col, row, check);
    return check;
}

TMOGridModel::TPaintText TMOGridModel::PaintText(int col, int row) const {
    TPaintText out;
    out.text = CellText(col, row);
    // Data cells, and fixed cells beyond the descriptions, show their raw text.
    if (!IsFixed(col, row) || col >= ColCount()) return out;
    if (out.text.isEmpty()) {
        if (row == 0) {
            out.text = fColumns[col].Caption();
        } else if (fFixAutoNum && row >= fFixedRows) {
            out.text = QString::number(row - fFixedRows + 1);
        }
    }
    // The two characters backslash and n become CR LF, and the text is flagged as multi-line.
    if (out.text.contains(QLatin1String("\\n"))) {
        out.text.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
        out.multiLine = true;
    }
    return out;
}

int TMOGridModel::rowCount(const QModelIndex& parent) const {
    // A table has no children, so any valid parent has zero rows and columns.
    return parent.isValid() ? 0 : fRowCount;
}

int TMOGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColCount();
}

QVariant TMOGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // Views get the stored text, without the get-text hook.
    if (role == Qt::DisplayRole || role == Qt::EditRole) return Cell(index.column(), index.row());
    return {};
}

bool TMOGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    const QString text = value.toString();
    // The text is written directly, without SetCell's equality check, so dataChanged fires even
    // for the same text.
    if (Valid(index.column(), index.row())) fCells[index.row()][index.column()] = text;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TMOGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    const int col = index.column(), row = index.row();
    // Fixed cells get no flags, so they can never be selected or become current.
    if (IsFixed(col, row)) return Qt::NoItemFlags;  // never the current cell
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The editable flag follows CanEditCell and is asked again after each RepaintAll.
    if (CanEditCell(col, row)) f |= Qt::ItemIsEditable;
    return f;
}

}  // namespace krv
