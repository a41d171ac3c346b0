/*
 * Shows the filtered records of a TAlarmDB to Qt views as a flat list of pointers into the store.
 * Show rebuilds the rows inside a model reset. data maps roles onto a record's fields and texts.
 * RowChanged tells views to repaint a row whose record was changed in place.
 */
#include "AlarmListModel.h"

#include "AlarmTexts.h"

namespace krv {

int TAlarmListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fRows.size());
}

TAlarmRec1* TAlarmListModel::Record(int row) const {
    return row >= 0 && static_cast<size_t>(row) < fRows.size() ? fRows[static_cast<size_t>(row)]
                                                               : nullptr;
}

QVariant TAlarmListModel::data(const QModelIndex& index, int role) const {
    const TAlarmRec1* r = index.isValid() ? Record(index.row()) : nullptr;
    if (!r) return {};
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(r->fCap[0]);
        case ReadRole:
            return r->fiReaded == 1;
        case CommentsRole:
            return r->fiComment;
        default:
            break;
    }
    // TextRole + 3, for example, is the occurrence time.
    if (role >= TextRole && role < TextRole + 6) {
        return QString::fromStdString(AlarmListTexts(*r)[static_cast<size_t>(role - TextRole)]);
    }
    return {};
}

void TAlarmListModel::Show(TAlarmDB* store, bool onlyActive, bool onlyUnread,
                           const std::string& text) {
    beginResetModel();
    fRows.clear();
    if (store) {
        for (auto& p : store->fList) {
            TAlarmRec1& r = *p;
            // Set to -1 first so a record the new filters hide drops its old row.
            r.fIndex = -1;
            if (!AlarmShown(r, onlyActive, onlyUnread, text)) continue;
            r.fIndex = static_cast<int32_t>(fRows.size());
            fRows.push_back(&r);
        }
    }
    endResetModel();
}

void TAlarmListModel::Clear() {
    beginResetModel();
    fRows.clear();
    endResetModel();
}

void TAlarmListModel::RowChanged(int row) {
    // A row out of range emits nothing.
    if (!Record(row)) return;
    const QModelIndex i = index(row);
    emit dataChanged(i, i);
}

}  // namespace krv
