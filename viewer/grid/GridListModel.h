#pragma once

#include <QAbstractListModel>

#include "GridModel.h"

namespace krv {

// The panel's items as a Qt list model for lbGrid; the rows are the items of a TGridModel.
class TGridListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TGridListModel(TGridModel& grid, QObject* parent = nullptr)
        : QAbstractListModel(parent), fGrid(grid) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The item at row, null when there is none.
    const TGridItem* Item(int row) const;
    // Runs change (which may replace every item) as a reset of the list; the reset ends
    // also when change throws.
    template <typename F>
    void Reset(F change) {
        struct TEnd {
            TGridListModel* m;
            ~TEnd() { m->endResetModel(); }
        };
        beginResetModel();
        const TEnd end{this};
        change();
    }
    // Every item may have new texts or pictures.
    void Changed();

private:
    TGridModel& fGrid;
};

}  // namespace krv
