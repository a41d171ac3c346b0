/*
 * A table widget over a TValueTableModel, tied to a red vertical line on its chart's plot. The
 * chart's signals drive it: dataLoaded refills the table, pointerDown moves the line to the
 * pressed key and selects the matching row, and viewMoved clamps the line into the new window or,
 * once the chart has no series, forgets it. Selecting a row moves the line to that row's stamp,
 * and fbNoSetCell stops the loop when the code selects a row itself. fReference keeps the line's
 * key across refills, with 0 meaning none.
 */
#include "ChartValueTable.h"

#include <qcustomplot.h>

#include <QHeaderView>
#include <QScroller>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "TrendChart.h"

namespace krv {

TChartValueTable::TChartValueTable(TTrendChart* chart, int tag, QWidget* parent)
    : QWidget(parent), fChart(chart), fModel(this) {
    // Tag 0 gives plain names and any other tag appends "Comp", so tag 1 yields "pnlDigitalComp"
    // and "teeGridDigitalComp".
    const QString suffix = tag ? QStringLiteral("Comp") : QString();
    setObjectName(QStringLiteral("pnlDigital") + suffix);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    fView = new QTableView(this);
    fView->setObjectName(QStringLiteral("teeGridDigital") + suffix);
    fView->setProperty("Tag", tag);
    fView->setModel(&fModel);
    fView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fView->setSelectionBehavior(QAbstractItemView::SelectRows);
    fView->setSelectionMode(QAbstractItemView::SingleSelection);
    fView->verticalHeader()->hide();
    fView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    fView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QScroller::grabGesture(fView->viewport(), QScroller::TouchGesture);
    column->addWidget(fView, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("btnCloseTable") + suffix);
    close->setText(QStringLiteral("X"));
    column->addWidget(close, 0, Qt::AlignRight);

    fLine = new QCPItemStraightLine(chart->Plot());
    fLine->setPen(QPen(Qt::red, 3));
    fLine->setSelectable(false);
    // X is in plot coordinates, so the line sits at a time key; Y is an axis-rect ratio, so 0 to 1
    // spans the full height whatever the value axis shows.
    for (QCPItemPosition* p : {fLine->point1, fLine->point2}) {
        p->setTypeX(QCPItemPosition::ptPlotCoords);
        p->setTypeY(QCPItemPosition::ptAxisRectRatio);
        p->setAxes(chart->Plot()->xAxis, chart->Plot()->yAxis);
    }
    fLine->setVisible(false);

    connect(close, &QToolButton::clicked, this, &TChartValueTable::closeClicked);
    connect(fView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { OnRowSelected(current.row()); });
    connect(chart, &TTrendChart::dataLoaded, this, [this] { Fill(); });
    connect(chart, &TTrendChart::pointerDown, this, [this](double key) {
        if (fbOpen) MoveReference(true, key);
    });
    // A moved view keeps the selected row (select false) and only pulls the line back inside the
    // new window.
    connect(chart, &TTrendChart::viewMoved, this, [this] {
        if (!fChart->Model().HasSeries()) {
            Forget();
        } else if (fbOpen) {
            MoveReference(false, 0);
        }
    });
}

// With fReference at 0, a later MoveReference(…, 0) clamps 0 up to the window start, so the line
// reappears at the left edge.
void TChartValueTable::Forget() {
    fReference = 0;
    fLine->setVisible(false);
}

void TChartValueTable::SetOpen(bool open) {
    fbOpen = open;
    fChart->SetTablesOpen(open);
    fChart->SetHeaderVisible(!open);
    fChart->TableButton()->setVisible(!open);
    // The line stays hidden while closed or when the chart has no series, even if a reference time
    // is stored.
    fLine->setVisible(open && fChart->Model().HasSeries());
    fChart->Plot()->replot(QCustomPlot::rpQueuedReplot);
}

void TChartValueTable::Rebuild() {
    const auto& pens = fChart->Model().Pens();
    // Both during construction (fbNoData) and without series, the table is built from the pens
    // alone.
    if (fbNoData || !fChart->Model().HasSeries())
        fModel.SetTable(EmptyValueTable(pens));
    else
        fModel.SetTable(BuildValueTable(pens, fChart->Series(), fChart->Model().fView));
    // The time stamp column takes the width of its texts.
    if (fModel.columnCount() > 0) fView->resizeColumnToContents(0);
}

void TChartValueTable::Fill() {
    // Closed tables are not refilled; Rebuild is the path that works while closed.
    if (!fbOpen) return;
    Rebuild();
    fView->setFocus();
    // The line keeps its time across refills; its row is selected again.
    MoveReference(true, 0);
}

void TChartValueTable::SelectRow(int row) {
    // Out-of-range rows, such as a -1 from ReferenceRow, clear the selection instead.
    if (row < 0 || row >= fModel.rowCount()) {
        fView->selectionModel()->clear();
        return;
    }
    fView->selectionModel()->setCurrentIndex(
        fModel.index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    fView->scrollTo(fModel.index(row, 0));
}

void TChartValueTable::OnRowSelected(int row) {
    // fbNoSetCell is set while MoveReference selects a row, so the row change it causes does not
    // move the line a second time.
    if (!fbOpen || fbNoSetCell || !fChart->Model().HasSeries() || row < 0) return;
    const double t = fModel.index(row, 0).data(TValueTableModel::StampRole).toDouble();
    // A stamp of 0 is treated as no time, matching fReference's 0 for none.
    if (t != 0) MoveReference(false, t);
}

void TChartValueTable::MoveReference(bool select, double t) {
    if (!fbOpen || !fChart->Model().HasSeries()) return;
    if (t == 0) t = fReference;
    const TTimeWindow w = fChart->Model().fView;
    // The upper bound is raised to at least the start, because std::clamp needs low <= high; with
    // start key 100 and end 160, t = 200 becomes 160, and an end before the start pins every t to
    // 100.
    t = std::clamp(t, ChartKey(w.start), std::max(ChartKey(w.start), ChartKey(w.end)));
    fLine->point1->setCoords(t, 0);
    fLine->point2->setCoords(t, 1);
    fLine->setVisible(true);
    fReference = t;
    fChart->Plot()->replot(QCustomPlot::rpQueuedReplot);
    if (!select) return;
    // Clearing and selecting both emit currentRowChanged; the flag makes OnRowSelected ignore
    // both.
    fbNoSetCell = true;
    fView->selectionModel()->clear();
    SelectRow(ReferenceRow(fModel.Table().stamps, t));
    fbNoSetCell = false;
}

}  // namespace krv
