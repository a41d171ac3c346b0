// The spreadsheet screen live on the test server: pushed values appear in the picture.
#include <QImage>
#include <QtTest>
#include <memory>
#include <stdexcept>

#include "../screen/QtTestMain.h"
#include "KRVExcel.h"
#include "SheetFixtures.h"
#include "TestLogin.h"
#include "TestServer.h"

namespace krv {

class TestExcelScreen : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pushedValuesAppearInThePicture();
    void unreadableBytesFailTheLoad();
    void paintingIsBlueBeyondThePicture();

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
    QVERIFY(server->WaitForSubscribers(1, std::chrono::seconds(5)));

    server->SetLive({{"[!T1]", test::TValue{12345.0}}, {"[!T2]", test::TValue{std::string("on")}}});
    QTRY_VERIFY_WITH_TIMEOUT(m.Engine().CellValue(1, 1, 2).number == 24690.0, 5000);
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
    QTRY_COMPARE_WITH_TIMEOUT(m.Engine().CellValue(1, 1, 1).kind, TCellKind::ckText, 5000);
}

void TestExcelScreen::unreadableBytesFailTheLoad() {
    TWorkbookWriter w;
    w.SetText(1, 1, 1, "[!T1]");
    TKRVExcel screen;
    screen.LoadFromStream(Bytes(w, TWorkbookWriter::wfXlsx));
    QVERIFY(!screen.Image().isNull());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             screen.LoadFromStream(QByteArray("PK\x03\x04 not a workbook", 22)));
    QVERIFY(screen.Image().isNull());
    QVERIFY(screen.Model().Tags().empty());
    QVERIFY(!screen.Model().Engine().IsOpen());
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
}

}  // namespace krv

KRV_QTEST_MAIN(krv::TestExcelScreen)
#include "test_excel_screen.moc"
