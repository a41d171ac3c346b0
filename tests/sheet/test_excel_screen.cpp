// The spreadsheet screen live on the test server: pushed values appear in the picture.
#include <glib.h>

#include <QBuffer>
#include <QImage>
#include <QMediaPlayer>
#include <QPdfDocument>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "../screen/QtTestMain.h"
#include "EventLoopPause.h"
#include "GatedEngine.h"
#include "GnmWorkbookEngine.h"
#include "KRVComm.h"
#include "KRVExcel.h"
#include "LibraryContext.h"
#include "SheetFixtures.h"
#include "SheetWorkKeeper.h"
#include "TestLogin.h"
#include "TestServer.h"
#include "XlsxFixture.h"

namespace krv {

using namespace std::chrono_literals;

using test::TGate;

// A workbook with a bar chart over A1:A3: reading it queues the library's own work (the
// chart's views and its update).
std::vector<uint8_t> ChartXlsx() {
    const std::string rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    std::vector<TZipItem> parts = XlsxParts(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"" +
        rels +
        "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c "
        "r=\"A2\"><v>2</v></c></row><row r=\"3\"><c r=\"A3\"><v>3</v></c></row></sheetData>"
        "<drawing r:id=\"rId1\"/></worksheet>");
    const auto relsPart = [](const std::string& type, const std::string& target) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
               "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
               "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
               "officeDocument/2006/relationships/" +
               type + "\" Target=\"" + target + "\"/></Relationships>";
    };
    parts.push_back(
        {"xl/worksheets/_rels/sheet1.xml.rels", relsPart("drawing", "../drawings/drawing1.xml")});
    parts.push_back(
        {"xl/drawings/drawing1.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/"
         "spreadsheetDrawing\" xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
         "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" xmlns:r=\"" +
             rels +
             "\"><xdr:twoCellAnchor><xdr:from><xdr:col>2</xdr:col><xdr:colOff>0</xdr:colOff>"
             "<xdr:row>0</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>8</"
             "xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>12</xdr:row><xdr:rowOff>0</xdr:rowOff>"
             "</xdr:to><xdr:graphicFrame><xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" "
             "name=\"Chart 1\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off "
             "x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm><a:graphic><a:graphicData "
             "uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart "
             "r:id=\"rId1\"/></a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/>"
             "</xdr:twoCellAnchor></xdr:wsDr>"});
    parts.push_back(
        {"xl/drawings/_rels/drawing1.xml.rels", relsPart("chart", "../charts/chart1.xml")});
    parts.push_back(
        {"xl/charts/chart1.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
         "<c:chart><c:plotArea><c:barChart><c:barDir val=\"col\"/><c:grouping "
         "val=\"clustered\"/><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:val><c:numRef>"
         "<c:f>S!$A$1:$A$3</c:f></c:numRef></c:val></c:ser><c:axId val=\"1\"/><c:axId "
         "val=\"2\"/></c:barChart><c:catAx><c:axId val=\"1\"/><c:scaling><c:orientation "
         "val=\"minMax\"/></c:scaling><c:axPos val=\"b\"/><c:crossAx val=\"2\"/></c:catAx>"
         "<c:valAx><c:axId val=\"2\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling>"
         "<c:axPos val=\"l\"/><c:crossAx val=\"1\"/></c:valAx></c:plotArea>"
         "</c:chart></c:chartSpace>"});
    return BuildZip(parts);
}

class TestExcelScreen : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pushedValuesAppearInThePicture();
    void unreadableBytesFailTheLoad();
    void loadFromFileAndClear();
    void paintingIsBlueBeyondThePicture();
    void aRightToLeftSheetShowsFromItsRightEnd();
    void aStaticWorkbookNeverSubscribesAndAReloadStartsAnew();
    void thePictureMatchesThePrintedFirstPage();
    void aLargeWorkbookLoadsWhileTheWindowRuns();
    void aNewerLoadOrAClearDropsTheRunningOne();
    void theScreenEndsCleanlyDuringALoad();
    void theScreenEndsWithoutWaitingForItsWorker_data();
    void theScreenEndsWithoutWaitingForItsWorker();
    void aWorkbookWithManyCommentsLoadsWhileTheWindowRuns();
    void aValueIsCalculatedIntoALongLogWhileTheWindowRuns();
    void theLibrarysQueuedWorkWaitsForTheWorkerWhileAMediaPlayerPolls();

private:
    static QByteArray Bytes(const TWorkbookWriter& w, TWorkbookWriter::TFormat f) {
        const std::vector<uint8_t> b = w.Save(f);
        return QByteArray(reinterpret_cast<const char*>(b.data()),
                          static_cast<qsizetype>(b.size()));
    }
    // Ink in the cell's rectangle of the last picture.
    int Ink(TKRVExcel& screen, int row, int col) {
        const TSheetLayout& l = screen.Model().Layout();
        const TSheetImage& img = screen.Model().Image();
        const int x0 = col > 1 ? l.colEdges[col - 2] : 0, y0 = row > 1 ? l.rowEdges[row - 2] : 0;
        return DarkPixels(img.pixels, img.width, x0 + 2, y0 + 2, l.colEdges[col - 1] - 2,
                          l.rowEdges[row - 1] - 2);
    }

    std::unique_ptr<test::TTestServer> server;
};

void TestExcelScreen::init() {
    server = std::make_unique<test::TTestServer>();
    QVERIFY(server->Start(0));
    SetTestLogin(server->Port());
}

void TestExcelScreen::cleanup() {
    // Screens that ended left their workbooks to their workers.
    QVERIFY(WaitForSheetWork(2min));
    QVERIFY(!EngineHeld());
    server->Stop();
    server.reset();
}

void TestExcelScreen::pushedValuesAppearInThePicture() {
    TWorkbookWriter w(2);
    w.SetText(1, 1, 1, "[!T1]");
    w.SetInput(1, 1, 2, "=A1*2");
    w.SetInput(1, 1, 3, "=Sheet2!A1");
    w.SetText(1, 2, 1, "[!t1]");  // the same tag
    w.SetText(2, 1, 1, "[!T2]");
    for (int c = 1; c <= 3; ++c) w.SetColWidth(1, c, 80);
    TKRVExcel screen;
    screen.resize(400, 300);
    screen.show();
    screen.LoadFromStream(Bytes(w, TWorkbookWriter::wfXls));
    TExcelModel& m = screen.Model();
    QCOMPARE(m.Tags().size(), size_t{2});
    QVERIFY(!screen.Image().isNull());
    QCOMPARE(screen.Control()->size(), QSize(m.Width(), m.Height()));
    // Before any value: blank cells, not their tag texts.
    QCOMPARE(Ink(screen, 1, 1), 0);
    QCOMPARE(Ink(screen, 2, 1), 0);
    QVERIFY(server->WaitForSubscribers(1, std::chrono::seconds(60)));

    server->SetLive({{"[!T1]", test::TValue{12345.0}}, {"[!T2]", test::TValue{std::string("on")}}});
    // Values are written, calculated and rendered on the worker: the engine is read between.
    QTRY_VERIFY_WITH_TIMEOUT(!screen.Loading() && m.Engine().CellValue(1, 1, 2).number == 24690.0,
                             60000);
    QCOMPARE(m.Engine().ShownText(1, 1, 1), std::string("12345"));
    QCOMPARE(m.Engine().ShownText(1, 2, 1), std::string("12345"));
    QCOMPARE(m.Engine().ShownText(1, 1, 3), std::string("on"));
    for (int c = 1; c <= 3; ++c) QVERIFY2(Ink(screen, 1, c) > 0, qPrintable(QString::number(c)));
    QVERIFY(Ink(screen, 2, 1) > 0);

    // The painted surface shows the picture.
    const QImage painted = screen.Control()->grab().toImage();
    QCOMPARE(painted.pixel(3, 3), screen.Image().pixel(3, 3));

    // A number that becomes a text of the same digits is written again.
    server->SetLive("[!T1]", test::TValue{std::string("12345")});
    QTRY_VERIFY_WITH_TIMEOUT(
        !screen.Loading() && m.Engine().CellValue(1, 1, 1).kind == TCellKind::ckText, 60000);

    // The server gone: no value, not the last ones received.
    server->Stop();
    QTRY_VERIFY_WITH_TIMEOUT(
        !screen.Loading() && m.Engine().CellValue(1, 1, 1).kind == TCellKind::ckEmpty, 60000);
    QCOMPARE(m.Engine().CellValue(2, 1, 1).kind, TCellKind::ckEmpty);
    QTRY_VERIFY_WITH_TIMEOUT(!screen.Loading() && Ink(screen, 1, 1) == 0, 60000);
}

void TestExcelScreen::unreadableBytesFailTheLoad() {
    TWorkbookWriter w;
    w.SetText(1, 1, 1, "[!T1]");
    TKRVExcel screen;
    screen.LoadFromStream(Bytes(w, TWorkbookWriter::wfXlsx));
    QVERIFY(!screen.Image().isNull());
    const QSize shown = screen.Control()->size();
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             screen.LoadFromStream(QByteArrayLiteral("PK\x03\x04 not a workbook")));
    QVERIFY(screen.Image().isNull());
    QVERIFY(screen.Model().Tags().empty());
    QVERIFY(!screen.Model().Engine().IsOpen());
    // The surface keeps its size and shows blue only.
    QCOMPARE(screen.Control()->size(), shown);
    const QImage painted = screen.Control()->grab().toImage();
    QCOMPARE(painted.pixel(3, 3), qRgb(0, 0, 255));
}

void TestExcelScreen::loadFromFileAndClear() {
    TWorkbookWriter w;
    w.SetText(1, 1, 1, "[!T1]");
    QTemporaryDir dir;
    const QString path = dir.filePath("a.xls");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Bytes(w, TWorkbookWriter::wfXls));
    }
    TKRVExcel screen;
    screen.LoadFromFile(path);
    QCOMPARE(screen.Model().Tags().size(), size_t{1});
    QVERIFY(server->WaitForSubscribers(1, std::chrono::seconds(60)));
    const QImage before = screen.Image().copy();

    // The workbook and the client go (the workbook on the worker), the picture stays
    // painted; the tick does nothing.
    screen.Clear();
    QCOMPARE(screen.Model().Comm(), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!screen.Loading(), 60000);
    QVERIFY(!screen.Model().Engine().IsOpen());
    QCOMPARE(screen.Model().Comm(), nullptr);
    QVERIFY(screen.Model().Tags().empty());
    QVERIFY(server->WaitForSubscribers(0, std::chrono::seconds(60)));
    QTest::qWait(250);
    QCOMPARE(screen.Image(), before);
    QCOMPARE(screen.Control()->grab().toImage().pixel(3, 3), before.pixel(3, 3));

    QVERIFY_THROWS_EXCEPTION(std::runtime_error, screen.LoadFromFile(dir.filePath("none.xls")));
    // A file beyond the bound is not read into memory.
    QFile huge(dir.filePath("huge.xlsx"));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    QVERIFY(huge.resize((qint64{256} << 20) + 1));  // sparse
    huge.close();
    try {
        screen.LoadFromFile(huge.fileName());
        QFAIL("a file beyond the bound loads");
    } catch (const std::runtime_error& e) {
        QVERIFY2(QByteArray(e.what()).endsWith("too large"), e.what());
    }
}

void TestExcelScreen::paintingIsBlueBeyondThePicture() {
    TWorkbookWriter w;
    w.SetInput(1, 1, 1, "x");
    w.SetPrintArea(1, {1, 1, 150, 40});  // wider than an A2 page
    TKRVExcel screen;
    screen.LoadFromStream(Bytes(w, TWorkbookWriter::wfXlsx));
    const QSize control = screen.Control()->size();
    QVERIFY(control.width() > screen.Image().width());
    const QImage painted = screen.Control()->grab().toImage();
    QCOMPARE(painted.size(), control);
    QCOMPARE(painted.pixel(control.width() - 1, 5), qRgb(0, 0, 255));
    QCOMPARE(painted.pixel(5, 5), qRgb(255, 255, 255));  // paper
    // The paper reaches past the 24 whole columns that fit (1536 px) to the page's edge.
    QCOMPARE(screen.Image().size(), QSize(1587, 2245));
    QCOMPARE(painted.pixel(1586, 5), qRgb(255, 255, 255));
    QCOMPARE(painted.pixel(1587, 5), qRgb(0, 0, 255));
}

// Mirrored as spreadsheet programs show it: column A at the right end, where the view
// starts, the first page's picture there and the blue surface left of it.
void TestExcelScreen::aRightToLeftSheetShowsFromItsRightEnd() {
    TWorkbookWriter w;
    w.SetRightToLeft(1);
    w.SetText(1, 1, 1, "[!T1]");
    w.SetInput(1, 2, 1, "=IF(ISNUMBER(A1),A1*2,\"\")");
    w.SetInput(1, 3, 1, "label");
    w.SetPrintArea(1, {1, 1, 3, 150});  // wider than an A2 page
    TKRVExcel screen;
    screen.resize(400, 300);
    screen.show();
    screen.LoadFromStream(Bytes(w, TWorkbookWriter::wfXlsx));
    TExcelModel& m = screen.Model();
    QVERIFY(m.Layout().rightToLeft);
    QVERIFY(screen.isRightToLeft());
    const QImage& img = screen.Image();
    const QSize control = screen.Control()->size();
    QCOMPARE(control, QSize(m.Width(), m.Height()));
    QVERIFY(control.width() > img.width());
    // The view starts at the control's right end.
    QTRY_COMPARE_WITH_TIMEOUT(screen.Control()->geometry().right(), screen.viewport()->width() - 1,
                              60000);

    // Ink in a cell of column A (its pixels mirrored), on the picture and as painted.
    const TSheetLayout& l = m.Layout();
    auto inkA = [&](int row) {
        const int y0 = row > 1 ? l.rowEdges[row - 2] : 0;
        return DarkPixels(m.Image().pixels, m.Image().width, img.width() - l.colEdges[0] + 2,
                          y0 + 2, img.width() - 2, l.rowEdges[row - 1] - 2);
    };
    QVERIFY(inkA(3) > 0);
    QCOMPARE(inkA(1), 0);
    const QImage painted = screen.Control()->grab().toImage();
    const int x = control.width() - img.width();
    QCOMPARE(painted.pixel(5, 5), qRgb(0, 0, 255));
    QCOMPARE(painted.pixel(x - 1, 5), qRgb(0, 0, 255));
    QCOMPARE(painted.pixel(x, 5), qRgb(255, 255, 255));  // paper
    QCOMPARE(painted.pixel(control.width() - 3, l.rowEdges[2] - 5),
             img.pixel(img.width() - 3, l.rowEdges[2] - 5));

    // The tag cell and the formula over it show the live value.
    QVERIFY(server->WaitForSubscribers(1, std::chrono::seconds(60)));
    server->SetLive("[!T1]", 12345.0);
    QTRY_VERIFY_WITH_TIMEOUT(!screen.Loading() && m.Engine().CellValue(1, 2, 1).number == 24690.0,
                             60000);
    QTRY_VERIFY_WITH_TIMEOUT(!screen.Loading() && inkA(1) > 0 && inkA(2) > 0, 60000);

    // A left-to-right workbook after it shows from the left again.
    TWorkbookWriter plain;
    plain.SetInput(1, 1, 1, "x");
    plain.SetPrintArea(1, {1, 1, 3, 150});
    screen.LoadFromStream(Bytes(plain, TWorkbookWriter::wfXls));
    QVERIFY(!screen.isRightToLeft());
    QTRY_COMPARE_WITH_TIMEOUT(screen.Control()->geometry().left(), 0, 60000);
    QCOMPARE(screen.Control()->grab().toImage().pixel(5, 5), qRgb(255, 255, 255));

    // A sheet narrower than the view stands at its right end too, loaded as the viewer
    // loads a document: into a screen in a layout, shown while the workbook opens.
    TWorkbookWriter narrow;
    narrow.SetRightToLeft(1);
    narrow.SetInput(1, 1, 1, "x");
    QWidget tab;
    tab.resize(500, 400);
    auto* layout = new QVBoxLayout(&tab);
    auto* inTab = new TKRVExcel(&tab);
    layout->addWidget(inTab);
    inTab->hide();
    tab.show();
    std::vector<std::string> done;
    inTab->Load(narrow.Save(TWorkbookWriter::wfXlsx),
                [&](const std::string& e) { done.push_back(e); });
    inTab->show();
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), size_t{1}, 60000);
    QVERIFY(inTab->Control()->width() < inTab->viewport()->width());
    QTRY_COMPARE_WITH_TIMEOUT(inTab->Control()->geometry().right(), inTab->viewport()->width() - 1,
                              60000);
}

void TestExcelScreen::aStaticWorkbookNeverSubscribesAndAReloadStartsAnew() {
    TWorkbookWriter live(2);
    live.SetText(1, 1, 1, "[!T1]");
    live.SetText(2, 1, 1, "[!T2]");
    TWorkbookWriter other;
    other.SetText(1, 1, 1, "[!T3]");
    TWorkbookWriter still;
    still.SetInput(1, 1, 1, "no tags");
    TKRVExcel screen;
    screen.LoadFromStream(Bytes(live, TWorkbookWriter::wfXlsx));
    QVERIFY(server->WaitForSubscribers(1, std::chrono::seconds(60)));

    // The next workbook's tags are numbered by a new client from 0 on.
    screen.LoadFromStream(Bytes(other, TWorkbookWriter::wfXlsx));
    QCOMPARE(screen.Model().Comm()->TagCount(), 1);
    QCOMPARE(screen.Model().Tags()[0]->fTagID, 0);
    QCOMPARE(screen.Model().Comm()->TagKey(0), std::string("[!T3]"));
    QVERIFY(server->WaitForSubscribers(1, std::chrono::seconds(60)));

    // Without tags: rendered once, no subscription, the timer does nothing.
    screen.LoadFromStream(Bytes(still, TWorkbookWriter::wfXls));
    QVERIFY(!screen.Image().isNull());
    QVERIFY(server->WaitForSubscribers(0, std::chrono::seconds(60)));
    QTest::qWait(300);
    QCOMPARE(server->SubscriberCount(), size_t{0});
    QVERIFY(!screen.Model().Comm()->Connected());
}

// Where a colour covers an image: its bounding rectangle.
static QRect Extent(const QImage& img, QRgb colour) {
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) r |= QRect(x, y, 1, 1);
    return r;
}

// The direct picture against page 1 of the library's printout (PDF rasterised by Qt PDF):
// filled cells, hidden columns and the page's edge fall on the same pixels (the printout
// sets its cells in by about 1.5 pt and antialiases their edges).
void TestExcelScreen::thePictureMatchesThePrintedFirstPage() {
    TWorkbookWriter w;
    w.SetInput(1, 1, 1, "top left");
    w.SetBackground(1, {2, 2, 3, 3}, 0xFF0000);
    w.SetBackground(1, {10, 5, 10, 5}, 0x00FF00);
    w.HideCol(1, 4);
    w.SetBackground(1, {60, 26, 61, 26}, 0x0000FF);  // beyond the page's width
    w.SetText(1, 80, 26, "[!T1]");
    w.SetPrintArea(1, {1, 1, 80, 26});
    TKRVExcel screen;
    screen.LoadFromStream(Bytes(w, TWorkbookWriter::wfXlsx));
    const QImage direct = screen.Image().copy();
    QVERIFY(!direct.isNull());

    const std::vector<uint8_t> pdf = PrintActiveSheetPdf(screen.Model().Engine());
    QVERIFY(!pdf.empty());
    QByteArray data(reinterpret_cast<const char*>(pdf.data()), static_cast<qsizetype>(pdf.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    QCOMPARE(doc.status(), QPdfDocument::Status::Ready);
    QVERIFY(doc.pageCount() >= 2);  // the area is wider than a page
    const QSizeF pts = doc.pagePointSize(0);
    QCOMPARE(qRound(pts.width() * 4 / 3), 1587);
    QCOMPARE(qRound(pts.height() * 4 / 3), 2245);
    const QImage printed = doc.render(0, QSize(1587, 2245));
    for (QRgb colour : {qRgb(255, 0, 0), qRgb(0, 255, 0)}) {
        const QRect a = Extent(direct, colour), b = Extent(printed, colour);
        QVERIFY(!a.isEmpty());
        QVERIFY2(qAbs(a.left() - b.left()) <= 3 && qAbs(a.top() - b.top()) <= 2 &&
                     qAbs(a.right() - b.right()) <= 3 && qAbs(a.bottom() - b.bottom()) <= 2,
                 qPrintable(QString("%1,%2 %3x%4 against %5,%6 %7x%8")
                                .arg(a.x())
                                .arg(a.y())
                                .arg(a.width())
                                .arg(a.height())
                                .arg(b.x())
                                .arg(b.y())
                                .arg(b.width())
                                .arg(b.height())));
    }
    // What the first page does not hold is not in the picture either.
    QVERIFY(Extent(direct, qRgb(0, 0, 255)).isEmpty());
    QVERIFY(Extent(printed, qRgb(0, 0, 255)).isEmpty());
    // 24 whole columns fit, the 25th would cross the page's edge; the paper goes on to it.
    QCOMPARE(direct.width(), 1587);
}

constexpr int kTotalsRows = 5000;

// The longest pause of the window's event loop over some turns of it while a worker
// waits at the gate; then the gate opens.
qint64 PauseWhileHeld(TGate& gate) {
    int turns = 0;
    const qint64 pause = test::LongestPause([&] { return ++turns < 20; }, 120000);
    gate.Open();
    return pause;
}

// The worker reads and calculates the workbook, then waits at a gate inside the engine
// for as long as the test likes: the window runs meanwhile (had the read run on the
// window's thread, it would have met the gate there) and shows that it loads.
void TestExcelScreen::aLargeWorkbookLoadsWhileTheWindowRuns() {
    const std::vector<uint8_t> book = RunningTotalsXlsx(kTotalsRows);
    auto gate = std::make_shared<TEngineGate>();
    const auto release = qScopeGuard([gate] { gate->Open(); });  // also when a check fails
    gate->at = TGate::gOpen;
    TKRVExcel screen(nullptr, std::make_unique<TGatedEngine>(gate));
    screen.resize(400, 300);
    screen.show();
    std::vector<std::string> results;
    screen.Load(book, [&](const std::string& error) { results.push_back(error); });
    QVERIFY2(!gate->OnWindow(), "the load blocked its caller");
    QVERIFY(screen.Loading());
    const qint64 reading = test::LongestPause([&] { return !gate->Held(); }, 120000);
    QVERIFY(gate->Held());
    // The screen says that it loads: white text on the blue surface.
    const QImage note = screen.viewport()->grab().toImage();
    QVERIFY(note.pixel(5, 5) == qRgb(0, 0, 255));
    bool white = false;
    for (int y = 0; y < 40 && !white; ++y)
        for (int x = 0; x < 120 && !white; ++x) white = qGray(note.pixel(x, y)) > 200;
    QVERIFY2(white, "no loading note");

    const qint64 held = PauseWhileHeld(*gate);
    const qint64 pause =
        std::max({reading, held, test::LongestPause([&] { return results.empty(); }, 120000)});
    QCOMPARE(results, std::vector<std::string>{""});
    QVERIFY2(pause < 1000, qPrintable(QString("the window stood still for %1 ms").arg(pause)));
    QVERIFY(!screen.Loading());
    QVERIFY(!screen.Image().isNull());
    QCOMPARE(screen.Model().Engine().CellValue(1, kTotalsRows, 3).number, 2.0 * kTotalsRows);
    QCOMPARE(screen.Control()->size(), QSize(screen.Model().Width(), screen.Model().Height()));

    // Bytes that hold no workbook are refused with the engine's message.
    screen.Load({'P', 'K', 3, 4, 'x'}, [&](const std::string& error) { results.push_back(error); });
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), size_t{2}, 60000);
    QCOMPARE(results[1], std::string("the workbook cannot be read"));
    QVERIFY(!screen.Model().Engine().IsOpen());
}

void TestExcelScreen::aNewerLoadOrAClearDropsTheRunningOne() {
    const std::vector<uint8_t> big = RunningTotalsXlsx(kTotalsRows);
    TWorkbookWriter w;
    w.SetInput(1, 1, 1, "=6*7");
    const std::vector<uint8_t> small = w.Save(TWorkbookWriter::wfXlsx);
    TKRVExcel screen;
    std::vector<std::string> done;
    screen.Load(big, [&](const std::string& e) { done.push_back("big" + e); });
    QVERIFY(screen.Loading());
    // Neither call may touch the engine the worker holds.
    QVERIFY(!screen.UpdateImage(true));
    screen.ClearTag();
    screen.Load(small, [&](const std::string& e) { done.push_back("small" + e); });
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, screen.LoadFromStream(QByteArray("x")));
    QTRY_VERIFY_WITH_TIMEOUT(!screen.Loading(), 120000);
    QCOMPARE(done, std::vector<std::string>{"small"});
    QCOMPARE(screen.Model().Engine().CellValue(1, 1, 1).number, 42.0);
    QCOMPARE(screen.Model().Engine().RowCount(1), 1);

    // A clear drops the load; the worker frees the late workbook.
    screen.Load(big, [&](const std::string& e) { done.push_back("again" + e); });
    screen.Clear();
    QTRY_VERIFY_WITH_TIMEOUT(!screen.Loading(), 120000);
    QTest::qWait(20);
    QCOMPARE(done.size(), size_t{1});
    QVERIFY(!screen.Model().Engine().IsOpen());
    QVERIFY(screen.Image().isNull());
}

void TestExcelScreen::theScreenEndsCleanlyDuringALoad() {
    const std::vector<uint8_t> big = RunningTotalsXlsx(kTotalsRows);
    bool called = false;
    {
        auto screen = std::make_unique<TKRVExcel>();
        screen->show();
        screen->Load(big, [&](const std::string&) { called = true; });
        QVERIFY(screen->Loading());
        QTest::qWait(100);  // into the read, as a rule
    }
    // The worker ends the read and frees the workbook; the load's end never comes.
    QVERIFY(WaitForSheetWork(2min));
    QTest::qWait(50);
    QVERIFY(!called);
}

// Whatever its worker does — reading a workbook, writing a new value and drawing, freeing
// the workbook after a Clear — or with a workbook open and no job, the screen ends at once:
// the worker finishes and frees the workbook afterwards, off the window's thread.
void TestExcelScreen::theScreenEndsWithoutWaitingForItsWorker_data() {
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("doing");
    QTest::newRow("load") << int(TGate::gOpen) << "load";
    QTest::newRow("update") << int(TGate::gRender) << "update";
    QTest::newRow("clear") << int(TGate::gClose) << "clear";
    QTest::newRow("idle") << int(TGate::gClose) << "idle";
}

void TestExcelScreen::theScreenEndsWithoutWaitingForItsWorker() {
    QFETCH(int, at);
    QFETCH(QString, doing);
    TWorkbookWriter w;
    w.SetText(1, 1, 1, "[!T1]");
    const std::vector<uint8_t> book = w.Save(TWorkbookWriter::wfXlsx);
    auto gate = std::make_shared<TEngineGate>();
    const auto release = qScopeGuard([gate] { gate->Open(); });  // also when a check fails
    auto screen = std::make_unique<TKRVExcel>(nullptr, std::make_unique<TGatedEngine>(gate));
    int calls = 0;
    const auto done = [&calls](const std::string&) { ++calls; };
    if (doing == "load") {
        gate->at = TGate::TCall(at);
        screen->Load(book, done);
    } else {
        screen->Load(book, done);
        QTRY_VERIFY_WITH_TIMEOUT(calls == 1 && !screen->Loading(), 60000);
        QVERIFY(server->WaitForSubscribers(1, 60s));
        gate->at = TGate::TCall(at);
        if (doing == "update") server->SetLive("[!T1]", 7.0);
        if (doing == "clear") screen->Clear();
    }
    if (doing != "idle") QVERIFY(gate->WaitHeld());
    const int callsBefore = calls;

    screen.reset();
    QVERIFY2(!gate->TimedOut(), "the screen's end waited for the worker");
    QVERIFY(SheetWorkRemains());
    QVERIFY(gate->WaitHeld());
    QVERIFY(EngineHeld());
    // It cannot end while its worker waits inside the engine.
    QVERIFY(!WaitForSheetWork(50ms));
    QVERIFY(!gate->ended);

    gate->Open();
    QVERIFY(WaitForSheetWork(2min));
    QVERIFY(!EngineHeld());
    QVERIFY(gate->ended);
    QCOMPARE(gate->freedOn.size(), size_t{1});
    QVERIFY(gate->freedOn[0] != std::this_thread::get_id());
    QCOMPARE(calls, callsBefore);
    QVERIFY(!gate->TimedOut());
}

void TestExcelScreen::aWorkbookWithManyCommentsLoadsWhileTheWindowRuns() {
    // Cell comments become objects of the engine as they are read, each queueing a call
    // of the engine's own on the window's event loop: the loads still end and show.
    std::string rows, comments;
    const int n = 20000;
    for (int r = 1; r <= n; ++r) {
        const std::string ref = "A" + std::to_string(r);
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"" + ref + "\"><v>" +
                std::to_string(r) + "</v></c></row>";
        comments += "<comment ref=\"" + ref + "\" authorId=\"0\"><text><t>note " +
                    std::to_string(r) + "</t></text></comment>";
    }
    std::vector<TZipItem> parts = XlsxParts(SheetXml(rows));
    parts.push_back({"xl/worksheets/_rels/sheet1.xml.rels",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                     "relationships\"><Relationship Id=\"rId1\" "
                     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/comments\" Target=\"../comments1.xml\"/></Relationships>"});
    parts.push_back({"xl/comments1.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                     "<comments xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                     "main\"><authors><author>a</author></authors><commentList>" +
                         comments + "</commentList></comments>"});
    const std::vector<uint8_t> book = BuildZip(parts);
    TKRVExcel screen;
    screen.show();
    for (int round = 0; round < 3; ++round) {
        std::vector<std::string> results;
        screen.Load(book, [&](const std::string& error) { results.push_back(error); });
        const qint64 pause = test::LongestPause([&] { return results.empty(); }, 120000);
        QCOMPARE(results, std::vector<std::string>{""});
        // The library's queued work runs on the window's thread in bounded steps.
        QVERIFY2(pause < 1000, qPrintable(QString("the window stood still for %1 ms").arg(pause)));
        QCOMPARE(screen.Model().Engine().CellValue(1, n, 1).number, double(n));
    }
}

// A tag at the top of a long log of running totals: each new value recalculates every
// total (about a second for 5,000 rows), on the worker, which then waits at a gate before
// it draws: the window runs meanwhile.
void TestExcelScreen::aValueIsCalculatedIntoALongLogWhileTheWindowRuns() {
    std::string xml;
    for (int r = 1; r <= kTotalsRows; ++r) {
        const std::string n = std::to_string(r);
        xml += "<row r=\"" + n + "\">" +
               (r == 1 ? std::string("<c r=\"A1\" t=\"inlineStr\"><is><t>[!T1]</t></is></c>")
                       : "<c r=\"A" + n + "\"><v>1</v></c>") +
               "<c r=\"B" + n + "\"><f>A" + n + "*2</f></c><c r=\"C" + n + "\"><f>SUM($B$1:B" + n +
               ")</f></c></row>";
    }
    auto gate = std::make_shared<TEngineGate>();
    const auto release = qScopeGuard([gate] { gate->Open(); });  // also when a check fails
    TKRVExcel screen(nullptr, std::make_unique<TGatedEngine>(gate));
    screen.show();
    std::vector<std::string> results;
    screen.Load(Xlsx(SheetXml(xml)), [&](const std::string& e) { results.push_back(e); });
    QTRY_VERIFY_WITH_TIMEOUT(!results.empty(), 120000);
    QCOMPARE(results, std::vector<std::string>{""});
    TExcelModel& m = screen.Model();
    QCOMPARE(m.Tags().size(), size_t{1});
    QVERIFY(server->WaitForSubscribers(1, 60s));

    gate->at = TGate::gRender;
    server->SetLive("[!T1]", 10.0);
    const qint64 calculating =
        test::LongestPause([&] { return !gate->Held() && !gate->OnWindow(); }, 120000);
    QVERIFY2(!gate->OnWindow(), "the update ran on the window's thread");
    QVERIFY(gate->Held());
    const double expected = 2.0 * (10 + kTotalsRows - 1);
    const qint64 held = PauseWhileHeld(*gate);
    const qint64 pause =
        std::max({calculating, held,
                  test::LongestPause(
                      [&] {
                          return screen.Loading() ||
                                 m.Engine().CellValue(1, kTotalsRows, 3).number != expected;
                      },
                      120000)});
    QVERIFY2(!screen.Loading(), "the update did not end");
    QCOMPARE(m.Engine().CellValue(1, kTotalsRows, 3).number, expected);
    QVERIFY2(pause < 1000, qPrintable(QString("the window stood still for %1 ms").arg(pause)));
    QVERIFY(!screen.Image().isNull());
}

// Work the library queues (views of a chart, its update, redraws) runs at the screen's own
// step, never while a worker is inside the engine: not even while a media player polls its
// bus through GLib's default context on the window's thread, as Qt's media backend does.
void TestExcelScreen::theLibrarysQueuedWorkWaitsForTheWorkerWhileAMediaPlayerPolls() {
    QMediaPlayer player;
    // Counts the runs of GLib's default context on this thread, where only the player runs
    // it: a callback due at once, queued again after each run (always due, it would keep
    // the player's poll from ending).
    struct TProbe {
        int runs = 0;
        guint id = 0;
        void Arm() {
            if (id != 0) return;
            id = g_timeout_add_full(
                G_PRIORITY_HIGH, 0,
                +[](gpointer p) -> gboolean {
                    auto* probe = static_cast<TProbe*>(p);
                    ++probe->runs;
                    probe->id = 0;
                    return G_SOURCE_REMOVE;
                },
                this, nullptr);
        }
    } probe;
    RunLibraryCallbacks();
    const TLibraryWork before = LibraryWork();
    QVERIFY(!before.pending);

    auto gate = std::make_shared<TEngineGate>();
    const auto release = qScopeGuard([gate] { gate->Open(); });  // also when a check fails
    gate->at = TGate::gOpen;
    TKRVExcel screen(nullptr, std::make_unique<TGatedEngine>(gate));
    std::vector<std::string> done;
    screen.Load(ChartXlsx(), [&](const std::string& e) { done.push_back(e); });
    QVERIFY(gate->WaitHeld());
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     probe.Arm();
                     return probe.runs >= 3;
                 },
                 60000),
             "the media player did not poll");
    const TLibraryWork held = LibraryWork();
    QVERIFY2(held.pending, "reading the chart queued no work of the library's own");
    QCOMPARE(held.ran, before.ran);
    QCOMPARE(held.refused, before.refused);

    gate->Open();
    QTRY_VERIFY_WITH_TIMEOUT(!done.empty(), 120000);
    QCOMPARE(done, std::vector<std::string>{""});
    QTRY_VERIFY_WITH_TIMEOUT(!LibraryWork().pending, 60000);
    QVERIFY(LibraryWork().ran > before.ran);
    QCOMPARE(LibraryWork().refused, before.refused);
    QVERIFY(!gate->TimedOut());
    if (probe.id != 0) g_source_remove(probe.id);
}

}  // namespace krv

KRV_QTEST_MAIN(krv::TestExcelScreen)
#include "test_excel_screen.moc"
