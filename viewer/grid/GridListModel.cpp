/*
 * Shows a TGridModel's items to Qt list views: each row is an item index, and only DisplayRole
 * answers, with the caption. Items are read live from fGrid, so Reset must wrap any change that
 * replaces them.
 */
#include "GridListModel.h"

namespace krv {

int TGridListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fGrid.Items().size());
}

const TGridItem* TGridListModel::Item(int row) const {
    const auto& items = fGrid.Items();
    return row >= 0 && static_cast<size_t>(row) < items.size() ? &items[static_cast<size_t>(row)]
                                                               : nullptr;
}

QVariant TGridListModel::data(const QModelIndex& index, int role) const {
    const TGridItem* it = Item(index.row());
    if (it == nullptr) return {};
    if (role == Qt::DisplayRole) return QString::fromStdString(it->caption);
    return {};
}

void TGridListModel::Changed() {
    const int n = rowCount();
    // An empty list signals nothing, since index(0) would be invalid.
    if (n > 0) emit dataChanged(index(0), index(n - 1));
}

}  // namespace krv
