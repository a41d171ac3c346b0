#pragma once

#include <QAbstractListModel>
#include <string>
#include <vector>

#include "AlarmDB.h"

namespace krv {

// The alarm list as lbAlarm shows it: the records of a store that the filters pass, in
// store order. Rows point into the store, so the model is emptied before a store goes.
class TAlarmListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum TRole { ReadRole = Qt::UserRole, CommentsRole, TextRole };

    explicit TAlarmListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // DisplayRole: caption 1; TextRole + i: list text i (AlarmListTexts); ReadRole:
    // fiReaded is 1; CommentsRole: fiComment.
    QVariant data(const QModelIndex& index, int role) const override;

    // Shows the records of store that pass the filters, and writes every record's fIndex
    // (its row, -1 when hidden).
    void Show(TAlarmDB* store, bool onlyActive, bool onlyUnread, const std::string& text);
    // No rows.
    void Clear();
    // The record at row; null when there is none.
    TAlarmRec1* Record(int row) const;
    // The record of row changed (read mark, comment count).
    void RowChanged(int row);

private:
    std::vector<TAlarmRec1*> fRows;
};

}  // namespace krv
