/*
 * Presents a TValueTable to Qt views. SetTable swaps the whole table inside a model reset, and the
 * read methods index directly into the stored cells, headers and stamps. The row count comes from
 * cells and the column count from headers, so a row shorter than the headers shows empty text.
 */
#include "ValueTableModel.h"

namespace krv {

void TValueTableModel::SetTable(TValueTable table) {
    // The reset brackets the swap, so views drop every cached row and header before the sizes
    // change.
    beginResetModel();
    fTable = std::move(table);
    endResetModel();
}

int TValueTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fTable.cells.size());
}

int TValueTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fTable.headers.size());
}

QVariant TValueTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const auto r = static_cast<size_t>(index.row());
    // StampRole reads stamps at the same row index as cells, which BuildValueTable fills with one
    // stamp per row.
    if (role == StampRole) return fTable.stamps[r];
    if (role == Qt::DisplayRole) {
        const auto& row = fTable.cells[r];
        const auto c = static_cast<size_t>(index.column());
        return c < row.size() ? QString::fromStdString(row[c]) : QString();
    }
    // Value columns are right-aligned, and column 0 keeps the default alignment.
    if (role == Qt::TextAlignmentRole && index.column() > 0)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TValueTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    QString text = QString::fromStdString(fTable.headers[static_cast<size_t>(section)]);
    // Pen captions have each '/' turned into a line break; the Timestamp header stays as it is.
    if (section > 0) text.replace(QLatin1Char('/'), QLatin1Char('\n'));
    return text;
}

}  // namespace krv
