// Series building and replot of a trend chart against QCustomPlot's own setData and replot
// of the same points (Qt, offscreen).
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <QApplication>
#include <cmath>
#include <vector>

#include "QtBenchMain.h"
#include "TrendChart.h"
#include "TrendSeries.h"

namespace {

constexpr int kPens = 8;
constexpr int kPoints = 100000;
constexpr double kStart = 45366.0;  // 2024-03-15
// With this spacing, 100000 steps span about 1.157 units of fDt.
constexpr double kStep = 1.0 / 86400;

// One point a second for each pen, a different wave each.
std::vector<krv::THistList> Histories() {
    std::vector<krv::THistList> h(kPens);
    for (int p = 0; p < kPens; ++p) {
        h[p].reserve(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            krv::THistItem item;
            item.fDt = kStart + i * kStep;
            item.fiTy = 253;
            // Each pen's wave stays between 10 and 90, with a period of 2π(300 + 37p) points, so
            // no two pens match.
            item.fdbl = 50 + 40 * std::sin(i / (300.0 + 37 * p));
            h[p].push_back(item);
        }
    }
    return h;
}

std::vector<krv::TTrendItem> Pens() {
    std::vector<krv::TTrendItem> pens(kPens);
    for (int p = 0; p < kPens; ++p) {
        pens[p].fTag = "T" + std::to_string(p);
        pens[p].fColor = p;
        // Maximum 100, matching the 0..100 axes the plain plot sets up.
        pens[p].fMax = 100;
    }
    return pens;
}

// The trend chart: series built from the histories, then drawn.
void BM_TrendBuildAndReplot(benchmark::State& state) {
    const auto hist = Histories();
    // Pointers into hist, which stays alive for the whole benchmark.
    std::vector<const krv::THistList*> ptrs;
    for (const auto& h : hist) ptrs.push_back(&h);
    krv::TTrendChart chart(0);
    // Set before the series are built, so the replots below ask for no data fetch.
    chart.fbNoData = true;
    chart.resize(1200, 700);
    chart.show();
    chart.BuildSeries(Pens(), 0);
    chart.Model().SetRange(false, kStart);
    for (auto _ : state) {
        // Each iteration rebuilds all eight series from the histories and redraws at once: 800,000
        // points in all.
        chart.ShowHistory(ptrs);
        chart.Plot()->replot(QCustomPlot::rpImmediateRefresh);
    }
    state.SetItemsProcessed(state.iterations() * kPens * kPoints);
}

// QCustomPlot alone: the same points handed to eight graphs, then drawn.
void BM_PlotSetDataAndReplot(benchmark::State& state) {
    const auto hist = Histories();
    QCustomPlot plot;
    plot.resize(1200, 640);
    plot.show();
    std::vector<QCPGraph*> graphs;
    for (int p = 0; p < kPens; ++p) {
        QCPAxis* axis = plot.axisRect()->addAxis(QCPAxis::atLeft);
        axis->setRange(0, 100);
        graphs.push_back(plot.addGraph(plot.xAxis, axis));
        // One left axis per pen, each fixed to 0..100, so the eight graphs are scaled alike.
        graphs.back()->setPen(QPen(QColor::fromRgba(krv::PenColor(p))));
    }
    // An x window of 10/1440 key units from the start covers about 600 of the 100,000 points.
    plot.xAxis->setRange(krv::ChartKey(kStart), krv::ChartKey(kStart + 10.0 / 1440));
    for (auto _ : state) {
        for (int p = 0; p < kPens; ++p) {
            // Keys and values are rebuilt on every iteration, so the copy is timed just as the
            // chart's series building is.
            QVector<double> keys(kPoints), values(kPoints);
            for (int i = 0; i < kPoints; ++i) {
                keys[i] = krv::ChartKey(hist[p][i].fDt);
                values[i] = hist[p][i].fdbl;
            }
            // true tells QCustomPlot the keys are already sorted, so it skips sorting them.
            graphs[p]->setData(keys, values, true);
        }
        plot.replot(QCustomPlot::rpImmediateRefresh);
    }
    state.SetItemsProcessed(state.iterations() * kPens * kPoints);
}

// Panning by 0.9 of the window inside the fetched data: replots without a fetch.
void BM_TrendPanInsideFetched(benchmark::State& state) {
    const auto hist = Histories();
    std::vector<const krv::THistList*> ptrs;
    for (const auto& h : hist) ptrs.push_back(&h);
    krv::TTrendChart chart(0);
    chart.resize(1200, 700);
    chart.show();
    chart.fbNoData = true;
    chart.BuildSeries(Pens(), 0);
    chart.Model().SetRange(false, kStart + 0.5);
    // The fetch is begun before ShowHistory, so the shown histories are the data the pans move
    // within.
    chart.Model().BeginFetch();
    chart.ShowHistory(ptrs);
    chart.fbNoData = false;  // a fetch would now be asked for
    QCPAxis* x = chart.Plot()->xAxis;
    const double w = x->range().size();
    int64_t fetches = 0;
    int side = 1;
    for (auto _ : state) {
        // Alternating +0.9w and -0.9w returns the window to its start every second iteration.
        x->moveRange(side * 0.9 * w);  // as a drag moves it
        side = -side;
        chart.Plot()->replot(QCustomPlot::rpImmediateRefresh);
        // Counts the iterations on which the chart reports a fetch in progress after the pan.
        fetches += chart.Fetching() ? 1 : 0;
    }
    state.counters["fetches"] = static_cast<double>(fetches);
}

void BM_BuildOnly(benchmark::State& state) {
    const auto hist = Histories();
    std::vector<const krv::THistList*> ptrs;
    for (const auto& h : hist) ptrs.push_back(&h);
    const auto pens = Pens();
    // Series building alone, with no widget and no drawing.
    for (auto _ : state) benchmark::DoNotOptimize(krv::BuildSeriesData(pens, ptrs));
}
BENCHMARK(BM_BuildOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrendBuildAndReplot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotSetDataAndReplot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrendPanInsideFetched)->Unit(benchmark::kMillisecond);

}  // namespace

// QApplication is needed because the chart and plot are shown widgets.
KRV_BENCH_QT_MAIN(QApplication)
