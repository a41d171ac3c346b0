#pragma once

#include <QAbstractTableModel>

#include "ValueTable.h"

namespace krv {

// The value table as a Qt model: column 0 the time stamp, then one column per pen. Each
// row keeps its time stamp (chart key) under StampRole.
class TValueTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int StampRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    void SetTable(TValueTable table);
    const TValueTable& Table() const { return fTable; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Pen headers show folder paths one level per line.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    TValueTable fTable;
};

}  // namespace krv
