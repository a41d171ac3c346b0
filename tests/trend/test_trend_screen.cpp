// The trend screen against the test server: loading shows the pens as series over the
// current window with their history, the comparison chart copies the main one, the range
// box writes a user's file back, and the back step goes through the editors first.
#include <qcustomplot.h>

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstring>

#include "../screen/QtTestMain.h"
#include "DateTime.h"
#include "FrameFMXTrend.h"
#include "TestLogin.h"
#include "TestServer.h"
#include "TrendChart.h"
#include "TrendFile.h"
#include "TrendTime.h"

using namespace krv;

namespace {

const char* kTrend = R"(<?xml version="1.0"?>
<KorvaneTrend>
  <Entire Title="Plant" TitleFontSize="14" LineWeight="2" UnitFontSize="10"/>
  <Items>
    <Item Caption="Flow;1" Tag="FLOW" ChartType="0" Color="5" Unit="m3/h" Max="100" Min="0"/>
    <Item Caption="A" Tag="A" ChartType="5" Max="50" Min="0"/>
    <Item Caption="B" Tag="B" ChartType="5" ChartMarker="2" Max="50" Min="0"/>
    <Item Caption="Auto" Tag="FLOW" ChartType="2" Max="0" Min="0"/>
  </Items>
  <Range>5</Range>
</KorvaneTrend>
)";

int64_t I64At(const std::vector<uint8_t>& b, size_t at) {
    int64_t v = 0;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

}  // namespace

// Each slot builds its own screen against the one server that initTestCase starts. The server
// keeps the histories for every slot, and it records requests until ClearRecords, so slots that
// inspect requests clear them first.
class TrendScreenTest : public QObject {
    Q_OBJECT
private:
    // Shared by all slots: it holds the histories, records the requests and takes injected faults
    // through SetFaults.
    test::TTestServer server;
    // Holds the definition files that the slots write, so that a screen can write a user file back
    // and the test can read it again.
    QTemporaryDir dir;
    // Taken once in initTestCase, so the histories and the expected midnight come from the same
    // instant.
    int64_t now = 0;

    // Writes the bytes under the temporary directory and returns the full path, in the form that
    // Load and the read-back checks take.
    std::string WriteFile(const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path.toStdString();
    }

    // The screen shown with kTrend loaded and the answer to its first fetch applied.
    static bool ShowLoaded(TFrameFMXTrend& screen) {
        // The spy is connected before Load, so a dataLoaded sent while Load runs is still counted.
        // The empty path gives Load no file behind the definition.
        screen.resize(900, 600);
        screen.show();
        QSignalSpy loaded(screen.MainChart(), &TTrendChart::dataLoaded);
        screen.Load(kTrend, std::string());
        return loaded.wait(60000);
    }

private slots:
    void initTestCase() {
        // Local wall-clock seconds, the same scale as the chart keys, so the midnight derived from
        // it matches the axis.
        now = LocalNowSeconds();
        // Within the current day, around now.
        server.Data().history["FLOW"] = {{now - 120, 10.0}, {now - 60, 30.0}};
        server.Data().history["A"] = {{now - 120, 1.0}, {now - 60, 2.0}};
        // B ends at now and starts at now - 60, and A covers now - 120 and now - 60. Their union
        // is therefore three times, and each pen gets a filler at the time it lacks.
        server.Data().history["B"] = {{now - 60, 5.0}, {now, 6.0}};
        // SetTestLogin points the screen's connection at the port the server reports.
        QVERIFY(server.Start(0));
        SetTestLogin(server.Port());
    }

    void loadShowsTheHistoryOfTheCurrentWindow() {
        // Drops requests from earlier slots, so reqs.back() below is this screen's fetch.
        server.ClearRecords();
        TFrameFMXTrend screen;
        TTrendChart* chart = screen.MainChart();
        QSignalSpy loaded(chart, &TTrendChart::dataLoaded);
        QSignalSpy compLoaded(screen.CompChart(), &TTrendChart::dataLoaded);
        // With a readable definition Load returns true, and the path is kept for writing back.
        QVERIFY(screen.Load(kTrend, WriteFile("TREND01.KRVT", kTrend)));
        QVERIFY(loaded.wait(60000));
        // The comparison chart may answer before the main chart does, so its spy is checked before
        // waiting on it.
        QVERIFY(compLoaded.count() > 0 || compLoaded.wait(60000));

        // Range 5 ("1日"): today from midnight, fetched one day beyond each end.
        const int64_t midnight = now - ((now % 86400) + 86400) % 86400;
        // Example: now = 90000 gives (90000 % 86400 + 86400) % 86400 = 3600, so midnight is 86400.
        // The added 86400 keeps the remainder non-negative when now is negative.
        QCOMPARE(chart->RangeIndex(), 5);
        QCOMPARE(chart->Plot()->xAxis->range().lower, double(midnight));
        QCOMPARE(chart->Plot()->xAxis->range().upper, double(midnight + 86400));
        auto reqs = server.Requests();
        QVERIFY(!reqs.empty());
        // The last request is the history fetch. Its body starts with two 64-bit times, read in
        // host byte order.
        QCOMPARE(reqs.back().command, 0x8000u);
        // The start is one day before midnight, and the end at offset 8 is one day past the
        // window's end: midnight + 86400 + 86400.
        QCOMPARE(I64At(reqs.back().body, 0), midnight - 86400);
        QCOMPARE(I64At(reqs.back().body, 8), midnight + 2 * 86400);

        // There are four pens. The list shows "Flow" for the caption "Flow;1", so only the part
        // before ';' is displayed.
        QCOMPARE(screen.PenList()->count(), 4);
        QCOMPARE(screen.PenList()->item(0)->text(), QStringLiteral("Flow"));
        // Plottable(i) follows the order of the Items, so index 0 is Flow, 1 is A, 2 is B and 3 is
        // Auto.
        auto* flow = qobject_cast<QCPGraph*>(chart->Plottable(0));
        QVERIFY(flow);
        QCOMPARE(flow->data()->size(), 2);
        QCOMPARE(flow->data()->at(1)->value, 30.0);
        // The width of 2 comes from LineWeight="2" in Entire.
        QCOMPARE(flow->pen().widthF(), 2.0);
        // Stacked areas over the union of their times; B drawn on top of A.
        auto* b = qobject_cast<QCPGraph*>(chart->Plottable(2));
        QVERIFY(b);
        QCOMPARE(b->data()->size(), 3);
        QCOMPARE(b->data()->at(0)->value, 1.0);  // filler 0 over A's 1
        QCOMPARE(b->data()->at(1)->value, 7.0);
        QCOMPARE(b->channelFillGraph(), qobject_cast<QCPGraph*>(chart->Plottable(1)));
        // B's filler point has a grey marker of B's shape; A, without markers, grey dots.
        QVERIFY(chart->FillerMarks(1));
        QCOMPARE(chart->FillerMarks(1)->data()->size(), 1);
        QCOMPARE(chart->FillerMarks(1)->scatterStyle().shape(), QCPScatterStyle::ssDisc);
        // B lacks only now - 120, so its one filler mark shares B's first key. The mark takes the
        // shape set by ChartMarker, checked as a square, in grey.
        QCPGraph* fillers = chart->FillerMarks(2);
        QVERIFY(fillers);
        QCOMPARE(fillers->data()->size(), 1);
        QCOMPARE(fillers->data()->at(0)->key, b->data()->at(0)->key);
        QCOMPARE(fillers->scatterStyle().pen().color(), QColor(0x80, 0x80, 0x80));
        QCOMPARE(fillers->scatterStyle().shape(), QCPScatterStyle::ssSquare);
        // Only the selected pen shows its value axis.
        QVERIFY(chart->ValueAxis(0)->visible());
        QVERIFY(!chart->ValueAxis(1)->visible());
        QCOMPARE(chart->ValueAxis(0)->label(), QStringLiteral("m3/h"));
        screen.PenList()->setCurrentRow(1);
        QVERIFY(chart->ValueAxis(1)->visible());
        QVERIFY(!chart->ValueAxis(0)->visible());
        // Equal ends: the range follows the data from zero with a 5 % margin.
        QCOMPARE(chart->ValueAxis(3)->range().lower, 0.0);
        QCOMPARE(chart->ValueAxis(3)->range().upper, 31.5);

        // The comparison chart is a copy.
        TTrendChart* comp = screen.CompChart();
        QCOMPARE(comp->RangeIndex(), 5);
        auto* compFlow = qobject_cast<QCPGraph*>(comp->Plottable(0));
        QVERIFY(compFlow);
        QCOMPARE(compFlow->data()->size(), 2);
        QCOMPARE(comp->Plot()->xAxis->range().lower, double(midnight));
    }

    void shiftAndYResetMoveTheMainChart() {
        TFrameFMXTrend screen;
        TTrendChart* chart = screen.MainChart();
        QSignalSpy loaded(chart, &TTrendChart::dataLoaded);
        screen.Load(kTrend, std::string());
        QVERIFY(loaded.wait(60000));
        const double start = chart->Plot()->xAxis->range().lower;
        // btnShift1 moves the one-day window back by its own length and starts a fetch.
        chart->findChild<QToolButton*>(QStringLiteral("btnShift1"))->click();
        QCOMPARE(chart->Plot()->xAxis->range().lower, start - 86400);
        QVERIFY(chart->Fetching());
        // Ctrl+wheel widens by an eighth a side; beyond the fetched reach it fetches.
        QVERIFY(!chart->Fetching() || loaded.wait(60000));
        const double width = chart->Plot()->xAxis->range().size();
        // The -120 wheel step with Ctrl widens the window by an eighth on each side: 86400 × 1.25
        // = 108000. If the reach is one day past each end, as in the first fetch, the fifth step
        // is the first to pass it: 1.25^5 ≈ 3.05 days, which is about 1.03 days past each end.
        QWheelEvent away(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::ControlModifier, Qt::NoScrollPhase, false);
        emit chart->Plot()->mouseWheel(&away);
        QCOMPARE(chart->Plot()->xAxis->range().size(), width * 1.25);
        QVERIFY(!chart->Fetching());
        for (int i = 0; i < 4; ++i) emit chart->Plot()->mouseWheel(&away);
        QVERIFY(chart->Fetching());
        // The same step without Ctrl leaves the width unchanged.
        QWheelEvent plain(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        const double wide = chart->Plot()->xAxis->range().size();
        emit chart->Plot()->mouseWheel(&plain);
        QCOMPARE(chart->Plot()->xAxis->range().size(), wide);
        // The axis and the model's fY entry are set together. YReset then returns Flow's axis to
        // its pen Max of 100.
        chart->ValueAxis(0)->setRange(40, 60);
        chart->Model().fY[0] = TValueRange{40, 60};
        chart->YReset();
        QCOMPARE(chart->ValueAxis(0)->range().upper, 100.0);
    }

    void timeLabelsKeepApartOnANarrowChart() {
        // With the value table open the chart is a third as wide: its date labels must not
        // run into each other.
        TFrameFMXTrend screen;
        QVERIFY(ShowLoaded(screen));
        QCustomPlot* plot = screen.MainChart()->Plot();
        // The width of "00/00/00" in the tick font stands in for one date label. Every pair of
        // neighbouring ticks must be farther apart than that, at each of the three plot widths.
        const int label = QFontMetrics(plot->xAxis->tickLabelFont())
                              .horizontalAdvance(QStringLiteral("00/00/00"));
        for (const int width : {900, 420, 250}) {
            plot->resize(width, 300);
            plot->replot();
            const QVector<double> ticks = plot->xAxis->tickVector();
            QVERIFY2(ticks.size() >= 2, qPrintable(QString::number(width)));
            for (qsizetype i = 1; i < ticks.size(); ++i) {
                const double gap =
                    plot->xAxis->coordToPixel(ticks[i]) - plot->xAxis->coordToPixel(ticks[i - 1]);
                QVERIFY2(gap > label,
                         qPrintable(QStringLiteral("%1 px wide: %2 px apart").arg(width).arg(gap)));
            }
        }
    }

    void doubleClickZoomsAroundThePointerAndBack() {
        TFrameFMXTrend screen;
        QVERIFY(ShowLoaded(screen));
        TTrendChart* chart = screen.MainChart();
        QCPAxis* x = chart->Plot()->xAxis;
        const QCPRange day = x->range();
        // The pointer sits a quarter of the way into the day. A press comes before the
        // double-click, as it would from a real mouse.
        const QPointF at(x->coordToPixel(day.lower + day.size() / 4), 50);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        emit chart->Plot()->mousePress(&press);
        emit chart->Plot()->mouseDoubleClick(&press);
        // The zoom halves the window around the pointer: c ± day/4. With a day of 86400 that is
        // [lower, lower + 43200], so the lower end stays where it was.
        const double c = day.lower + day.size() / 4;
        QVERIFY(std::abs(x->range().lower - (c - day.size() / 4)) < 1);
        QVERIFY(std::abs(x->range().upper - (c + day.size() / 4)) < 1);
        chart->ValueAxis(0)->setRange(20, 30);
        // A second double-click restores the whole day, and it also resets the value axis that was
        // narrowed just before, back to 100.
        emit chart->Plot()->mouseDoubleClick(&press);
        QCOMPARE(x->range().lower, day.lower);
        QCOMPARE(x->range().upper, day.upper);
        QCOMPARE(chart->ValueAxis(0)->range().upper, 100.0);
        QVERIFY(!chart->Fetching());  // same length as fetched

        // After a drag by any amount the window still has the default length: it zooms.
        for (const double by : {3600.0, 1234.567, -0.001}) {
            x->setRange(x->range().lower + by, x->range().upper + by);
            emit chart->Plot()->mouseDoubleClick(&press);
            QVERIFY(std::abs(x->range().size() - day.size() / 2) < 1e-3);
            emit chart->Plot()->mouseDoubleClick(&press);
            QCOMPARE(x->range().lower, day.lower);
        }
    }

    void datePickerMovesTheWindowOnceItCloses() {
        TFrameFMXTrend screen;
        QVERIFY(ShowLoaded(screen));  // range 5: today from midnight
        TTrendChart* chart = screen.MainChart();
        QSignalSpy loaded(chart, &TTrendChart::dataLoaded);
        QCPAxis* x = chart->Plot()->xAxis;
        const double start = x->range().lower;
        auto* date = chart->findChild<QDateEdit*>(QStringLiteral("deStart"));
        QVERIFY(date);
        QCalendarWidget* calendar = date->calendarWidget();
        QVERIFY(calendar);
        const QDate today = date->date();

        // The picker opens from the edit's arrow. Walking through it moves nothing while it
        // is open; when it closes the window starts at the date it left in the edit.
        const QPoint arrow(date->width() - 5, date->height() / 2);
        QTest::mouseClick(date, Qt::LeftButton, Qt::NoModifier, arrow);
        QTRY_VERIFY_WITH_TIMEOUT(calendar->window()->isVisible(), 60000);
        // Selecting a date while the calendar is open neither moves the window nor fetches.
        calendar->setSelectedDate(today.addDays(-1));
        QCOMPARE(x->range().lower, start);
        QVERIFY(!chart->Fetching());
        // Hiding the calendar applies the date left in the edit: the day before, so the window
        // starts 86400 earlier and a fetch begins.
        calendar->window()->hide();
        QTRY_COMPARE_WITH_TIMEOUT(x->range().lower, start - 86400, 60000);
        QVERIFY(chart->Fetching());
        QVERIFY(loaded.wait(60000));

        // A picked date places the window from it, unaligned, once the picker has closed.
        QTest::mouseClick(date, Qt::LeftButton, Qt::NoModifier, arrow);
        QTRY_VERIFY_WITH_TIMEOUT(calendar->window()->isVisible(), 60000);
        // A clicked date three days back gives the window [start - 3 days, start - 2 days]. The
        // calendar closes by itself, and the edit shows the date.
        emit calendar->clicked(today.addDays(-3));
        QTRY_COMPARE_WITH_TIMEOUT(x->range().lower, start - 3 * 86400, 60000);
        QCOMPARE(x->range().upper, start - 2 * 86400);
        QVERIFY(!calendar->window()->isVisible());
        QCOMPARE(date->date(), today.addDays(-3));

        // Without series the edits do nothing.
        screen.Load(QByteArray("<KorvaneTrend/>"), std::string());
        const QCPRange empty = x->range();
        date->setDate(today.addDays(-10));
        QCOMPARE(x->range(), empty);
    }

    void rangeBoxWritesAUserFileBack() {
        // Both files hold the same bytes. They differ only in name, and only the one named
        // TREND.USER1.KRVT is expected to change.
        const std::string user = WriteFile("TREND.USER1.KRVT", kTrend);
        const std::string plain = WriteFile("TREND02.KRVT", kTrend);
        for (const std::string& path : {user, plain}) {
            TFrameFMXTrend screen;
            screen.Load(kTrend, path);
            QComboBox* box = screen.MainChart()->findChild<QComboBox*>(QStringLiteral("cbRange"));
            QVERIFY(box);
            // setCurrentIndex alone does not emit activated, so the signal is sent by hand as a
            // user's choice would send it. Each screen is destroyed before the files are read.
            box->setCurrentIndex(2);
            emit box->activated(2);
        }
        QFile u(QString::fromStdString(user));
        QVERIFY(u.open(QIODevice::ReadOnly));
        TTrendDefinition def;
        QVERIFY(ReadTrendFile(u.readAll(), def));
        // The user file now reads back with range 2. The plain file is still byte for byte kTrend.
        QCOMPARE(def.fRange, 2);
        QFile p(QString::fromStdString(plain));
        QVERIFY(p.open(QIODevice::ReadOnly));
        QCOMPARE(p.readAll(), QByteArray(kTrend));
    }

    void aFailedLoadShowsWhatWasRead() {
        QByteArray bad(kTrend);
        // An element where the Range number belongs makes the read fail partway.
        bad.replace("<Range>5</Range>", "<Range><x/></Range>");
        const std::string user = WriteFile("TREND.USER2.KRVT", bad);
        {
            TFrameFMXTrend screen;
            // Load reports the failure but still shows what it read: four pens, and a plottable
            // for the last one.
            QVERIFY(!screen.Load(bad, user));
            QCOMPARE(screen.PenList()->count(), 4);
            QVERIFY(screen.MainChart()->Plottable(3));
            // The screen says that the file did not load whole, naming it.
            QLabel* why = screen.LoadErrorLabel();
            QVERIFY(why->isVisibleTo(&screen));
            // The label starts with the file's name followed by ": ".
            QVERIFY2(why->text().startsWith(QStringLiteral("TREND.USER2.KRVT: ")),
                     qPrintable(why->text()));
            // A successful load hides the label again.
            QVERIFY(screen.Load(kTrend, std::string()));
            QVERIFY(!why->isVisibleTo(&screen));
            // After another failed load, a choice in the range box leaves the file as it was: it
            // still holds the bad bytes.
            QVERIFY(!screen.Load(bad, user));
            emit screen.MainChart()->findChild<QComboBox*>(QStringLiteral("cbRange"))->activated(1);
        }
        QFile f(QString::fromStdString(user));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bad);
    }

    void fillerPointsAreGreyOnScreenWithoutMarkers() {
        // Two stacked pens of each kind without markers; what is drawn is checked.
        for (const TChartType type : {ctStackedArea, ctStackedBar}) {
            std::vector<TTrendItem> pens(2);
            for (size_t i = 0; i < pens.size(); ++i) {
                pens[i].fCaption1 = i ? "Q" : "P";
                pens[i].fChartType = type;
                pens[i].fMarkerType = cmNone;
                pens[i].fColor = i ? 7 : 5;  // blue and green
                pens[i].fMin = 0;
                pens[i].fMax = 4;
            }
            TTrendChart chart(0);
            // The flag is set before anything is built, and the histories come only from
            // ShowHistory below.
            chart.fbNoData = true;
            chart.resize(800, 500);
            chart.show();
            chart.BuildSeries(pens, 0);
            // DT counts in days, so seconds are added as seconds / 86400.
            const double t0 = DT(2024, 3, 15, 10);
            chart.SetRangeIndex(0);  // ten minutes
            chart.SetRange(true, t0);
            auto at = [&](int seconds, double v) {
                THistItem h;
                h.fDt = t0 + seconds / 86400.0;
                h.fdbl = v;
                return h;
            };
            // The union of the times is 130, 230 and 370 s. Q gets fillers at 130 and 370 s, and P
            // gets one at 230 s.
            const THistList p = {at(130, 1), at(370, 2)};
            const THistList q = {at(230, 1)};
            chart.ShowHistory({&p, &q});
            QCustomPlot* plot = chart.Plot();
            plot->replot();
            const QImage img = plot->toPixmap().toImage();
            // The lambda reads the pixel at the point's key and at the drawn value on pen i's
            // axis, shifted by dy rows.
            auto pixel = [&](int seconds, double drawn, int i, int dy) {
                const double x = plot->xAxis->coordToPixel(ChartKey(t0 + seconds / 86400.0));
                const double y = chart.ValueAxis(i)->coordToPixel(drawn);
                return img.pixelColor(qRound(x), qRound(y) + dy);
            };
            const QColor grey(0x80, 0x80, 0x80);
            // Q's fillers stand on P's tops (1 at 130 s, 2 at 370 s); P's filler at 230 s on
            // the ground (looked at just above the axis, between its ticks).
            QCOMPARE(pixel(130, 1, 1, 0), grey);
            QCOMPARE(pixel(370, 2, 1, 0), grey);
            // P's filler sits at 0, on the axis line, so the pixel 2 rows above is read instead.
            QCOMPARE(pixel(230, 0, 0, -2), grey);
            // A point of its own is not grey.
            QVERIFY(pixel(230, 1, 1, 0) != grey);
        }
    }

    void aFetchWithoutReplySaysSoAndKeepsTheSeries() {
        TFrameFMXTrend screen;
        QVERIFY(ShowLoaded(screen));
        TTrendChart* chart = screen.MainChart();
        QLabel* notice = chart->Notice();
        QVERIFY(notice);
        QVERIFY(!notice->isVisible());
        auto* flow = qobject_cast<QCPGraph*>(chart->Plottable(0));
        QVERIFY(flow);
        QCOMPARE(flow->data()->size(), 2);

        // A server that is down, and one that drops the request: "Now" and a range step.
        struct Case {
            const char* what;
            bool down;
            const char* button;
        };
        // Two cases use SetTestLogin(1), where nothing listens. The other has the server close the
        // connection without answering. Each case presses a different button.
        for (const Case& c : {Case{"server down, Now", true, "btnNow"},
                              Case{"closed without reply, step back", false, "btnShift2"},
                              Case{"server down, step forward", true, "btnShift4"}}) {
            if (c.down) {
                SetTestLogin(1);  // nothing listens there
            } else {
                test::TFaults drop;
                drop.closeWithoutReply = true;
                server.SetFaults(drop);
            }
            QSignalSpy failed(chart, &TTrendChart::fetchFailed);
            QSignalSpy loaded(chart, &TTrendChart::dataLoaded);
            chart->findChild<QToolButton*>(QLatin1String(c.button))->click();
            // fetchFailed comes with no dataLoaded. The notice shows the fixed text, and Flow
            // keeps its two points.
            QVERIFY2(failed.wait(60000), c.what);
            QCOMPARE(loaded.count(), 0);
            QVERIFY2(notice->isVisible(), c.what);
            QCOMPARE(notice->text(), QStringLiteral("No reply from the server"));
            // The series keep what they had.
            QCOMPARE(flow->data()->size(), 2);
            QCOMPARE(flow->data()->at(1)->value, 30.0);
            // The login and the faults are restored after every case, so the next case and the
            // final fetch start from a working server.
            SetTestLogin(server.Port());
            server.SetFaults(test::TFaults{});
        }
        // The next answer clears the message.
        QSignalSpy loaded(chart, &TTrendChart::dataLoaded);
        // The first answer after the failures hides the notice.
        chart->findChild<QToolButton*>(QStringLiteral("btnNow"))->click();
        QVERIFY(loaded.wait(60000));
        QVERIFY(!notice->isVisible());
    }

    void backStepGoesThroughTheEditors() {
        TFrameFMXTrend screen;
        struct Case {
            int tab;
            bool forDispatcher;
            int after;
        };
        // DoPrior is traced by tab. On tab 0 it returns true and stays on tab 0. On tabs 1 and 3
        // it returns false and goes to tab 0. On tab 2 it returns false and goes to tab 1.
        for (const Case& c :
             {Case{0, true, 0}, Case{1, false, 0}, Case{2, false, 1}, Case{3, false, 0}}) {
            screen.Tabs()->setCurrentIndex(c.tab);
            QCOMPARE(screen.DoPrior(), c.forDispatcher);
            QCOMPARE(screen.Tabs()->currentIndex(), c.after);
        }
    }

    void anEmptyDefinitionFetchesNothing() {
        server.ClearRecords();
        TFrameFMXTrend screen;
        // Empty bytes fail to load and leave no pens and no fetch.
        QVERIFY(!screen.Load(QByteArray(), std::string()));
        QCOMPARE(screen.PenList()->count(), 0);
        QVERIFY(!screen.MainChart()->Fetching());
        // The pause lets any queued request reach the server before the test checks that none was
        // recorded.
        QTest::qWait(50);
        QVERIFY(server.Requests().empty());
    }
};

KRV_QTEST_MAIN(TrendScreenTest)
#include "test_trend_screen.moc"
