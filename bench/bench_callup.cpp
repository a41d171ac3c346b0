// Calling up the live screen of 2,000 objects: from the load to the control painted with
// the values of its first frame from the test server, against the bare work of the same
// size: the client's chunks compiled in a fresh Lua state, a subscription of the same tags
// until its first frame is in, and plain QPainter drawing of as many boxes and value texts.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <chrono>
#include <lua.hpp>
#include <string>
#include <thread>
#include <vector>

#include "Globals.h"
#include "KRVChart.h"
#include "LiveScreen.h"
#include "MyLua.h"
#include "PaintCache.h"
#include "QtBenchMain.h"
#include "ScreenPainter.h"
#include "TestServer.h"

namespace {

using krv::bench::kObjects;
using krv::bench::kTags;
using krv::bench::Tag;

constexpr int kWidth = 800;
constexpr int kHeight = 1000;

void StartServer(krv::test::TTestServer& server) {
    for (int k = 0; k < kTags; ++k) server.Data().live[Tag(k)] = k % 100 + 0.25;
    server.Start(0);
    krv::SetServerPort(server.Port());
    krv::gServer.Set("127.0.0.1");
    krv::gCustomer.Set("C1");
    krv::gProject.Set("PRJ");
    krv::gUser.Set("operator");
    krv::gPassword.Set("pass");
}

// Notes when the control is painted with values: the first object's live text then holds
// its number, not the message of a missing value.
class TPaintWatch : public QObject {
public:
    explicit TPaintWatch(krv::TKRVChart& chart) : fChart(chart) { chart.installEventFilter(this); }
    bool fPaintedWithValues = false;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !fChart.Page().fItems.empty()) {
            const std::string& t = fChart.Page().fItems[0]->fTextAttrb[0].fTextR;
            fPaintedWithValues = !t.empty() && t[0] >= '0' && t[0] <= '9';
        }
        return false;
    }

private:
    krv::TKRVChart& fChart;
};

// The control as a viewer window shows it, one call-up after another (each replacing the
// screen before, as a jump does): load, first frame, refresh, first paint with values.
void BM_CallUp(benchmark::State& state) {
    krv::test::TTestServer server;
    StartServer(server);
    const std::vector<uint8_t> bytes = krv::bench::ScreenBytes();
    krv::TKRVChart chart;
    chart.resize(kWidth, kHeight);
    chart.show();
    QApplication::processEvents();
    TPaintWatch watch(chart);
    long late = 0;
    for (auto _ : state) {
        watch.fPaintedWithValues = false;
        krv::TMemStream sr(bytes);
        chart.LoadFromStream(sr, {});
        const auto start = std::chrono::steady_clock::now();
        while (!watch.fPaintedWithValues) {
            QApplication::processEvents(QEventLoop::AllEvents);
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) {
                ++late;
                break;
            }
            if (!watch.fPaintedWithValues) QThread::usleep(100);
        }
        // What the event loop does right after the paint (closing the screen before).
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    if (late > 0) state.SkipWithError("a call-up was never painted with values");
}
BENCHMARK(BM_CallUp)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: the same work bare. The chunks the client compiles, in a fresh state (the
// state before closed untimed); the 500 tags subscribed by a client of their own until the
// first frame is in (the thread stopped untimed); the boxes and the texts of their values
// drawn with QPainter into an image of the control's size.
void BM_CallUpBaseline(benchmark::State& state) {
    krv::test::TTestServer server;
    StartServer(server);
    // The client's chunks, from a client that registered the screen.
    std::vector<krv::TMyLua::TExpChunk> chunks;
    {
        krv::TKRVChart probe;
        krv::TMemStream sr(krv::bench::ScreenBytes());
        probe.LoadFromStream(sr, {});
        const std::vector<std::string> texts = krv::bench::ExpressionTexts();
        char name[32];
        for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
            // Distinct texts only; tag numbers as the client gives them (first use).
            if (i >= kObjects + kTags) break;
            std::string body = texts[static_cast<size_t>(i)];
            const size_t close = body.find(']');
            const int tag = (i < kObjects ? i : i - kObjects) % kTags;
            body.replace(0, close + 1, "KRV_READ_TAG(" + std::to_string(tag) + ")");
            std::snprintf(name, sizeof name, "exp_%.05d", i);
            chunks.push_back(krv::TMyLua::ExpChunk(body, name));
        }
    }
    QImage img(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    QFont font;
    font.setPixelSize(12);
    lua_State* L = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        if (L) lua_close(L);
        auto comm = std::make_unique<krv::TKRVComm>();
        state.ResumeTiming();
        L = luaL_newstate();
        luaL_openlibs(L);
        for (const krv::TMyLua::TExpChunk& c : chunks) {
            if (luaL_loadbuffer(L, c.text.data(), c.text.size(), c.chunkName.c_str()) == LUA_OK &&
                lua_pcall(L, krv::TMyLua::PushHostFunctions(L, c.hostMask), 1, 0) == LUA_OK)
                luaL_ref(L, LUA_REGISTRYINDEX);
            else
                lua_pop(L, 1);
        }
        for (int k = 0; k < kTags; ++k) comm->DoRegTag(Tag(k));
        comm->SetConnected(true);
        while (!comm->Linked()) std::this_thread::sleep_for(std::chrono::microseconds(100));
        comm->DoScan();
        QPainter painter(&img);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.fillRect(img.rect(), Qt::white);
        painter.setFont(font);
        for (int i = 0; i < kObjects; ++i) {
            const QRectF box((i % 40) * 20, (i / 40) * 20, 18, 18);
            painter.setPen(Qt::black);
            painter.setBrush(i < 1000 ? Qt::red : Qt::white);
            painter.drawRect(box);
            painter.drawText(box, Qt::AlignCenter,
                             QString::number(comm->TagCell(i % kTags)->fdbl + i));
        }
        painter.end();
        state.PauseTiming();
        comm.reset();
        state.ResumeTiming();
    }
    if (L) lua_close(L);
}
BENCHMARK(BM_CallUpBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

// The screen loaded into chart, linked to the server and refreshed with its values.
void LoadLinked(krv::TKRVChart& chart) {
    krv::TMemStream sr(krv::bench::ScreenBytes());
    chart.LoadFromStream(sr, {});
    while (!chart.Comm().Linked()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    chart.DoRefresh();
}

// The first paint of the live screen with its values, every cache empty, against plain
// QPainter drawing of the same boxes and texts.
void BM_FirstPaintCold(benchmark::State& state) {
    krv::test::TTestServer server;
    StartServer(server);
    krv::TKRVChart chart;
    LoadLinked(chart);
    QImage img(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        krv::TPaintCache cache;
        QPainter painter(&img);
        krv::TScreenPainter(cache).Paint(painter, chart.Page(), QSizeF(kWidth, kHeight),
                                         img.rect());
    }
    chart.Comm().SetConnected(false);
}
BENCHMARK(BM_FirstPaintCold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstPaintPlain(benchmark::State& state) {
    krv::test::TTestServer server;
    StartServer(server);
    krv::TKRVChart chart;
    LoadLinked(chart);
    QImage img(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    QFont font;
    font.setPixelSize(12);
    for (auto _ : state) {
        QPainter painter(&img);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.fillRect(img.rect(), Qt::white);
        painter.setFont(font);
        for (const auto& o : chart.Page().fItems) {
            const QRectF box(o->fLeft, o->fTop, o->fWidth, o->fHeight);
            painter.setPen(Qt::black);
            painter.setBrush(QColor::fromRgba(o->fBrushAttrb[o->fBrushActive].fBkColor));
            painter.drawRect(box);
            painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap,
                             QString::fromStdString(o->fTextAttrb[0].fTextR));
        }
    }
    chart.Comm().SetConnected(false);
}
BENCHMARK(BM_FirstPaintPlain)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

KRV_BENCH_QT_MAIN(QApplication)
