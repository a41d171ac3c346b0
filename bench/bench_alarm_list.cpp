// Showing a list of 20,000 alarms (Qt, offscreen): the alarm list's model and painting
// delegate against a plain QListView over a trivial model of as many rows of the same
// height, each reset, laid out and painted as the window shows it after a reply.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QAbstractListModel>
#include <QApplication>
#include <QListView>
#include <QPixmap>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "AlarmDB.h"
#include "AlarmDelegate.h"
#include "AlarmListModel.h"
#include "Globals.h"
#include "QtBenchMain.h"

namespace {

constexpr int kAlarms = 20000;

// Alarms as a plant's history holds them: a third recovered, every fifth read.
std::unique_ptr<krv::TAlarmDB> Store() {
    auto db = std::make_unique<krv::TAlarmDB>();
    for (int i = 0; i < kAlarms; ++i) {
        auto r = std::make_unique<krv::TAlarmRec1>();
        r->fID = i + 1;
        r->fDt1 = 1709618828u + static_cast<uint32_t>(i) * 37u;
        r->fDt2 = i % 3 == 0 ? r->fDt1 + 600 : 0;
        r->fLevel = i % 5;
        r->fStatusText = i % 2 ? "HIGH" : "LOW";
        r->fCap = {"Tank " + std::to_string(i % 400) + " level", "Area " + std::to_string(i % 17),
                   "Line " + std::to_string(i % 9)};
        r->fInfo = {"Sensor LT-" + std::to_string(i), "", "", "", ""};
        r->fiReaded = i % 5 == 0 ? 1 : 0;
        r->fiComment = i % 11 == 0 ? 2 : 0;
        db->fList.push_back(std::move(r));
    }
    db->fbValid = true;
    return db;
}

// The view as the alarm page holds it.
struct TAlarmView {
    krv::TAlarmListModel model;
    krv::TAlarmDelegate delegate{model};
    QListView view;
    TAlarmView() {
        view.setUniformItemSizes(true);
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.resize(800, 600);
        view.show();
    }
    // What the event loop does after a reset: the layout, then the paint of what shows.
    void Paint() {
        view.doItemsLayout();
        benchmark::DoNotOptimize(view.viewport()->grab());
    }
};

// The baseline: a model that only counts its rows, every row 60 high, the stock delegate.
class TTrivialModel : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : fRows;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole) return QStringLiteral("Alarm %1").arg(index.row());
        if (role == Qt::SizeHintRole) return QSize(0, 60);
        return {};
    }
    void Reset(int rows) {
        beginResetModel();
        fRows = rows;
        endResetModel();
    }

private:
    int fRows = 0;
};

// The list shown from a decoded store: filters applied, every record's row written.
void BM_AlarmListShow(benchmark::State& state) {
    const auto db = Store();
    TAlarmView v;
    for (auto _ : state) {
        v.model.Show(db.get(), false, false, "");
        v.Paint();
    }
    state.SetItemsProcessed(state.iterations() * kAlarms);
}

void BM_PlainListShow(benchmark::State& state) {
    TTrivialModel model;
    QListView view;
    view.setUniformItemSizes(true);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setModel(&model);
    view.resize(800, 600);
    view.show();
    for (auto _ : state) {
        model.Reset(kAlarms);
        view.doItemsLayout();
        benchmark::DoNotOptimize(view.viewport()->grab());
    }
    state.SetItemsProcessed(state.iterations() * kAlarms);
}

// A filter text typed: every record's six list texts searched.
void BM_AlarmListFilter(benchmark::State& state) {
    const auto db = Store();
    TAlarmView v;
    for (auto _ : state) {
        v.model.Show(db.get(), false, false, "LEVEL 3");
        v.Paint();
    }
    state.SetItemsProcessed(state.iterations() * kAlarms);
}

// "全て既読に": every record read, the list shown again, the read marks written.
void BM_AlarmListMarkAllRead(benchmark::State& state) {
    const auto db = Store();
    TAlarmView v;
    char tmpl[] = "/tmp/krv-bench-alarm-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    krv::gServer.Set("bench");
    krv::gProject.Set("PRJ");
    for (auto _ : state) {
        for (auto& r : db->fList) r->fiReaded = 1;
        v.model.Show(db.get(), false, false, "");
        if (!db->SaveMR(dir)) state.SkipWithError("the read marks were not written");
        v.Paint();
    }
    std::filesystem::remove_all(dir);
    state.SetItemsProcessed(state.iterations() * kAlarms);
}

BENCHMARK(BM_AlarmListShow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainListShow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlarmListFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlarmListMarkAllRead)->Unit(benchmark::kMillisecond);

}  // namespace

KRV_BENCH_QT_MAIN(QApplication)
