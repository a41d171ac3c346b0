// The trend screen's editors and tables against the test server: the pen editor and its
// delete, the pen limit and icons, the tag browser's sources, the whole-chart editor, the
// comparison chart with its table, the reference line, and a whole run from loading a
// trend to its CSV file.
#include <qcustomplot.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

#include "../screen/QtTestMain.h"
#include "ChartValueTable.h"
#include "DateTime.h"
#include "EntireEditorPage.h"
#include "FrameFMXTrend.h"
#include "PenEditorPage.h"
#include "PenIcons.h"
#include "SliderBox.h"
#include "TagBrowserPage.h"
#include "TestLogin.h"
#include "TestServer.h"
#include "TrendChart.h"
#include "TrendFile.h"
#include "ValueTable.h"

using namespace krv;

namespace {

// Trend shared by most tests, with four pens. Level's caption carries a ";1" suffix that the list
// and CSV drop, and the tables show Level with one decimal. The tests treat A and B (ChartType 5)
// as stacked areas, and Bars (ChartType 4) as stacked bars on the same tag as Level. Range 5 is
// the index that the comparison chart is expected to copy.
const char* kTrend = R"(<?xml version="1.0"?>
<KorvaneTrend>
  <Items>
    <Item Caption="Level;1" Tag="LEVEL" ChartType="0" Color="5" Unit="m" Max="10" Min="0"/>
    <Item Caption="Plant/A" Tag="A" ChartType="5" Max="50" Min="0"/>
    <Item Caption="Plant/B" Tag="B" ChartType="5" Max="50" Min="0"/>
    <Item Caption="Bars" Tag="LEVEL" ChartType="4" Max="30" Min="0"/>
  </Items>
  <Range>5</Range>
</KorvaneTrend>
)";

// Looks up a child by object name and type, and aborts the whole run with qFatal if none matches,
// so later steps never dereference null.
template <typename T>
T* Find(QObject* root, const char* name) {
    auto* w = root->findChild<T*>(QLatin1String(name));
    if (!w) qFatal("no widget %s", name);
    return w;
}

// Clicks the named button through QAbstractButton, so a QPushButton and a QToolButton both work.
void Click(QObject* root, const char* name) {
    Find<QAbstractButton>(root, name)->click();
}

// Answers the open message box of the screen with button.
bool Answer(QWidget* screen, const char* name, QMessageBox::StandardButton button) {
    // Waits up to 60 s for a box with that object name, since boxes may open after the event loop
    // runs; returns false on timeout so the caller's QVERIFY fails.
    QMessageBox* box = nullptr;
    if (!QTest::qWaitFor([&] { return (box = screen->findChild<QMessageBox*>(name)); }, 60000))
        return false;
    box->button(button)->click();
    // Flushes deferred deletions so that a box deleted after the click is gone before the next
    // lookup under the same name, as when Cancel is followed by Ok.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

// Returns an empty array when the file cannot be opened, so the comparisons fail instead of the
// test crashing.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TrendFrameTest : public QObject {
    Q_OBJECT
private:
    // Started once in initTestCase and shared by every test; tests that count requests call
    // ClearRecords first.
    test::TTestServer server;
    // Holds the trend files the screen saves back to and the CSV outputs; it is removed with the
    // test object.
    QTemporaryDir dir;
    // Local time in seconds taken once, so the history stamps and the expected table rows agree.
    int64_t now = 0;

    // Writes the bytes into the temporary folder and returns the path that the screen is then
    // loaded with and saves to.
    QString WriteFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // Counts the recorded requests with this command code (a bool adds 0 or 1). The tag browser
    // tests use it to see whether the browser asked the server.
    size_t CatalogueRequests() {
        size_t n = 0;
        for (const auto& r : server.Requests()) n += r.command == 0x5100u;
        return n;
    }

private slots:
    void initTestCase() {
        // initTestCase runs once before all tests, so every test sees this history, catalogue and
        // login.
        now = LocalNowSeconds();
        // Within the current day (unless the test runs in its first ten minutes).
        server.Data().history["LEVEL"] = {{now - 600, 3.14159}, {now - 60, 2.5}, {now, 2.75}};
        server.Data().history["A"] = {{now - 600, 1.0}, {now - 60, 2.0}};
        server.Data().history["B"] = {{now - 60, 5.0}, {now, 6.0}};
        // Catalogue paths split on "/" into folders: the root shows Server and Top, and Server
        // holds Flow and the folder Sub. Only Flow has the extra fields that selecting it carries
        // into the pen editor.
        server.Data().trendCatalogue = {{"Server/Flow", "FLOW", "m3/h", "3", "500", "10", "7", "2"},
                                        {"Server/Sub/Temp", "TEMP", "C"},
                                        {"Top", "TOP"}};
        QVERIFY(server.Start(0));
        SetTestLogin(server.Port());
    }

    void penEditorAddsEditsAndDeletesPens() {
        const QString path = WriteFile(QStringLiteral("TREND.USER.KRVT"), kTrend);
        TFrameFMXTrend screen;
        screen.Load(kTrend, path.toStdString());
        // One list entry per Item of kTrend.
        QCOMPARE(screen.PenList()->count(), 4);

        // A new pen is offered as CHART5 and appended.
        Click(&screen, "btnAdd");
        // Tab 1 is the pen editor, and EditIndex -1 marks a new pen, for which Delete is hidden.
        QCOMPARE(screen.Tabs()->currentIndex(), 1);
        QCOMPARE(screen.EditIndex(), -1);
        QCOMPARE(Find<QLineEdit>(&screen, "edCaption")->text(), QStringLiteral("CHART5"));
        QVERIFY(!Find<QPushButton>(&screen, "btnDelete")->isVisibleTo(&screen));
        Find<QLineEdit>(&screen, "edTag")->setText(QStringLiteral("B"));
        Find<QLineEdit>(&screen, "edCaption")->setText(QStringLiteral("Extra;2"));
        Find<QDoubleSpinBox>(&screen, "edMax")->setValue(0.1);
        Click(&screen, "btnPenDone");
        QCOMPARE(screen.Tabs()->currentIndex(), 0);
        QCOMPARE(screen.PenList()->count(), 5);
        // The list shows the caption without its ";2" suffix, while the saved file keeps
        // "Extra;2".
        QCOMPARE(screen.PenList()->item(4)->text(), QStringLiteral("Extra"));
        QVERIFY(screen.MainChart()->Plottable(4));
        TTrendDefinition saved;
        // Done saves the definition to the load path at once, so rereading the file sees the fifth
        // pen.
        QVERIFY(ReadTrendFile(ReadAll(path), saved));
        QCOMPARE(saved.fItems.size(), size_t{5});
        QCOMPARE(saved.fItems[4].fCaption0, std::string("Extra;2"));
        // 0.1 comes back as its single-precision value widened to double, so the exact double 0.1
        // would not compare equal.
        QCOMPARE(saved.fItems[4].fMax, 0.100000001490116);

        // Editing the second stacked area brings the first onto its range; stacked bars
        // keep theirs. The editor acts on the pen it opened, whatever the list selects.
        screen.EditPen(2);
        QCOMPARE(Find<QLineEdit>(&screen, "edCaption")->text(), QStringLiteral("Plant/B"));
        // Moves the list selection away from row 2 to show that Done still applies to the pen
        // EditPen opened.
        screen.PenList()->setCurrentRow(0);
        Find<QDoubleSpinBox>(&screen, "edMax")->setValue(500);
        Click(&screen, "btnPenDone");
        const auto& pens = screen.Document().Def().fItems;
        // Both stacked areas (pens 1 and 2) end on 500; stacked bars (pen 3) and the plain line
        // (pen 0) keep their own limits.
        QCOMPARE(pens[1].fMax, 500.0);
        QCOMPARE(pens[2].fMax, 500.0);
        QCOMPARE(pens[3].fMax, 30.0);
        QCOMPARE(pens[0].fMax, 10.0);

        // Delete asks first; Cancel keeps the pen and the editor.
        screen.EditPen(0);
        Click(&screen, "btnDelete");
        // Cancel in the confirmation leaves five pens and stays on the editor tab; the same box is
        // then answered Ok.
        QVERIFY(Answer(&screen, "msgDelete", QMessageBox::Cancel));
        QCOMPARE(screen.PenList()->count(), 5);
        QCOMPARE(screen.Tabs()->currentIndex(), 1);
        Click(&screen, "btnDelete");
        QVERIFY(Answer(&screen, "msgDelete", QMessageBox::Ok));
        QCOMPARE(screen.PenList()->count(), 4);
        // Deleting pen 0 shifts Plant/A to the front, returns to tab 0 and saves four pens.
        QCOMPARE(screen.PenList()->item(0)->text(), QStringLiteral("Plant/A"));
        QCOMPARE(screen.Tabs()->currentIndex(), 0);
        QVERIFY(ReadTrendFile(ReadAll(path), saved));
        QCOMPARE(saved.fItems.size(), size_t{4});

        // Cancel applies nothing.
        screen.EditPen(0);
        Find<QLineEdit>(&screen, "edCaption")->setText(QStringLiteral("ignored"));
        Click(&screen, "btnPenCancel");
        QCOMPARE(screen.Tabs()->currentIndex(), 0);
        QCOMPARE(screen.PenList()->item(0)->text(), QStringLiteral("Plant/A"));

        // The boxes keep small limits whole and show them briefly, with ".".
        screen.Load(
            "<KorvaneTrend><Items><Item Tag=\"T\" Min=\"-0.00000123\" Max=\"2e-9\"/>"
            "</Items></KorvaneTrend>",
            std::string());
        screen.EditPen(0);
        auto* minBox = Find<QDoubleSpinBox>(&screen, "edMin");
        // Small limits show in exponent form, for example -0.00000123 as "-1.23e-06".
        QCOMPARE(minBox->text(), QStringLiteral("-1.23e-06"));
        QCOMPARE(Find<QDoubleSpinBox>(&screen, "edMax")->text(), QStringLiteral("2e-09"));
        Click(&screen, "btnPenDone");
        // Stored limits pass through single precision as well, so they are compared after the same
        // conversion.
        QCOMPARE(pens[0].fMin, ThroughSingle(-0.00000123));
        QCOMPARE(pens[0].fMax, ThroughSingle(2e-9));
        // Typed text counts at each keystroke, exponents included.
        screen.EditPen(0);
        minBox->selectAll();
        QTest::keyClicks(minBox, "-2.5e3");
        // The value changes as the text is typed, so "-2.5e3" reads as -2500 without leaving the
        // box.
        QCOMPARE(minBox->value(), -2500.0);
        minBox->setValue(100000000);
        // Large and ordinary values show in plain notation: 100000000 has no exponent, and 0.1
        // shows as "0.1".
        QCOMPARE(minBox->text(), QStringLiteral("100000000"));
        minBox->setValue(0.1);
        QCOMPARE(minBox->text(), QStringLiteral("0.1"));
        minBox->selectAll();
        QTest::keyClicks(minBox, "-2.5e3");
        // A letter that cannot belong to a number is refused, leaving the text as typed before it.
        QTest::keyClicks(minBox, "x");  // refused
        QCOMPARE(minBox->text(), QStringLiteral("-2.5e3"));
        Click(&screen, "btnPenCancel");
    }

    // Each round adds a default pen and accepts it. The 32nd disables "+", and only the first 15
    // pens get an icon (items 0 to 14).
    void thirtyTwoPensAtMostAndFifteenIcons() {
        TFrameFMXTrend screen;
        QPushButton* add = Find<QPushButton>(&screen, "btnAdd");
        for (int i = 0; i < 32; ++i) {
            QVERIFY(add->isEnabled());
            add->click();
            Click(&screen, "btnPenDone");
        }
        QCOMPARE(screen.PenList()->count(), 32);
        QCOMPARE(screen.PenList()->item(31)->text(), QStringLiteral("CHART32"));
        QVERIFY(!add->isEnabled());
        QCOMPARE(screen.PenIcons().size(), size_t{15});
        QVERIFY(!screen.PenList()->item(14)->icon().isNull());
        QVERIFY(screen.PenList()->item(15)->icon().isNull());
        screen.EditPen(31);
        Click(&screen, "btnDelete");
        QVERIFY(Answer(&screen, "msgDelete", QMessageBox::Ok));
        // Deleting one of 32 pens re-enables "+".
        QVERIFY(add->isEnabled());
        // A file with 40 pens loads 32 and leaves "+" disabled.
        QByteArray many = "<KorvaneTrend><Items>";
        for (int i = 0; i < 40; ++i) many += "<Item Caption=\"P\" Tag=\"T\"/>";
        many += "</Items></KorvaneTrend>";
        screen.Load(many, std::string());
        // Pens past the 32nd are dropped on load.
        QCOMPARE(screen.PenList()->count(), 32);
        QVERIFY(!add->isEnabled());
        // "編集" without pens does nothing.
        screen.Init();
        Click(&screen, "btnEdit");
        QCOMPARE(screen.Tabs()->currentIndex(), 0);
        // Without series the table is empty and the reference line stays hidden.
        screen.OpenTables();
        QCOMPARE(screen.MainTable()->Model().rowCount(), 0);
        // With no series the model has a single column and no rows, and MoveReference does not
        // show the line.
        QCOMPARE(screen.MainTable()->Model().columnCount(), 1);
        QVERIFY(!screen.MainTable()->ReferenceLine()->visible());
        screen.MainTable()->MoveReference(true, 1000);
        QVERIFY(!screen.MainTable()->ReferenceLine()->visible());
    }

    void penIconsAndTheYResetGlyph() {
        const QColor green = QColor::fromRgba(PenColor(5));
        // Bar icon: 16×16 with a transparent corner, and the bar drawn in pen colour 5.
        const QImage bar = DrawPenIcon(ctBar, PenColor(5));
        QCOMPARE(bar.size(), QSize(16, 16));
        QCOMPARE(bar.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(bar.pixelColor(3, 12), green);
        // Stacked bars: the upper parts in the complementary colour at 0.8 opacity.
        const QImage stacked = DrawPenIcon(ctStackedBar, PenColor(5));
        const QColor upper = stacked.pixelColor(3, 9);
        // 0.8 opacity of 255 is 204; one step of rounding is allowed.
        QVERIFY(qAbs(upper.alpha() - 204) <= 1);
        QCOMPARE(QColor(upper.red(), upper.green(), upper.blue()),
                 QColor(Complementary(green).rgb()));
        // The lowest part of the stacked icon keeps the pen's own colour.
        QCOMPARE(stacked.pixelColor(3, 14), green);

        // Three probe pixels: transparent black, opaque white and half-transparent black. Only the
        // half-transparent one is expected to take blue, keeping alpha 128.
        QImage img(3, 1, QImage::Format_ARGB32);
        img.setPixel(0, 0, qRgba(0, 0, 0, 0));
        img.setPixel(1, 0, qRgba(255, 255, 255, 255));
        img.setPixel(2, 0, qRgba(0, 0, 0, 128));
        RecolorBitmap(img, Qt::blue);
        QCOMPARE(img.pixel(0, 0), qRgba(0, 0, 0, 0));
        QCOMPARE(img.pixel(1, 0), qRgba(255, 255, 255, 255));
        QCOMPARE(img.pixel(2, 0), qRgba(0, 0, 255, 128));
        // At 24×24 the glyph leaves a clear inset at the left edge.
        const QImage y = YResetImage(Qt::red, QSize(24, 24));
        QCOMPARE(y.pixelColor(2, 12).alpha(), 0);  // the inset stays clear
        // Colours as drawn, smoothing aside.
        auto near = [](QColor a, QColor b) {
            return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                             std::abs(a.blue() - b.blue()), std::abs(a.alpha() - b.alpha())}) <= 48;
        };
        QVERIFY(near(y.pixelColor(12, 7), Qt::red));  // the glyph's stem

        // On the chart: the glyph fills its button, in the button's text colour.
        TFrameFMXTrend screen;
        auto* button = Find<QToolButton>(screen.MainChart(), "btnYReset");
        QPalette pal = button->palette();
        // Sets the button's text colour so the grabbed image shows the glyph drawn in it.
        pal.setColor(QPalette::ButtonText, QColor(0, 0, 200));
        button->setPalette(pal);
        const QImage shot = button->grab().toImage();
        const int c = button->width() / 2;
        QVERIFY(near(shot.pixelColor(c, button->height() / 2), QColor(0, 0, 200)));
        QVERIFY(near(shot.pixelColor(c, 5), QColor(0, 0, 200)));  // the upper bar, 4 inside
        // Two pixels from the top lie in the inset above the glyph, so they must not be the text
        // colour.
        QVERIFY(!near(shot.pixelColor(c, 2), QColor(0, 0, 200)));
    }

    void tagBrowserTakesTheServerWhenTheProjectCatalogueIsEmpty() {
        QTemporaryDir project;
        // A project menu with only its header gives an empty project catalogue, which sends the
        // browser to the server.
        QFile menu(project.filePath(QStringLiteral("SYSTEM.KRTMENU")));
        QVERIFY(menu.open(QIODevice::WriteOnly));
        menu.write("1\r\n");  // header only
        menu.close();
        const QString path = project.filePath(QStringLiteral("TREND01.KRVT"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kTrend);
        f.close();

        // Clears earlier requests so CatalogueRequests counts only this test's calls.
        server.ClearRecords();
        TFrameFMXTrend screen;
        screen.Load(kTrend, path.toStdString());
        QVERIFY(screen.ProjectList().empty());
        screen.EditPen(0);
        Click(&screen, "btnTagList");
        // Tab 2 is the tag browser; its list fills when the server's answer arrives, hence the
        // timed wait.
        QCOMPARE(screen.Tabs()->currentIndex(), 2);
        QListWidget* list = Find<QListWidget>(&screen, "lbTagList");
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), 2, 60000);
        QCOMPARE(list->item(0)->text(), QStringLiteral("Server"));
        QCOMPARE(list->item(1)->text(), QStringLiteral("Top"));
        // At the root the folder label reads TREND and the back-to-folder button is hidden.
        QCOMPARE(Find<QLabel>(&screen, "lblFolder")->text(), QStringLiteral("TREND"));
        QVERIFY(!Find<QPushButton>(&screen, "btnFolder")->isVisibleTo(&screen));

        emit screen.TagBrowser()->folderEntered(QStringLiteral("Server"));
        QCOMPARE(list->count(), 2);  // Flow, folder Sub
        // Inside Server the button names the parent, TREND, and the label the current folder.
        QCOMPARE(Find<QPushButton>(&screen, "btnFolder")->text(), QStringLiteral("TREND"));
        QCOMPARE(Find<QLabel>(&screen, "lblFolder")->text(), QStringLiteral("Server"));
        emit screen.TagBrowser()->entrySelected(QStringLiteral("Flow"));
        QCOMPARE(screen.Tabs()->currentIndex(), 1);
        // Selecting Flow returns to the editor with the tag, full path as caption, and the
        // catalogue's type, limits, colour and marker.
        QCOMPARE(Find<QLineEdit>(&screen, "edTag")->text(), QStringLiteral("FLOW"));
        QCOMPARE(Find<QLineEdit>(&screen, "edCaption")->text(), QStringLiteral("Server/Flow"));
        QCOMPARE(Find<QComboBox>(&screen, "cbChartType")->currentIndex(), int(ctArea));
        QCOMPARE(Find<QDoubleSpinBox>(&screen, "edMax")->value(), 500.0);
        QCOMPARE(Find<QDoubleSpinBox>(&screen, "edMin")->value(), 10.0);
        QCOMPARE(Find<QComboBox>(&screen, "cbColor")->currentIndex(), 7);
        QCOMPARE(Find<QComboBox>(&screen, "cbMarker")->currentIndex(), int(cmSquare));

        // Asked again while both lists are empty; the back step returns to the editor.
        Click(&screen, "btnTagList");
        // A second open with both lists still empty asks the server again, making two requests
        // since ClearRecords.
        QTRY_COMPARE_WITH_TIMEOUT(CatalogueRequests(), size_t{2}, 60000);
        // DoPrior on the browser steps back to the editor and returns false.
        QVERIFY(!screen.DoPrior());
        QCOMPARE(screen.Tabs()->currentIndex(), 1);
    }

    void tagBrowserPrefersTheTrendFilesOwnLines() {
        QByteArray own(kTrend);
        // A trend file's own TrendItemList (fields separated by tab character references) is used
        // instead of any catalogue.
        own.replace("<Range>",
                    "<TrendItemList><TrendItem>Own/X&#9;XTAG&#9;u</TrendItem>"
                    "</TrendItemList><Range>");
        server.ClearRecords();
        TFrameFMXTrend screen;
        screen.Load(own, std::string());
        screen.EditPen(-1);
        Click(&screen, "btnTagList");
        QListWidget* list = Find<QListWidget>(&screen, "lbTagList");
        // The own list is shown at once, without waiting for the server.
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QStringLiteral("Own"));
        Click(&screen, "btnTagCancel");
        QCOMPARE(screen.Tabs()->currentIndex(), 1);
        // Gives any stray request time to reach the server before checking that none was sent.
        QTest::qWait(50);
        QCOMPARE(CatalogueRequests(), size_t{0});
    }

    void tagBrowserSortsInTheUsersCollation() {
        QByteArray own(kTrend);
        own.replace("<Range>",
                    "<TrendItemList><TrendItem>zeta&#9;Z</TrendItem><TrendItem>\xC3\x89tage&#9;E"
                    "</TrendItem><TrendItem>Alpha&#9;A</TrendItem><TrendItem>beta&#9;B</TrendItem>"
                    "</TrendItemList><Range>");
        // Sorting follows the default locale, so it is set here and restored before the
        // comparison, since a failing QCOMPARE returns early.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLatin1String("en_US")));
        TFrameFMXTrend screen;
        screen.Load(own, std::string());
        screen.EditPen(-1);
        Click(&screen, "btnTagList");
        QListWidget* list = Find<QListWidget>(&screen, "lbTagList");
        QStringList texts;
        for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
        QLocale::setDefault(saved);
        // Case is ignored and the non-ASCII entry sorts among the letters, not after "zeta" as
        // byte order would place it.
        QCOMPARE(texts, QStringList({QStringLiteral("Alpha"), QStringLiteral("beta"),
                                     QString::fromUtf8("\xC3\x89tage"), QStringLiteral("zeta")}));
    }

    void wholeChartEditorAppliesToBothCharts() {
        const QString path = WriteFile(QStringLiteral("TREND.USER.E.KRVT"), kTrend);
        TFrameFMXTrend screen;
        screen.Load(kTrend, path.toStdString());
        Click(&screen, "btnEntire");
        // Tab 3 is the whole-chart editor; a file without a title gives an empty field.
        QCOMPARE(screen.Tabs()->currentIndex(), 3);
        QCOMPARE(Find<QLineEdit>(&screen, "edTitle")->text(), QString());
        // A pasted title is cut as a file's is (the chart measures it).
        Find<QLineEdit>(&screen, "edTitle")->setText(QString(100000, QLatin1Char('T')));
        // Text set from code is cut to kMaxTrendText just like typed or loaded text.
        QCOMPARE(Find<QLineEdit>(&screen, "edTitle")->text().size(), kMaxTrendText);
        Find<QLineEdit>(&screen, "edTitle")->setText(QStringLiteral("Plant"));
        // Line weight is a slider box from 1 to 10 in steps of 0.001, with an entry.
        auto* weight = Find<TSliderBox>(&screen, "tbLineWeight");
        QVERIFY(!screen.findChild<QAbstractSpinBox*>(QStringLiteral("tbLineWeight")));
        // A range of 1 to 10 in steps of 0.001 gives (10−1)/0.001 = 9000 slider steps.
        QCOMPARE(weight->Slider()->maximum() - weight->Slider()->minimum(), 9000);
        QCOMPARE(weight->Entry()->text(), QStringLiteral("1.000"));
        // 500 steps above the minimum is 1 + 500 × 0.001 = 1.5, and the entry follows with three
        // decimals.
        weight->Slider()->setValue(weight->Slider()->minimum() + 500);
        QCOMPARE(weight->Value(), 1.5);
        QCOMPARE(weight->Entry()->text(), QStringLiteral("1.500"));
        struct Typed {
            const char* text;
            double value;
        };
        // "12" clamps to 10, "abc" keeps the previous 10, and "0" clamps to 1. The slider offset
        // is (value−1)×1000, for example 2.25 gives 1250. The loop ends on 3, which the chart
        // checks below.
        for (const Typed t : {Typed{"12", 10.0}, Typed{"abc", 10.0}, Typed{"0", 1.0},
                              Typed{"2.25", 2.25}, Typed{"3", 3.0}}) {
            weight->Entry()->setText(QLatin1String(t.text));
            emit weight->Entry()->editingFinished();
            QCOMPARE(weight->Value(), t.value);
            QCOMPARE(weight->Entry()->text(), QString::number(t.value, 'f', 3));
            QCOMPARE(weight->Slider()->value() - weight->Slider()->minimum(),
                     qRound((t.value - 1) * 1000));
        }
        // The spy is created before Done so the comparison chart's reload signal cannot be missed.
        QSignalSpy compLoaded(screen.CompChart(), &TTrendChart::dataLoaded);
        // The load's own fetches are answered (and so seen by the server) first.
        QTRY_VERIFY_WITH_TIMEOUT(!screen.MainChart()->Fetching() && !screen.CompChart()->Fetching(),
                                 60000);
        server.ClearRecords();
        Click(&screen, "btnEntireDone");
        // Only the comparison chart asks again (for its own window); the main one keeps its data.
        QVERIFY(!screen.MainChart()->Fetching());
        QVERIFY(compLoaded.wait(60000));
        // One request, from the comparison chart's refetch.
        QCOMPARE(server.Requests().size(), size_t{1});
        QCOMPARE(screen.Tabs()->currentIndex(), 0);
        QCOMPARE(screen.Document().Def().fEntire.fTitle, std::string("Plant"));
        auto* line = qobject_cast<QCPGraph*>(screen.CompChart()->Plottable(0));
        QVERIFY(line);
        // The comparison chart's first graph is drawn at the last entered weight of 3, which is
        // also saved to the file.
        QCOMPARE(line->pen().widthF(), 3.0);
        TTrendDefinition saved;
        QVERIFY(ReadTrendFile(ReadAll(path), saved));
        QCOMPARE(saved.fEntire.fLineWeight, 3.0);
    }

    void comparisonTableAndReferenceLine() {
        TFrameFMXTrend screen;
        QSignalSpy loaded(screen.MainChart(), &TTrendChart::dataLoaded);
        QSignalSpy compLoaded(screen.CompChart(), &TTrendChart::dataLoaded);
        screen.Load(kTrend, std::string());
        QVERIFY(loaded.wait(60000));
        // The comparison chart may have finished before the spy waits, so an earlier signal
        // counts.
        QVERIFY(compLoaded.count() > 0 || compLoaded.wait(60000));
        screen.resize(1200, 800);
        screen.show();

        // The comparison chart stays hidden until cbCompare is ticked.
        QVERIFY(!screen.CompChart()->isVisibleTo(&screen));
        Find<QCheckBox>(&screen, "cbCompare")->setChecked(true);
        QVERIFY(screen.CompChart()->isVisibleTo(&screen));
        // The comparison chart's table button opens both tables and hides the main chart's table
        // button.
        Click(screen.CompChart(), "btnTableComp");
        QVERIFY(screen.TablesOpen());
        QVERIFY(screen.MainTable()->isVisibleTo(&screen));
        QVERIFY(screen.CompTable()->isVisibleTo(&screen));
        QVERIFY(!screen.MainChart()->TableButton()->isVisibleTo(&screen));

        // The comparison table is a table of the copied pens and points.
        const TValueTableModel& model = screen.CompTable()->Model();
        // A timestamp column plus one per pen; the slash in "Plant/A" becomes a line break in the
        // header.
        QCOMPARE(model.columnCount(), 5);
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Plant\nA"));
        // Rows are the union of point times: now−600, now−60 and now.
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.index(1, 0).data(TValueTableModel::StampRole).toDouble(), double(now - 60));
        QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("2.5"));
        // Level shows one decimal, so 3.14159 reads "3.1".
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("3.1"));
        QCOMPARE(model.index(2, 2).data().toString(), QString());  // A's filler at now

        // The first row is selected and the line stands at its time; choosing a row moves it.
        TChartValueTable* table = screen.CompTable();
        // Opening selects the first row, so the line stands at now−600; selecting row 2 moves it
        // to now.
        QVERIFY(table->ReferenceLine()->visible());
        QCOMPARE(table->Reference(), double(now - 600));
        table->View()->selectRow(2);
        QCOMPARE(table->Reference(), double(now));
        QCOMPARE(table->ReferenceLine()->point1->coords().x(), double(now));
        // A refill after a fetch keeps the line's time and selects its row again.
        QSignalSpy again(screen.CompChart(), &TTrendChart::dataLoaded);
        // Refetches the comparison chart; the refill keeps the reference time and reselects row 2.
        screen.CompChart()->LoadDbData();
        QVERIFY(again.wait(60000));
        QCOMPARE(table->Reference(), double(now));
        QCOMPARE(table->View()->currentIndex().row(), 2);
        // A pointer down selects the row at or before its time.
        QCustomPlot* plot = screen.CompChart()->Plot();
        // Replots first so the axis pixel mapping is current. The click time is taken back from
        // the rounded pixel, so the expected row uses the time actually hit: about now−330 is
        // before now−60, giving row 0.
        plot->replot();
        const int x = qRound(plot->xAxis->coordToPixel(double(now - 330)));
        const double at = plot->xAxis->pixelToCoord(x);
        QTest::mousePress(plot, Qt::LeftButton, {}, QPoint(x, plot->height() / 2));
        QTest::mouseRelease(plot, Qt::LeftButton, {}, QPoint(x, plot->height() / 2));
        QCOMPARE(table->View()->currentIndex().row(), at < now - 60 ? 0 : at < now ? 1 : 2);
        // The reference moves to the clicked time itself, not to the row's stamp.
        QVERIFY(qAbs(table->Reference() - at) < 1);
        // No panning while the tables are open.
        QVERIFY(!(plot->interactions() & QCP::iRangeDrag));

        // Closing hides the tables and the line and gives dragging back to the plot.
        Click(&screen, "btnCloseTable");
        QVERIFY(!screen.TablesOpen());
        QVERIFY(!screen.MainTable()->isVisibleTo(&screen));
        QVERIFY(!table->ReferenceLine()->visible());
        QVERIFY(plot->interactions() & QCP::iRangeDrag);
    }

    void compareBoxSitsInTheMainHeaderAndHidesWithTheTables() {
        TFrameFMXTrend screen;
        QSignalSpy loaded(screen.MainChart(), &TTrendChart::dataLoaded);
        QSignalSpy compLoaded(screen.CompChart(), &TTrendChart::dataLoaded);
        screen.Load(kTrend, std::string());
        QVERIFY(loaded.wait(60000));
        QVERIFY(compLoaded.count() > 0 || compLoaded.wait(60000));
        screen.resize(1200, 800);
        screen.show();
        auto* compare = Find<QCheckBox>(&screen, "cbCompare");
        // The compare box is a child of the main chart's header, not of the frame.
        QVERIFY(screen.MainChart()->isAncestorOf(compare));
        QVERIFY(compare->isVisible());
        // Opening the tables hides the main chart's header, the box with it.
        Click(screen.MainChart(), "btnTable");
        QVERIFY(screen.TablesOpen());
        QVERIFY(!compare->isVisible());
        // Opening the main table alone leaves the comparison table hidden while compare is off.
        QVERIFY(!screen.CompTable()->isVisibleTo(&screen));
        // Ticked by the program all the same, the comparison table is filled at once.
        compare->setChecked(true);
        QVERIFY(screen.CompTable()->isVisibleTo(&screen));
        // Ticking compare while the tables are open shows the comparison table, filled with as
        // many rows as the main one.
        QCOMPARE(screen.CompTable()->Model().rowCount(), screen.MainTable()->Model().rowCount());
        QVERIFY(screen.CompTable()->Model().rowCount() > 0);
        // Closing the tables shows the header, and so the box, again.
        Click(screen.MainTable(), "btnCloseTable");
        QVERIFY(compare->isVisible());
    }

    void comparisonCopyKeepsItsOwnWindowAfterAnEdit() {
        TFrameFMXTrend screen;
        QSignalSpy compLoaded(screen.CompChart(), &TTrendChart::dataLoaded);
        screen.Load(kTrend, std::string());
        QVERIFY(compLoaded.count() > 0 || compLoaded.wait(60000));
        TTrendChart* comp = screen.CompChart();
        // Loading copies the main chart's range and window.
        QCOMPARE(comp->RangeIndex(), 5);
        QCOMPARE(comp->Plot()->xAxis->range().lower,
                 screen.MainChart()->Plot()->xAxis->range().lower);
        Click(comp, "btnShift1Comp");  // one day back on the comparison chart only
        const double start = comp->Plot()->xAxis->range().lower;
        // One day is 86400 s; the main chart does not move.
        QCOMPARE(start, screen.MainChart()->Plot()->xAxis->range().lower - 86400);
        QVERIFY(compLoaded.wait(60000));

        screen.EditPen(-1);
        Find<QLineEdit>(&screen, "edTag")->setText(QStringLiteral("LEVEL"));
        Click(&screen, "btnPenDone");
        // The new pen is copied, the window stays, and its history is fetched for it.
        QVERIFY(comp->Plottable(4));
        QCOMPARE(comp->Plot()->xAxis->range().lower, start);
        QVERIFY(compLoaded.wait(60000));
        QCOMPARE(comp->Plot()->xAxis->range().lower, start);
        QCOMPARE(comp->Series().size(), size_t{5});
    }

    void aWholeRunFromLoadToCsv() {
        const QString path = WriteFile(QStringLiteral("TREND02.KRVT"), kTrend);
        TFrameFMXTrend screen;
        TTrendChart* chart = screen.MainChart();
        QSignalSpy loaded(chart, &TTrendChart::dataLoaded);
        // Loads from the file's bytes with its path, as opening a saved trend does.
        screen.Load(ReadAll(path), path.toStdString());
        QVERIFY(loaded.wait(60000));

        // Range 4 ("12時間") from the day's start, then "Now": the half day holding now.
        QComboBox* box = Find<QComboBox>(chart, "cbRange");
        box->setCurrentIndex(4);
        // setCurrentIndex alone does not emit activated, so the signal is emitted by hand as a
        // user's choice would.
        emit box->activated(4);
        QVERIFY(loaded.wait(60000));
        Click(chart, "btnNow");
        QVERIFY(loaded.wait(60000));
        const double lo = chart->Plot()->xAxis->range().lower;
        const double hi = chart->Plot()->xAxis->range().upper;
        // Twelve hours are 43200 s, and "Now" places the half day that holds the current time.
        QCOMPARE(hi - lo, 43200.0);
        QVERIFY(lo <= double(now) && double(now) < hi);

        Click(chart, "btnTable");
        QVERIFY(screen.TablesOpen());
        // The expected table: every point time inside the window.
        std::vector<std::pair<int64_t, std::vector<std::string>>> rows;
        auto cell = [&](int64_t t, size_t col, const std::string& text) {
            if (t < lo || t > hi) return;
            auto it = std::find_if(rows.begin(), rows.end(), [&](auto& r) { return r.first == t; });
            if (it == rows.end()) {
                rows.push_back({t, std::vector<std::string>(5)});
                it = rows.end() - 1;
                it->second[0] = TimestampText(double(t));
            }
            it->second[col] = text;
        };
        // Level shows one decimal (2.75 as "2.8"), A and B show whole values plainly, and Bars on
        // the same tag shows values in full.
        cell(now - 600, 1, "3.1");
        cell(now - 600, 2, "1");
        cell(now - 60, 1, "2.5");
        cell(now - 60, 2, "2");
        cell(now - 60, 3, "5");
        cell(now, 1, "2.8");
        cell(now, 3, "6");
        cell(now - 60, 4, "2.5");
        cell(now - 600, 4, "3.14159");
        cell(now, 4, "2.75");
        // Sorting by the pair orders rows by time; times are unique, so the strings never decide.
        std::sort(rows.begin(), rows.end());
        // Header uses captions without the ";1" suffix; the slash stays, and lines end in CRLF.
        std::string csv = "Timestamp,Level,Plant/A,Plant/B,Bars\r\n";
        for (const auto& r : rows) {
            for (size_t c = 0; c < r.second.size(); ++c) csv += (c ? "," : "") + r.second[c];
            csv += "\r\n";
        }
        QVERIFY(!rows.empty());  // now itself lies in the window
        // The visible table matches the expected rows in count before exporting.
        QCOMPARE(screen.MainTable()->Model().rowCount(), int(rows.size()));

        // Through the save dialog.
        Click(&screen, "btnCSV");
        // The save dialog is a named child that is shown, not run modally; its file is written by
        // the time accept returns.
        auto* dialog = Find<QFileDialog>(&screen, "SaveDialog1");
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 60000);
        const QString out = dir.filePath(QStringLiteral("values.csv"));
        dialog->selectFile(out);
        QMetaObject::invokeMethod(dialog, "accept");
        QCOMPARE(ReadAll(out), QByteArray::fromStdString(csv));
        // The one dialog comes back with no file name, in the folder last used.
        Click(&screen, "btnCSV");
        // The second export reuses the same dialog rather than making a new one.
        QCOMPARE(screen.findChildren<QFileDialog*>().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 60000);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        QCOMPARE(name->text(), QString());
        QCOMPARE(dialog->directory().absolutePath(), QDir(dir.path()).absolutePath());
        dialog->reject();

        // The same with the tables closed, and they stay closed.
        Click(&screen, "btnCloseTable");
        const QString out2 = dir.filePath(QStringLiteral("closed.csv"));
        QVERIFY(screen.ExportCsv(out2));
        QCOMPARE(ReadAll(out2), QByteArray::fromStdString(csv));
        QVERIFY(!screen.TablesOpen());

        // A file that cannot be written is reported.
        QVERIFY(!screen.ExportCsv(dir.filePath(QStringLiteral("missing/x.csv"))));
        QVERIFY(Answer(&screen, "msgCsvFailed", QMessageBox::Ok));
    }
};

KRV_QTEST_MAIN(TrendFrameTest)
#include "test_trend_frame.moc"
