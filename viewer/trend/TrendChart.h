#pragma once

#include <QPointF>
#include <QWidget>
#include <memory>
#include <vector>

#include "TrendChartModel.h"
#include "TrendItem.h"
#include "TrendSeries.h"

class QCustomPlot;
class QCPAbstractPlottable;
class QCPAxis;
class QCPGraph;
class QCPTextElement;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QTimeEdit;
class QToolButton;

namespace krv {

class THistoryFetcher;
class TTrendDateEdit;
struct TFetchJob;

// One trend chart: its header (date and time edits, range box, "Now", Y reset), the plot
// with one series and one value axis per pen, and its bottom bar of shift buttons. Its
// window rules live in TTrendChartModel; histories come from a worker of its own.
// Tag is 0 for the main chart and 1 for the comparison chart (the shift buttons carry 1..4,
// negated on the comparison chart).
class TTrendChart : public QWidget {
    Q_OBJECT
public:
    TTrendChart(int tag, QWidget* parent = nullptr);
    ~TTrendChart() override;

    // Rebuilds the series from the pens, keeping the visible window.
    void BuildSeries(const std::vector<TTrendItem>& pens, int selected);
    // Title, line weight and unit font size.
    void ApplyEntire(const TTrendEntire& entire);
    // Shows the value axis of pen index only.
    void SelectPen(int index);
    // The window operations; each ends with a fetch when the window changed.
    void SetRange(bool align, double x);
    void Now();
    void SetRangeIndex(int range);  // the range box, as the program sets it
    int RangeIndex() const;
    void Shift(int button);
    void YReset();
    void LoadDbData();
    // Fills the series from the pens' histories (null: none came) and redraws.
    void ShowHistory(const std::vector<const THistList*>& hist);
    // Shows t in the date and time edits without acting on the change.
    void ShowStart(double t);
    // The date plus time shown in the edits.
    double ShownStart() const;
    // Makes this chart a copy of other (with reset: its range and windows too; without:
    // keeps its own window and fetches for it).
    void CopyFrom(const TTrendChart& other, bool reset);

    // No history is fetched while set (the screen's construction).
    bool fbNoData = false;

    // While the value tables are open the chart neither pans nor zooms.
    void SetTablesOpen(bool open);
    bool TablesOpen() const { return fbDigital; }
    // Shows or hides the header (date, time, range box, "Now", Y reset).
    void SetHeaderVisible(bool visible);
    // The open-table button of the bottom bar; further widgets go after it.
    QToolButton* TableButton() const { return fTableButton; }
    void AddBottomWidget(QWidget* w);
    // A further header widget (at its right end), shown and hidden with the header.
    void AddHeaderWidget(QWidget* w);

    TTrendChartModel& Model() { return fModel; }
    const TTrendChartModel& Model() const { return fModel; }
    const std::vector<TSeriesData>& Series() const { return fSeries; }
    QCustomPlot* Plot() const { return fPlot; }
    // The plottable and value axis of pen i.
    QCPAbstractPlottable* Plottable(int i) const;
    QCPAxis* ValueAxis(int i) const;
    // The grey markers of pen i's filler points (null: not a stacked pen).
    QCPGraph* FillerMarks(int i) const;
    // A fetch was asked for and has not been applied yet.
    bool Fetching() const { return fWaiting != 0; }
    // The message over the plot when the last fetch got no reply (hidden otherwise).
    QLabel* Notice() const { return fNotice; }

signals:
    // The user changed the range box.
    void rangeChangedByUser(int range);
    // A fetch was applied to the series.
    void dataLoaded();
    // A fetch got no reply: the series kept what they had and the chart says so.
    void fetchFailed();
    // The pointer went down at chart key key (the chart has series).
    void pointerDown(double key);
    // The visible window moved (drag, zoom, a window operation).
    void viewMoved();

private:
    void BuildControls();
    void MakePlottables();
    void FillPlottables();
    void ApplyView();
    void ApplyFetch(const std::shared_ptr<TFetchJob>& job);
    void PlaceNotice();
    void OnRangeBox(int index);
    void OnEdited();
    void OnXRangeChanged();
    void ViewMoved();
    void OnDoubleClick();
    void OnWheel(QWheelEvent* event);
    bool eventFilter(QObject* watched, QEvent* event) override;

    int fTag = 0;
    TTrendChartModel fModel;
    std::vector<TSeriesData> fSeries;
    TTrendEntire fEntire;
    int fSelected = 0;
    QCustomPlot* fPlot = nullptr;
    QCPTextElement* fTitle = nullptr;
    QLabel* fNotice = nullptr;
    std::vector<QCPAbstractPlottable*> fPlottables;
    std::vector<QCPGraph*> fFillerMarks;  // grey markers of stacked pens' filler points
    std::vector<QCPAxis*> fAxes;
    TTrendDateEdit* fDate = nullptr;
    QTimeEdit* fTime = nullptr;
    QComboBox* fRangeBox = nullptr;
    bool fbInternalUpdate = false;
    bool fApplying = false;  // the program sets the axes
    QPointF fPoint;          // last pointer-down position
    std::unique_ptr<THistoryFetcher> fFetcher;
    bool fbDigital = false;
    QToolButton* fTableButton = nullptr;
    QHBoxLayout* fBottom = nullptr;
    QHBoxLayout* fHeader = nullptr;
    std::vector<QWidget*> fHeaderWidgets;
    uint64_t fWaiting = 0;  // id of the fetch whose answer counts
};

}  // namespace krv
