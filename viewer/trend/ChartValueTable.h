#pragma once

#include <QWidget>

#include "ValueTableModel.h"

class QCPItemStraightLine;
class QTableView;
class QToolButton;

namespace krv {

class TTrendChart;

// The value table beside one chart: a table over the chart's points in its window, a close
// button, and the chart's red reference line that follows the selected row. Tag 0 for the
// main chart, 1 for the comparison chart.
class TChartValueTable : public QWidget {
    Q_OBJECT
public:
    TChartValueTable(TTrendChart* chart, int tag, QWidget* parent = nullptr);

    // The tables are open (the chart stops panning, its header and open button hide, the
    // reference line shows when there are series).
    void SetOpen(bool open);
    bool IsOpen() const { return fbOpen; }
    // Refills the table while open; the reference line goes to its time with its row.
    void Fill();
    // Builds the table of the current window whether open or not (for the export).
    void Rebuild();
    // Selects row (no row: -1) as the user would.
    void SelectRow(int row);
    // Places the reference line at chart key t (0: its stored time), clamped to the window;
    // with select its row is selected without moving the line again.
    void MoveReference(bool select, double t);

    const TValueTableModel& Model() const { return fModel; }
    QTableView* View() const { return fView; }
    QCPItemStraightLine* ReferenceLine() const { return fLine; }
    double Reference() const { return fReference; }

    // No history fetched (the screen's construction): tables stay empty.
    bool fbNoData = false;

signals:
    void closeClicked();

private:
    void OnRowSelected(int row);
    void Forget();

    TTrendChart* fChart;
    TValueTableModel fModel;
    QTableView* fView = nullptr;
    QCPItemStraightLine* fLine = nullptr;
    double fReference = 0.0;  // chart key of the reference line; 0 for none
    bool fbOpen = false;
    bool fbNoSetCell = false;  // the program selects a row
};

}  // namespace krv
