/*
 * Draws one trend chart with QCustomPlot, with date, time and range edits above it and shift
 * buttons below. Every control, gesture and wheel event changes the time window in fModel.
 * ApplyView then pushes that window and the value ranges to the plot, and LoadDbData asks
 * THistoryFetcher for data. Answers arrive on the window's thread through a queued call to
 * ApplyFetch, which accepts only the request whose id is in fWaiting. Each pen owns the same index
 * in fAxes, fPlottables, fSeries and fFillerMarks. fApplying and fbInternalUpdate keep the code's
 * own updates of the plot range and the edits from being taken as user input.
 */
#include "TrendChart.h"

#include <qcustomplot.h>

#include <QComboBox>
#include <QGestureEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPinchGesture>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "HistoryFetcher.h"
#include "TrendDateEdit.h"
#include "YResetButton.h"

namespace krv {

namespace {

// Julian day of the date-time origin, 1899-12-30.
constexpr qint64 kOriginJulianDay = 2415019;

// Colour of the filler points of stacked pens.
constexpr uint32_t kFillerColor = 0xFF808080;

QColor Argb(uint32_t c) {
    return QColor::fromRgba(c);
}

// Any other marker, including cmNone, draws no scatter points.
QCPScatterStyle::ScatterShape Shape(TChartMarker m) {
    switch (m) {
        case cmEllipse:
            return QCPScatterStyle::ssCircle;
        case cmSquare:
            return QCPScatterStyle::ssSquare;
        case cmDiamond:
            return QCPScatterStyle::ssDiamond;
        case cmTriangle:
            return QCPScatterStyle::ssTriangle;
        default:
            return QCPScatterStyle::ssNone;
    }
}

bool IsBar(TChartType t) {
    return t == ctBar || t == ctStackedBar;
}

// Name("btnNow", 1) gives "btnNowComp", and tag 0 gives "btnNow", so two charts get distinct
// object names.
QString Name(const char* base, int tag) {
    return QLatin1String(base) + (tag ? QStringLiteral("Comp") : QString());
}

// The smallest gap between neighbouring keys (sorted), for the width of bars.
double SmallestGap(const std::vector<double>& keys) {
    // Zero and negative differences are skipped, so the result is 0 when there are fewer than two
    // distinct keys. Keys {1, 1, 3, 4} give 1.
    double gap = 0;
    for (size_t k = 1; k < keys.size(); ++k) {
        const double d = keys[k] - keys[k - 1];
        if (d > 0 && (gap == 0 || d < gap)) gap = d;
    }
    return gap;
}

}  // namespace

TTrendChart::TTrendChart(int tag, QWidget* parent) : QWidget(parent), fTag(tag) {
    setObjectName(Name("TrendChart", tag));
    BuildControls();
    fFetcher = std::make_unique<THistoryFetcher>([this](TFetchJob job) {
        // The job goes into a shared_ptr so that the queued lambda can be copied while the job
        // itself is not.
        auto shared = std::make_shared<TFetchJob>(std::move(job));
        // Runs on the window's thread; dropped when this chart is gone.
        QMetaObject::invokeMethod(
            this, [this, shared] { ApplyFetch(shared); }, Qt::QueuedConnection);
    });
}

TTrendChart::~TTrendChart() {
    fFetcher.reset();  // joins the worker before the chart goes
}

void TTrendChart::BuildControls() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    auto* header = new QHBoxLayout;
    fDate = new TTrendDateEdit(this);
    fDate->setObjectName(Name("deStart", fTag));
    fDate->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    fTime = new QTimeEdit(this);
    fTime->setObjectName(Name("teStart", fTag));
    fTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    fRangeBox = new QComboBox(this);
    fRangeBox->setObjectName(Name("cbRange", fTag));
    // A row's index in the combo box is the range index stored in fModel.fRange.
    for (int r = 0; r < kRangeCount; ++r) fRangeBox->addItem(QString::fromUtf8(RangeCaption(r)));
    auto button = [this](const char* name, const QString& text, int tag) {
        auto* b = new QToolButton(this);
        b->setObjectName(Name(name, fTag));
        b->setText(text);
        // The "Tag" property carries the chart's tag, or for shift buttons their shift code.
        b->setProperty("Tag", tag);
        return b;
    };
    QToolButton* now = button("btnNow", QStringLiteral("Now"), fTag);
    auto* yReset = new TYResetButton(this);
    yReset->setObjectName(Name("btnYReset", fTag));
    yReset->setProperty("Tag", fTag);
    // The reset button is square, with sides equal to the height of the Now button.
    yReset->setFixedSize(now->sizeHint().height(), now->sizeHint().height());
    QToolButton* reload = button("btnReload", QStringLiteral("Reload"), fTag);
    // Reload is created and connected but hidden, and it is not in fHeaderWidgets, so
    // SetHeaderVisible never shows it.
    reload->hide();
    header->addWidget(fDate);
    header->addWidget(fTime);
    header->addWidget(fRangeBox);
    header->addWidget(now);
    header->addWidget(yReset);
    header->addWidget(reload);
    header->addStretch(1);
    column->addLayout(header);
    fHeader = header;
    fHeaderWidgets = {fDate, fTime, fRangeBox, now, yReset};

    fPlot = new QCustomPlot(this);
    fPlot->setObjectName(Name("chartTrend", fTag));
    fPlot->setNoAntialiasingOnDrag(true);
    // Only horizontal dragging of the x axis is allowed; the value axes are set from the model in
    // ApplyView.
    fPlot->setInteractions(QCP::iRangeDrag);
    fPlot->axisRect()->setRangeDrag(Qt::Horizontal);
    fPlot->axisRect()->setRangeDragAxes(fPlot->xAxis, nullptr);
    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    // With UTC, tick labels show the keys without any time-zone shift.
    ticker->setDateTimeSpec(Qt::UTC);
    ticker->setDateTimeFormat(QStringLiteral("yy/MM/dd\nhh:mm:ss"));
    fPlot->xAxis->setTicker(ticker);
    fPlot->yAxis->setVisible(false);
    fPlot->legend->setVisible(false);
    // Pinch gestures reach eventFilter through the filter installed on the plot.
    fPlot->grabGesture(Qt::PinchGesture);
    fPlot->installEventFilter(this);
    column->addWidget(fPlot, 1);
    // Over the plot, so that an empty or stale chart is not taken for the plant's history.
    fNotice = new QLabel(fPlot);
    fNotice->setObjectName(Name("lblNotice", fTag));
    fNotice->setAlignment(Qt::AlignCenter);
    fNotice->setStyleSheet(
        QStringLiteral("QLabel { background: rgba(255, 255, 255, 230); color: #b00000; "
                       "border: 1px solid #b00000; padding: 6px 12px; font-weight: bold; }"));
    fNotice->hide();

    auto* bottom = new QHBoxLayout;
    const char* shiftNames[4] = {"btnShift1", "btnShift2", "btnShift3", "btnShift4"};
    const QString texts[4] = {QStringLiteral("<<"), QStringLiteral("<"), QStringLiteral(">"),
                              QStringLiteral(">>")};
    for (int i = 0; i < 4; ++i) {
        // The main chart (tag 0) sends codes 1 to 4; the other chart sends -1 to -4. For example,
        // ">" (i = 2) on the other chart sends -3.
        const int tag = fTag ? -(i + 1) : i + 1;
        QToolButton* b = button(shiftNames[i], texts[i], tag);
        connect(b, &QToolButton::clicked, this, [this, tag] { Shift(tag); });
        bottom->addWidget(b);
        // The Table button sits between "<" and ">" with stretches on both sides.
        if (i == 1) {
            fTableButton = button("btnTable", QStringLiteral("Table"), fTag);
            bottom->addStretch(1);
            bottom->addWidget(fTableButton);
            bottom->addStretch(1);
        }
    }
    column->addLayout(bottom);
    fBottom = bottom;

    connect(now, &QToolButton::clicked, this, [this] { Now(); });
    connect(yReset, &QToolButton::clicked, this, [this] { YReset(); });
    connect(reload, &QToolButton::clicked, this, [this] {
        if (fModel.HasSeries()) LoadDbData();
    });
    connect(fRangeBox, &QComboBox::activated, this, &TTrendChart::OnRangeBox);
    // All three edits route to OnEdited, which ignores the changes made by ShowStart.
    connect(fDate, &QDateEdit::dateChanged, this, [this] { OnEdited(); });
    connect(fDate, &TTrendDateEdit::pickerClosed, this, [this] { OnEdited(); });
    connect(fTime, &QTimeEdit::timeChanged, this, [this] { OnEdited(); });
    connect(fPlot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            [this] { OnXRangeChanged(); });
    connect(fPlot, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) {
        fPoint = e->position();
        // The press position is kept for OnDoubleClick, and the emitted value is the plot key
        // under the pointer.
        if (fModel.HasSeries()) emit pointerDown(fPlot->xAxis->pixelToCoord(fPoint.x()));
    });
    connect(fPlot, &QCustomPlot::mouseDoubleClick, this, [this] { OnDoubleClick(); });
    connect(fPlot, &QCustomPlot::mouseWheel, this, [this](QWheelEvent* e) { OnWheel(e); });
}

// Out-of-range indices give null rather than an error.
QCPAbstractPlottable* TTrendChart::Plottable(int i) const {
    return i >= 0 && static_cast<size_t>(i) < fPlottables.size() ? fPlottables[i] : nullptr;
}

QCPGraph* TTrendChart::FillerMarks(int i) const {
    return i >= 0 && static_cast<size_t>(i) < fFillerMarks.size() ? fFillerMarks[i] : nullptr;
}

QCPAxis* TTrendChart::ValueAxis(int i) const {
    return i >= 0 && static_cast<size_t>(i) < fAxes.size() ? fAxes[i] : nullptr;
}

void TTrendChart::BuildSeries(const std::vector<TTrendItem>& pens, int selected) {
    fWaiting = 0;  // an answer for the old pens no longer counts
    // The visible window survives the rebuild.
    if (fModel.HasSeries() && fModel.fView.start != 0) fModel.fFetched = fModel.fView;
    // With no previous series, or no view start yet, the view is taken as the fetched window as it
    // stands.
    fModel.fView = fModel.fFetched;
    fModel.SetPens(pens);
    if (pens.empty()) fNotice->hide();  // nothing will be fetched
    fSeries.assign(pens.size(), TSeriesData{});
    MakePlottables();
    // An out-of-range selection falls back to pen 0; with no pens, no axis is shown.
    SelectPen(selected >= 0 && static_cast<size_t>(selected) < pens.size() ? selected : 0);
    // Re-applies title, line weight and fonts to the new plottables and axes.
    ApplyEntire(fEntire);
    ApplyView();
}

void TTrendChart::MakePlottables() {
    // clearPlottables also deletes the old filler-mark graphs, so fFillerMarks is rebuilt below.
    fPlot->clearPlottables();
    for (QCPAxis* a : fAxes) fPlot->axisRect()->removeAxis(a);
    fAxes.clear();
    fPlottables.assign(fModel.Pens().size(), nullptr);
    const auto& pens = fModel.Pens();
    for (size_t i = 0; i < pens.size(); ++i) {
        QCPAxis* axis = fPlot->axisRect()->addAxis(QCPAxis::atLeft);
        axis->setVisible(false);
        axis->setLabel(QString::fromStdString(pens[i].fUnit));
        axis->grid()->setVisible(false);
        fAxes.push_back(axis);
    }
    // Stacked bars are drawn from zero up to their sums, the upper pens first, so that each
    // shows its own share in front of the pens above it.
    std::vector<size_t> order;
    // Example: pens 0 and 2 are stacked bars and pen 1 a line, giving the order 2, 0, 1.
    for (size_t i = pens.size(); i-- > 0;) {
        if (pens[i].fChartType == ctStackedBar) order.push_back(i);
    }
    for (size_t i = 0; i < pens.size(); ++i) {
        if (pens[i].fChartType != ctStackedBar) order.push_back(i);
    }
    QCPGraph* below = nullptr;  // the stacked area under the next one
    std::vector<QCPGraph*> stackedAreas(pens.size(), nullptr);
    for (size_t i : order) {
        const TTrendItem& pen = pens[i];
        const QColor colour = Argb(PenColor(pen.fColor));
        if (IsBar(pen.fChartType)) {
            auto* bars = new QCPBars(fPlot->xAxis, fAxes[i]);
            bars->setPen(QPen(colour));
            bars->setBrush(colour);
            bars->setName(QString::fromStdString(pen.fCaption1));
            fPlottables[i] = bars;
            continue;
        }
        auto* g = new QCPGraph(fPlot->xAxis, fAxes[i]);
        g->setName(QString::fromStdString(pen.fCaption1));
        g->setPen(QPen(colour));
        g->setLineStyle(pen.fChartType == ctDigitalLine ? QCPGraph::lsStepLeft : QCPGraph::lsLine);
        g->setScatterStyle(QCPScatterStyle(Shape(pen.fMarkerType), colour, colour, 6));
        if (pen.fChartType == ctArea || pen.fChartType == ctStackedArea) {
            g->setBrush(colour);
        }
        if (pen.fChartType == ctStackedArea) stackedAreas[i] = g;
        fPlottables[i] = g;
    }
    // A stacked pen's filler points are grey, drawn over its own: in the pen's marker
    // shape, or as grey dots when it draws no markers (they must show all the same).
    fFillerMarks.assign(pens.size(), nullptr);
    // Pens that IsStacked rejects keep a null entry, which FillPlottables skips.
    for (size_t i = 0; i < pens.size(); ++i) {
        if (!IsStacked(pens[i].fChartType)) continue;
        auto* marks = new QCPGraph(fPlot->xAxis, fAxes[i]);
        marks->setLineStyle(QCPGraph::lsNone);
        const QColor grey = Argb(kFillerColor);
        const QCPScatterStyle::ScatterShape shape =
            pens[i].fMarkerType == cmNone ? QCPScatterStyle::ssDisc : Shape(pens[i].fMarkerType);
        marks->setScatterStyle(QCPScatterStyle(shape, grey, grey, 6));
        fFillerMarks[i] = marks;
    }
    // Each stacked area fills down to the one below it (the first to zero).
    for (QCPGraph* g : stackedAreas) {
        if (!g) continue;
        if (below) g->setChannelFillGraph(below);
        below = g;
    }
    fPlot->xAxis->grid()->setVisible(true);
}

// Only the selected pen's axis and grid are visible; an out-of-range index hides them all.
void TTrendChart::SelectPen(int index) {
    fSelected = index;
    for (size_t i = 0; i < fAxes.size(); ++i) {
        fAxes[i]->setVisible(static_cast<int>(i) == index);
        fAxes[i]->grid()->setVisible(static_cast<int>(i) == index);
    }
    fPlot->replot(QCustomPlot::rpQueuedReplot);
}

void TTrendChart::ApplyEntire(const TTrendEntire& entire) {
    fEntire = entire;
    const bool wanted = !entire.fTitle.empty();
    // The title row is inserted only once. Clearing the title removes the row and simplifies the
    // layout so no empty row is left.
    if (wanted && !fTitle) {
        fPlot->plotLayout()->insertRow(0);
        fTitle = new QCPTextElement(fPlot);
        fPlot->plotLayout()->addElement(0, 0, fTitle);
    } else if (!wanted && fTitle) {
        fPlot->plotLayout()->remove(fTitle);
        fPlot->plotLayout()->simplify();
        fTitle = nullptr;
    }
    // Sizes come from files: keep them drawable.
    auto points = [](float v, float def) {
        // 0 or NaN becomes the default 12, 500 becomes 200, and 14 stays 14.
        return std::isfinite(v) && v >= 1 ? std::min(v, 200.0f) : def;
    };
    if (fTitle) {
        QFont font = fTitle->font();
        font.setPointSizeF(points(entire.fTitleFontSize, 12));
        fTitle->setFont(font);
        fTitle->setText(QString::fromStdString(entire.fTitle));
        // The title row is fixed at 1.5 times the font height, and at least 10 px.
        const int h = std::max(10, static_cast<int>(QFontMetrics(font).height() * 1.5));
        fTitle->setMinimumSize(0, h);
        fTitle->setMaximumSize(QWIDGETSIZE_MAX, h);
    }
    const double weight =
        std::isfinite(entire.fLineWeight) ? std::clamp(entire.fLineWeight, 0.0, 50.0) : 1.0;
    for (size_t i = 0; i < fPlottables.size(); ++i) {
        const TChartType t = fModel.Pens()[i].fChartType;
        if (t == ctLine || t == ctDigitalLine) {
            QPen pen = fPlottables[i]->pen();
            pen.setWidthF(weight);
            fPlottables[i]->setPen(pen);
        }
        QFont font = fAxes[i]->labelFont();
        font.setPointSizeF(points(entire.fUnitFontSize, 12));
        fAxes[i]->setLabelFont(font);
    }
    fPlot->axisRect()->setMinimumMargins(QMargins(35, 0, 10, 35));
    fPlot->replot(QCustomPlot::rpQueuedReplot);
}

void TTrendChart::FillPlottables() {
    for (size_t i = 0; i < fPlottables.size() && i < fSeries.size(); ++i) {
        const TSeriesData& s = fSeries[i];
        const std::vector<double>& drawn = s.Drawn();
        // The flag is passed to QCustomPlot so that it sorts only when the keys are out of order.
        const bool sorted = std::is_sorted(s.keys.begin(), s.keys.end());
        if (auto* bars = qobject_cast<QCPBars*>(fPlottables[i])) {
            // A bar of no value is a gap, as it is for lines.
            QVector<QCPBarsData> points;
            points.reserve(static_cast<qsizetype>(s.keys.size()));
            for (size_t k = 0; k < s.keys.size(); ++k) {
                if (!std::isnan(drawn[k])) points.append(QCPBarsData(s.keys[k], drawn[k]));
            }
            bars->data()->set(points, sorted);
            // Narrow bars are a fixed 10 px wide. Otherwise the width is 65% of the smallest key
            // gap in days: keys an hour apart give 1/24 × 0.65 ≈ 0.027. A single key gives a width
            // of 1.
            if (s.narrowBar) {
                bars->setWidthType(QCPBars::wtAbsolute);
                bars->setWidth(10);
            } else {
                bars->setWidthType(QCPBars::wtPlotCoords);
                const double gap = SmallestGap(s.keys);
                bars->setWidth(gap > 0 ? gap * 0.65 : 1);
            }
        } else if (auto* g = qobject_cast<QCPGraph*>(fPlottables[i])) {
            // Graph points keep NaN values, which QCustomPlot draws as gaps in the line.
            QVector<QCPGraphData> points(static_cast<qsizetype>(s.keys.size()));
            for (size_t k = 0; k < s.keys.size(); ++k)
                points[k] = QCPGraphData(s.keys[k], drawn[k]);
            g->data()->set(points, sorted);
        }
        if (i < fFillerMarks.size() && fFillerMarks[i]) {
            QVector<QCPGraphData> fillers;
            for (size_t k = 0; k < s.keys.size(); ++k) {
                // Filler marks are only the points for which Dummy(k) holds, drawn at the same key
                // and value.
                if (s.Dummy(k)) fillers.append(QCPGraphData(s.keys[k], drawn[k]));
            }
            fFillerMarks[i]->data()->set(fillers, true);
        }
    }
}

void TTrendChart::ApplyView() {
    // While set, the x axis's rangeChanged reaches OnXRangeChanged, which returns early, so this
    // call does not write the view back into the model.
    fApplying = true;
    fPlot->xAxis->setRange(ChartKey(fModel.fView.start), ChartKey(fModel.fView.end));
    const auto& pens = fModel.Pens();
    for (size_t i = 0; i < fAxes.size(); ++i) {
        bool autoRange = false;
        PenRange(pens[i], &autoRange);
        // Pens that PenRange marks as automatic use the fetched series' own range; others use the
        // stored fY.
        const TValueRange r = autoRange && i < fSeries.size() && fSeries[i].fetched
                                  ? AutoRange(fSeries[i])
                                  : fModel.fY[i];
        fAxes[i]->setRange(r.lo, r.hi);
    }
    fApplying = false;
    fPlot->replot(QCustomPlot::rpQueuedReplot);
    emit viewMoved();
}

void TTrendChart::SetRange(bool align, double x) {
    fModel.SetRange(align, x);
    ApplyView();
    LoadDbData();
}

void TTrendChart::Now() {
    fModel.Now(NowDateTime());
    ApplyView();
    ShowStart(fModel.fView.start);
    LoadDbData();
}

void TTrendChart::SetRangeIndex(int range) {
    // An out-of-range index becomes 0. setCurrentIndex does not emit activated, so this moves no
    // view and fetches nothing.
    fModel.fRange = range < 0 || range >= kRangeCount ? 0 : range;
    fRangeBox->setCurrentIndex(fModel.fRange);
}

int TTrendChart::RangeIndex() const {
    return fModel.fRange;
}

void TTrendChart::OnRangeBox(int index) {
    fModel.ChangeRange(index, NowDateTime());
    ApplyView();
    ShowStart(fModel.fView.start);
    LoadDbData();
    // rangeChangedByUser is emitted only on this user path, not from SetRangeIndex.
    emit rangeChangedByUser(fModel.fRange);
}

void TTrendChart::Shift(int button) {
    // Shifts from the start shown in the edits, not from fView.start.
    fModel.Shift(button, ShownStart());
    ApplyView();
    ShowStart(fModel.fView.start);
    LoadDbData();
}

void TTrendChart::YReset() {
    if (!fModel.HasSeries()) return;
    fModel.ResetY();
    ApplyView();
}

void TTrendChart::ShowStart(double t) {
    fbInternalUpdate = true;
    // The value is days since the origin. 45000.25 gives day 45000, Julian day 45000 + 2415019,
    // and 21600000 ms, so 06:00:00. floor makes -0.25 day -1 at 18:00. The clamp stops rounding
    // from reaching 86400000.
    const double day = std::floor(t);
    fDate->setDate(QDate::fromJulianDay(static_cast<qint64>(day) + kOriginJulianDay));
    const int ms = static_cast<int>(std::llround((t - day) * 86400000.0));
    fTime->setTime(QTime::fromMSecsSinceStartOfDay(std::clamp(ms, 0, 86399999)));
    fbInternalUpdate = false;
}

double TTrendChart::ShownStart() const {
    const double day = static_cast<double>(fDate->date().toJulianDay() - kOriginJulianDay);
    // Inverse of ShowStart, to the millisecond.
    return day + fTime->time().msecsSinceStartOfDay() / 86400000.0;
}

void TTrendChart::OnEdited() {
    // While the date picker is open, edits wait; pickerClosed calls this again once it shuts.
    if (fbInternalUpdate || fDate->Showing() || !fModel.HasSeries()) return;
    const double before = fModel.fView.start;
    fModel.TypedStart(ShownStart());
    ApplyView();
    // The model may change the typed start, so the edits are refreshed only when it did.
    if (before != fModel.fView.start) ShowStart(fModel.fView.start);
    LoadDbData();
}

void TTrendChart::LoadDbData() {
    // fbNoData blocks every fetch. The returned id replaces fWaiting, so answers to earlier
    // requests are dropped in ApplyFetch.
    if (fbNoData || !fModel.HasSeries()) return;
    const TTimeWindow w = fModel.BeginFetch();
    std::vector<std::string> tags;
    for (const TTrendItem& pen : fModel.Pens()) tags.push_back(pen.fTag);
    fWaiting = fFetcher->Request(tags, w);
}

void TTrendChart::ApplyFetch(const std::shared_ptr<TFetchJob>& job) {
    if (job->id != fWaiting) return;  // an older request, or pens rebuilt since
    fWaiting = 0;
    if (!job->answered) {
        // An empty chart would read as "no history": the series keep what they had.
        fNotice->setText(QStringLiteral("No reply from the server"));
        PlaceNotice();
        fNotice->show();
        fNotice->raise();
        emit fetchFailed();
        return;
    }
    fNotice->hide();
    std::vector<const THistList*> hist;
    for (const THistTag& t : job->tags) hist.push_back(t.hist.get());
    ShowHistory(hist);
    emit dataLoaded();
}

void TTrendChart::ShowHistory(const std::vector<const THistList*>& hist) {
    std::vector<const THistList*> perPen(hist);
    // Pads with nulls for pens without a tag entry, and also drops any entries beyond the pen
    // count.
    perPen.resize(fModel.Pens().size(), nullptr);
    BuildSeriesData(fModel.Pens(), perPen, fSeries);
    FillPlottables();
    ApplyView();
}

void TTrendChart::OnXRangeChanged() {
    if (fApplying || !fModel.HasSeries()) return;
    const QCPRange r = fPlot->xAxis->range();
    // Reached only from user dragging, because fApplying masks the code's own range changes. It
    // turns plot keys back into date-times.
    fModel.fView = TTimeWindow{KeyDateTime(r.lower), KeyDateTime(r.upper)};
    ViewMoved();
}

// Follows the view after the chart drew it moved: the edits show its start, and a view
// beyond the fetched data's reach fetches.
void TTrendChart::ViewMoved() {
    // A start of 0 means there is no window yet.
    if (!fModel.HasSeries() || fModel.fView.start == 0) return;
    if (fModel.fView.start != fModel.fFetched.start) ShowStart(fModel.fView.start);
    if (fModel.ViewChanged()) LoadDbData();
    emit viewMoved();
}

void TTrendChart::OnDoubleClick() {
    // fbDigital is set while the tables are open, and then blocks double-click, wheel and pinch
    // zoom.
    if (!fModel.HasSeries() || fbDigital) return;
    // Uses the point stored at mouse press, since this handler gets no event.
    const double c = KeyDateTime(fPlot->xAxis->pixelToCoord(fPoint.x()));
    const bool fetch = fModel.DoubleClick(c);
    ApplyView();
    if (fetch) LoadDbData();
    ShowStart(fModel.fView.start);
}

void TTrendChart::OnWheel(QWheelEvent* event) {
    // The Ctrl key is required; without it the wheel does nothing here.
    if (!(event->modifiers() & Qt::ControlModifier) || !fModel.HasSeries() || fbDigital) return;
    fModel.Wheel(event->angleDelta().y());
    ApplyView();
    ViewMoved();
}

void TTrendChart::PlaceNotice() {
    fNotice->adjustSize();
    fNotice->move((fPlot->width() - fNotice->width()) / 2,
                  (fPlot->height() - fNotice->height()) / 2);
}

bool TTrendChart::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fPlot && event->type() == QEvent::Resize) {
        PlaceNotice();
        // About one date label per 120 px, so that a narrow chart (the value table open)
        // does not print them over each other.
        fPlot->xAxis->ticker()->setTickCount(std::max(2, fPlot->width() / 120));
    }
    if (watched == fPlot && event->type() == QEvent::Gesture && fModel.HasSeries() && !fbDigital) {
        auto* ge = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(ge->gesture(Qt::PinchGesture))) {
            const double f = pinch->scaleFactor();
            if (f > 0 && std::isfinite(f)) {
                // Zooms about the window's centre: a view of 10..12 with f = 2 gives 10.5..11.5,
                // and f below 1 widens it.
                const double c = (fModel.fView.start + fModel.fView.end) / 2;
                const double h = (fModel.fView.end - fModel.fView.start) / 2 / f;
                fModel.fView = TTimeWindow{c - h, c + h};
                ApplyView();
                ViewMoved();
            }
            // The event is consumed whenever a pinch is present, even when its factor is rejected.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TTrendChart::CopyFrom(const TTrendChart& other, bool reset) {
    // The own window is kept only when reset is false and this chart already has series; otherwise
    // the copy takes the other chart's window.
    std::optional<TTimeWindow> keep;
    if (!reset && fModel.HasSeries()) keep = fModel.fView;
    if (!keep) reset = true;
    // The previous model is kept so that the non-reset path can restore its range, fetched window
    // and default.
    const TTrendChartModel saved = fModel;
    fModel = other.fModel;
    fEntire = other.fEntire;
    fSeries = other.fSeries;
    // Answers to this chart's earlier request no longer count.
    fWaiting = 0;
    MakePlottables();
    SelectPen(other.fSelected);
    ApplyEntire(fEntire);
    FillPlottables();
    if (reset) {
        fRangeBox->setCurrentIndex(fModel.fRange);
        ShowStart(other.ShownStart());
        ApplyView();
        // The main chart's answer is still on its way: this chart asks for the same window.
        if (other.Fetching()) LoadDbData();
        return;
    }
    // Its own range and window stay; the data is fetched for them.
    fModel.fRange = saved.fRange;
    fModel.fFetched = saved.fFetched;
    fModel.fDefault = saved.fDefault;
    fModel.fView = *keep;
    ApplyView();
    LoadDbData();
}

void TTrendChart::SetTablesOpen(bool open) {
    fbDigital = open;
    // With tables open, dragging is switched off as well.
    fPlot->setInteractions(open ? QCP::Interactions() : QCP::Interactions(QCP::iRangeDrag));
}

void TTrendChart::SetHeaderVisible(bool visible) {
    for (QWidget* w : fHeaderWidgets) w->setVisible(visible);
}

void TTrendChart::AddHeaderWidget(QWidget* w) {
    fHeader->addWidget(w);
    // Added header widgets are tracked so that SetHeaderVisible toggles them too; bottom widgets
    // are not tracked.
    fHeaderWidgets.push_back(w);
}

void TTrendChart::AddBottomWidget(QWidget* w) {
    fBottom->addWidget(w);
}

}  // namespace krv
