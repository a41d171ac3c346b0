// Navigation through the main form: screens on the real panel, the dispatcher's history,
// the back step, images, PDF documents, web pages and the side menu.
#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "../sheet/GatedEngine.h"
#include "../sheet/XlsxFixture.h"
#include "DocumentCommand.h"
#include "EventLoopPause.h"
#include "FakeXdgOpen.h"
#include "FormFixture.h"
#include "Frame.h"
#include "FrameFMXTrend.h"
#include "FrameGrid.h"
#include "FrameMenu.h"
#include "GridLines.h"
#include "ImageViewer.h"
#include "IniFile.h"
#include "KRVChart.h"
#include "KRVExcel.h"
#include "KRVPanel.h"
#include "LargePng.h"
#include "PdfPage.h"
#include "PdfWriter.h"
#include "ScreenWriter.h"
#include "SheetWorkKeeper.h"
#include "TrendFile.h"
#include "ViewerIcons.h"
#include "ViewerMutex.h"
#include "WebPane.h"
#include "WorkbookWriter.h"

namespace krv {
namespace {

// A writer-made screen whose page width tells the screens apart.
std::string ScreenFile(int32_t width, const std::string& objectName) {
    // The page width is all the tests use to tell screens apart: 800 for the start-up screen, 900
    // for the sub screen. The one block keeps the page from being empty.
    TScreenPage page;
    page.fPageWidth = width;
    page.fPageHeight = 400;
    AddObject(page, okBlock, objectName).SetBox(10, 10, 50, 40);
    const std::vector<uint8_t> bytes = WriteScreen(page);
    return {bytes.begin(), bytes.end()};
}

// A solid red PNG of the given size, encoded in memory so it can be written out as a server file.
std::string PngFile(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes.toStdString();
}

// A one-page PDF holding a line of text, written by Qt's PDF writer straight into a byte buffer.
std::string PdfFile() {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buf);
        QPainter p(&writer);
        p.drawText(100, 100, QStringLiteral("report"));
    }
    return bytes.toStdString();
}

// A browser that only records what it is asked, so no web engine starts in the tests.
class TFakeWeb : public TWebPane {
public:
    // The widget's parent is the given page, so Qt deletes it with that page. The log belongs to
    // the fixture and outlives the pane.
    TFakeWeb(QWidget* parent, std::vector<QUrl>* log) : fWidget(new QWidget(parent)), fLog(log) {}
    QWidget* Widget() override { return fWidget; }
    // Every navigation is logged, even a reload of the same address; the web page test counts
    // these.
    void Navigate(const QUrl& url) override {
        fUrl = url;
        fLog->push_back(url);
    }
    QUrl Address() const override { return fUrl; }
    // Clearing the address is not a navigation, so nothing is logged.
    void Blank() override { fUrl = QUrl(); }

private:
    QWidget* fWidget;
    std::vector<QUrl>* fLog;
    QUrl fUrl;
};

// Fixture holding a menu, two screens, a broken screen, a file of unknown kind, a trend file, and
// a server files root with pictures and a PDF.
class FormNavigation : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        // Hooks are cleared so the form builds its real panel and menu. Only the browser is
        // replaced, by the logging pane.
        hooks = {};  // the form's own panel and menu
        hooks.makeBrowser = [this](QWidget* parent) {
            return std::make_unique<TFakeWeb>(parent, &browsed);
        };
        // The first line names the menu; every other line is a row's text and its command.
        // "Plant/Boiler" puts Boiler inside a Plant folder, and its command carries the rename
        // pairs PUMP to PUMP_2 and VALVE to VALVE_9. The :JPG: and :PDF: rows are server folders.
        WriteServerFile("SYSTEM.KRVMENU",
                        "KRVMENU\t北工場\n"
                        "Start\tSTARTUP.KRVE\n"
                        "Plant/Boiler\tsub\\Sub.krve;PUMP\tPUMP_2;VALVE\tVALVE_9\n"
                        "Photos\t:JPG:pics\n"
                        "Manuals\t:PDF:docs\n");
        WriteServerFile("STARTUP.KRVE", ScreenFile(800, "Start"));
        // Stored as SUB/SUB.KRVE while the menu asks for sub\Sub.krve;
        // MenuToScreenJumpAndBackAgain shows that name reaching this 900-wide page.
        WriteServerFile("SUB/SUB.KRVE", ScreenFile(900, "Sub"));
        // Not a screen, so loading it fails. NOTES.TXT has an extension that no view handles.
        WriteServerFile("BROKEN.KRVE", "no screen");
        WriteServerFile("NOTES.TXT", "text");
        WriteServerFile("T.KRVT", "trend");
        // The :JPG: and :PDF: commands fetch and list the files under this root.
        server.Data().filesRoot = dir.Path() / "files";
        // The two pictures differ in size so the viewer's image can tell them apart. The two
        // folders show that a listing puts folders before files.
        WriteFile("pics/b.png", PngFile(200, 100));
        WriteFile("pics/a.png", PngFile(20, 20));
        WriteFile("pics/Zeta/c.png", PngFile(10, 10));
        WriteFile("pics/alpha/d.png", PngFile(10, 10));
        WriteFile("docs/m.pdf", PdfFile());
    }
    // Missing folders are created first, and binary mode keeps picture and PDF bytes as given.
    void WriteFile(const std::string& name, const std::string& content) {
        const auto path = dir.Path() / "files" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    void Login() {
        Make(LoginArgs());
        ASSERT_EQ(WaitLogin(), true) << TakeErrorBoxes().join("|").toStdString();
        ASSERT_TRUE(TakeErrorBoxes().isEmpty());
    }
    int PageWidth() const { return form->ScreenView()->Chart()->Page().fPageWidth; }
    QWidget* CurrentTab() const { return Find<QTabWidget>("TabControl1")->currentWidget(); }
    // A copy of the dispatcher's history entries, oldest first.
    std::vector<std::string> History() const {
        const auto& e = form->History().Entries();
        return {e.begin(), e.end()};
    }
    // True once the graphic screen shows the page of that width; false after a minute.
    bool WaitPage(int width) {
        return QTest::qWaitFor([&] { return PageWidth() == width; }, 60000);
    }
    // Until the server file came and the picture or workbook behind it was read.
    bool WaitFetch() {
        return QTest::qWaitFor([&] { return !form->FetchRunning() && !form->DocumentLoading(); },
                               60000);
    }
    std::vector<std::string> RowTexts() const {
        std::vector<std::string> texts;
        for (const TMenuRow& r : form->Menu()->Rows()) texts.push_back(r.text);
        return texts;
    }
    // Index of the first row with that text, or -1 when no row matches.
    int RowOf(const std::string& text) const {
        const auto& rows = form->Menu()->Rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].text == text) return static_cast<int>(i);
        return -1;
    }
    std::vector<QUrl> browsed;
};

// Opaque pixels in colour: a picture, not a blank or a solid black shape.
bool HasColour(const QIcon& icon) {
    const QImage img = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.alpha() > 200 && c.saturation() > 60) return true;
        }
    return false;
}

// The bundled set is what a desktop without an icon theme shows: every picture loads.
TEST(ViewerIcons, EveryBundledPictureIsDrawn) {
    // Walks the enumerators from 0 through OrientationAny. Each bundled picture must cover more
    // than 40 of its 1024 pixels, and the icon the viewer uses must not be null.
    for (int i = 0; i <= static_cast<int>(TViewerIcon::OrientationAny); ++i) {
        const QImage img = BundledIcon(static_cast<TViewerIcon>(i))
                               .pixmap(32, 32)
                               .toImage()
                               .convertToFormat(QImage::Format_ARGB32);
        int opaque = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) opaque += qAlpha(img.pixel(x, y)) > 200;
        EXPECT_GT(opaque, 40) << i;
        EXPECT_FALSE(ViewerIcon(static_cast<TViewerIcon>(i)).isNull()) << i;
    }
}

TEST_F(FormNavigation, TopBarAndMenuButtonsAreTouchSizedWithPictures) {
    Login();
    // Each top-bar button must be visible, at least 40 by 40 pixels, and carry an icon.
    for (const char* name : {"sbMaster", "sbPrior", "sbAlarm", "sbHelp2"}) {
        auto* b = Find<QToolButton>(name);
        EXPECT_TRUE(b->isVisible()) << name;
        EXPECT_GE(b->width(), 40) << name;
        EXPECT_GE(b->height(), 40) << name;
        EXPECT_FALSE(b->icon().isNull()) << name;
    }
    // The drawer must be open for its buttons to be laid out. Their heights are read from the side
    // menu itself because the alarm screen also has a SpeedButton1.
    Find<QToolButton>("sbMaster")->click();
    // The alarm screen has a SpeedButton1 of its own: look inside the side menu.
    for (const char* name : {"sbEnd", "spDir", "SpeedButton1"})
        EXPECT_GE(form->Menu()->findChild<QToolButton*>(name)->height(), 40) << name;

    // Folder, document, image and PDF rows keep their pictures' colours.
    auto* list = Find<QListWidget>("ksTableView1");
    // Four rows: Start, Plant, Photos and Manuals.
    ASSERT_EQ(list->count(), 4);
    for (int i = 0; i < list->count(); ++i)
        EXPECT_TRUE(HasColour(list->item(i)->icon())) << list->item(i)->text().toStdString();

    // Each orientation mode has its own picture.
    auto* dir = Find<QToolButton>("spDir");
    std::vector<QImage> pictures;
    // Three clicks walk the orientation through its three modes and back to the first. Each
    // picture must be in colour and differ from the other two.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(HasColour(dir->icon())) << form->Menu()->fDirection;
        pictures.push_back(dir->icon().pixmap(32, 32).toImage());
        dir->click();
    }
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[1], pictures[2]);
    EXPECT_NE(pictures[0], pictures[2]);
}

TEST_F(FormNavigation, TheStartupScreenIsShownOnThePanel) {
    Login();
    // After login the start-up screen is on the edit tab, inside the screen page, and is the only
    // history entry.
    EXPECT_EQ(CurrentTab(), Find<QWidget>("tiEdit"));
    EXPECT_EQ(PageWidth(), 800);
    ASSERT_EQ(form->ScreenView()->Chart()->Page().fItems.size(), 1u);
    EXPECT_EQ(form->ScreenView()->Chart()->Page().fItems[0]->fName, "Start");
    EXPECT_EQ(form->ScreenView()->parentWidget(), form->ScreenPage());
    EXPECT_EQ(History(), std::vector<std::string>{"STARTUP.KRVE"});
}

TEST_F(FormNavigation, MenuToScreenJumpAndBackAgain) {
    Login();
    TFrameMenu* menu = form->Menu();
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"Start", "Plant", "Photos", "Manuals"}));
    // Plant is a folder row, so clicking it enters the folder, and the back button names the level
    // it returns to.
    menu->ClickRow(RowOf("Plant"));
    EXPECT_EQ(menu->Path(), "Plant");
    EXPECT_EQ(Find<QToolButton>("sbBack")->text(), "<MENU");
    EXPECT_EQ(RowTexts(), std::vector<std::string>{"Boiler"});

    Find<QToolButton>("sbMaster")->click();
    ASSERT_TRUE(Find<QWidget>("MultiView1")->isVisible());
    // Row 0 is now Boiler. Its command opens the sub screen and closes the drawer.
    menu->ClickRow(0);
    EXPECT_FALSE(Find<QWidget>("MultiView1")->isVisible()) << "a menu command closes the drawer";
    ASSERT_TRUE(WaitPage(900));
    EXPECT_EQ(CurrentTab(), Find<QWidget>("tiEdit"));
    // The current file is the command as written, with its case and backslash kept, minus the
    // rename pairs after its first semicolon.
    EXPECT_EQ(form->CurrentFile(), "sub\\Sub.krve");
    EXPECT_EQ(History(), (std::vector<std::string>{"STARTUP.KRVE", "sub\\Sub.krve"}));

    // A graphic screen's jump goes through the menu's published notification.
    ASSERT_TRUE(gJumpNotify);
    // The notification takes a command built from a file name and rename pairs, and enters the
    // history like a menu command.
    gJumpNotify(nullptr, MakeFileCommand("STARTUP.KRVE", {{"A", "B"}}));
    ASSERT_TRUE(WaitPage(800));
    EXPECT_EQ(History(),
              (std::vector<std::string>{"STARTUP.KRVE", "sub\\Sub.krve", "STARTUP.KRVE"}));

    // A back step drops the newest entry, shows the one before it, and leaves the current file
    // empty.
    Find<QToolButton>("sbPrior")->click();
    EXPECT_EQ(PageWidth(), 900);
    EXPECT_EQ(form->CurrentFile(), "") << "a back step empties the current file";
    // Alt+Left performs the same back step from the keyboard.
    QTest::keyClick(form.get(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(PageWidth(), 800);
    EXPECT_EQ(History(), std::vector<std::string>{"STARTUP.KRVE"});

    // With one entry a back step shows nothing new.
    form->InternalLoad("::BACK;ignored", false);
    EXPECT_EQ(PageWidth(), 800);
    EXPECT_EQ(History(), std::vector<std::string>{"STARTUP.KRVE"});
    EXPECT_TRUE(TakeErrorBoxes().isEmpty());
    // Depth 0 means every lock the commands took on the viewer mutex was released.
    EXPECT_EQ(ViewerMutex().Depth(), 0);
}

// One command after the start-up screen: where it leads. Server files are fetched first.
struct TRouteCase {
    std::string label = {};
    std::string cmd = {};
    std::vector<std::string> history = {};  // after STARTUP.KRVE
    const char* tab = nullptr;              // object name of the tab that ends up active
    QString error = {};                     // the message shown, or empty
    const char* view = nullptr;             // object name of the view that shows the document
    std::string curFile = {};               // the current file published to the launcher
    bool cleared = true;                    // the start-up screen was let go
    std::string before = {};                // a command opened first
};

class FormRouting : public FormNavigation, public ::testing::WithParamInterface<TRouteCase> {
protected:
    // Two workbooks from one writer, each with the text [!T1] in the first cell, one in the new
    // format and one in the old.
    void SetUp() override {
        FormNavigation::SetUp();
        TWorkbookWriter w;
        w.SetText(1, 1, 1, "[!T1]");
        for (const auto& [name, format] : {std::pair{"PLANT.XLSX", TWorkbookWriter::wfXlsx},
                                           std::pair{"OLD.XLS", TWorkbookWriter::wfXls}}) {
            const std::vector<uint8_t> bytes = w.Save(format);
            WriteServerFile(name, std::string(bytes.begin(), bytes.end()));
        }
        WriteServerFile("PANEL.KRVG", "1\tPumps\t1\tFlow\t=[!FLOW]\n");
        // Panels over their budgets: not read whole, or refused while read.
        WriteServerFile("BIG.KRVG", std::string(kMaxGridFileBytes + 1, '\t'));
        std::string lines;
        // The loop runs kMaxGridLines + 1 times, one line past the limit, so the panel is refused
        // while it is being read.
        for (size_t i = 0; i <= kMaxGridLines; ++i) lines += "\t\t1\n";
        WriteServerFile("LINES.KRVG", lines);
        // A trend file over its budget is not read whole either.
        WriteServerFile("BIG.KRVT", std::string(static_cast<size_t>(kMaxTrendFileBytes) + 1, ' '));
        WriteFile("xls/plan.xlsx", "sheet");
        // An opener that exits with 0 gives :EXCEL: commands somewhere to go. TearDown removes it
        // before the fixture's own teardown.
        desktop.emplace(dir.Path() / "bin", 0);
    }
    void TearDown() override {
        desktop.reset();
        FormNavigation::TearDown();
    }
    // True while the graphic screen still holds the start-up page with its single Start object.
    bool StartupShown() const {
        const auto& items = form->ScreenView()->Chart()->Page().fItems;
        return items.size() == 1 && items[0]->fName == "Start";
    }
    std::optional<test::TFakeXdgOpen> desktop;
};

TEST_P(FormRouting, ByKind) {
    Login();
    const TRouteCase& c = GetParam();
    // An optional first command, fetched and read in full without errors, sets the scene for cases
    // such as the back step.
    if (!c.before.empty()) {
        form->InternalLoad(c.before, false);
        ASSERT_TRUE(WaitFetch());
        ASSERT_TRUE(TakeErrorBoxes().isEmpty());
    }
    form->InternalLoad(c.cmd, false);
    ASSERT_TRUE(WaitFetch());
    // The expected history is the start-up entry followed by the case's own entries.
    std::vector<std::string> expected{"STARTUP.KRVE"};
    expected.insert(expected.end(), c.history.begin(), c.history.end());
    EXPECT_EQ(History(), expected);
    EXPECT_EQ(CurrentTab(), Find<QWidget>(c.tab));
    const QStringList boxes = TakeErrorBoxes();
    EXPECT_EQ(boxes, c.error.isEmpty() ? QStringList{} : QStringList{c.error})
        << boxes.join("|").toStdString();
    EXPECT_EQ(form->CurrentFile(), c.curFile);
    // cleared being false means the start-up page must still be on the graphic screen.
    EXPECT_EQ(StartupShown(), !c.cleared);
    if (c.view) {
        QWidget* view = Find<QWidget>(c.view);
        ASSERT_NE(view, nullptr) << c.view;
        EXPECT_TRUE(view->isVisible()) << c.view;
    }
    // The graphic screen and the spreadsheet screen take turns on tiEdit.
    if (auto* excel = Find<QWidget>("fExcel")) {
        EXPECT_NE(excel->isVisible(), form->ScreenView()->isVisible());
    }
    // Only :EXCEL: commands reach the desktop opener; every other case must leave its log empty.
    if (c.cmd.starts_with(":EXCEL:")) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !desktop->Opened().empty(); }, 60000));
    } else {
        EXPECT_EQ(desktop->Opened(), "");
    }
    EXPECT_EQ(ViewerMutex().Depth(), 0);
}

// plant.xlsx finds PLANT.XLSX and keeps the name as typed. An oversized panel or trend file keeps
// its entry, while a panel refused for its line count or a failing screen drops it. A lower-case
// :jpg: is taken as a plain file name. A web page sets no current file. :EXCEL: adds no entry and
// leaves the start-up screen. ::BACK after T.KRVT returns to the start-up screen.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FormRouting,
    ::testing::Values(TRouteCase{.label = "AGraphicScreenGoesToTheEditTabWithoutItsRenamePairs",
                                 .cmd = "sub\\Sub.krve;PUMP\tPUMP_2",
                                 .history = {"sub\\Sub.krve"},
                                 .tab = "tiEdit",
                                 .view = "fEdit",
                                 .curFile = "sub\\Sub.krve"},
                      TRouteCase{.label = "AnXlsxWorkbookTakesTheEditTab",
                                 .cmd = "plant.xlsx",
                                 .history = {"plant.xlsx"},
                                 .tab = "tiEdit",
                                 .view = "fExcel",
                                 .curFile = "plant.xlsx"},
                      TRouteCase{.label = "AnXlsWorkbookTakesTheEditTab",
                                 .cmd = "OLD.XLS",
                                 .history = {"OLD.XLS"},
                                 .tab = "tiEdit",
                                 .view = "fExcel",
                                 .curFile = "OLD.XLS"},
                      TRouteCase{.label = "APanelGoesToTheGridTab",
                                 .cmd = "PANEL.KRVG",
                                 .history = {"PANEL.KRVG"},
                                 .tab = "tiGrid",
                                 .view = "lbGrid",
                                 .curFile = "PANEL.KRVG"},
                      TRouteCase{"UnknownExtensionOnlyEntersTheHistory",
                                 "NOTES.TXT",
                                 {"NOTES.TXT"},
                                 "tiEdit",
                                 {},
                                 nullptr,
                                 "NOTES.TXT"},
                      // Not a trend definition: the screen shows no pens and says nothing.
                      TRouteCase{"ATrendGoesToTheTrendTab",
                                 "T.KRVT",
                                 {"T.KRVT"},
                                 "tiTrend",
                                 {},
                                 "FrameFMXTrend1",
                                 "T.KRVT"},
                      TRouteCase{"TheAlarmListGoesToTheAlarmTab",
                                 "LIST.KRVALARM",
                                 {"LIST.KRVALARM"},
                                 "tiAlarm",
                                 {},
                                 "TFrameAlarm1",
                                 "LIST.KRVALARM"},
                      TRouteCase{"AMissingFileKeepsItsEntry",
                                 "GONE.KRVE",
                                 {"GONE.KRVE"},
                                 "tiEdit",
                                 "Cannot open file \"GONE.KRVE\". No such file or directory",
                                 nullptr,
                                 "GONE.KRVE"},
                      TRouteCase{"APanelOverItsSizeIsNotRead",
                                 "BIG.KRVG",
                                 {"BIG.KRVG"},
                                 "tiEdit",
                                 "Cannot open file \"BIG.KRVG\". File too large",
                                 nullptr,
                                 "BIG.KRVG"},
                      TRouteCase{"ATrendFileOverItsSizeIsNotRead",
                                 "BIG.KRVT",
                                 {"BIG.KRVT"},
                                 "tiEdit",
                                 "Cannot open file \"BIG.KRVT\". File too large",
                                 nullptr,
                                 "BIG.KRVT"},
                      TRouteCase{"APanelOverItsLinesIsRefused",
                                 "LINES.KRVG",
                                 {},
                                 "tiEdit",
                                 "LINES.KRVG: The panel file has more than 10000 lines",
                                 nullptr,
                                 "LINES.KRVG"},
                      TRouteCase{"AFailingScreenDropsItsEntry",
                                 "BROKEN.KRVE",
                                 {},
                                 "tiEdit",
                                 "BROKEN.KRVE: ERROR",
                                 nullptr,
                                 "BROKEN.KRVE"},
                      TRouteCase{"ALowerCasePrefixIsAFileName",
                                 ":jpg:pics/a.png",
                                 {":jpg:pics/a.png"},
                                 "tiEdit",
                                 "Cannot open file \":jpg:pics/a.png\". Permission denied",
                                 nullptr,
                                 ":jpg:pics/a.png"},
                      TRouteCase{.label = "AnImageIsFetchedOntoTheDocumentTab",
                                 .cmd = ":JPG:pics/a.png",
                                 .history = {":JPG:pics/a.png"},
                                 .tab = "tiJPG",
                                 .view = "ImageViewer1",
                                 .curFile = ":JPG:pics/a.png"},
                      TRouteCase{.label = "APdfIsFetchedOntoTheDocumentTab",
                                 .cmd = ":PDF:docs/m.pdf",
                                 .history = {":PDF:docs/m.pdf"},
                                 .tab = "tiJPG",
                                 .view = "PdfView1",
                                 .curFile = ":PDF:docs/m.pdf"},
                      TRouteCase{.label = "AWebPageHasNoCurrentFile",
                                 .cmd = "::URL http://plant.example/a",
                                 .history = {"::URL http://plant.example/a"},
                                 .tab = "tiJPG",
                                 .view = "WebBrowser1"},
                      // Handed to the desktop: the window stays as it was.
                      TRouteCase{.label = "ASpreadsheetOnTheServerGoesToTheDesktop",
                                 .cmd = ":EXCEL:xls/plan.xlsx",
                                 .tab = "tiEdit",
                                 .view = "fEdit",
                                 .curFile = "STARTUP.KRVE",
                                 .cleared = false},
                      TRouteCase{.label = "BackIsABackStepWhateverFollows",
                                 .cmd = "::BACK;ignored",
                                 .tab = "tiEdit",
                                 .view = "fEdit",
                                 .cleared = false,
                                 .before = "T.KRVT"}),
    [](const auto& info) { return info.param.label; });

// Back first steps down through the trend's own tabs before leaving: from tab 2 to tab 1, then to
// tab 0, and only then does the history step leave the trend.
TEST_F(FormNavigation, TheBackStepAsksTheTrendScreenFirst) {
    Login();
    form->InternalLoad("T.KRVT", false);
    auto* trend = Find<TFrameFMXTrend>("FrameFMXTrend1");
    ASSERT_NE(trend, nullptr);
    trend->Tabs()->setCurrentIndex(2);  // the tag browser
    form->sbPriorClick();
    EXPECT_EQ(trend->Tabs()->currentIndex(), 1);
    EXPECT_EQ(History(), (std::vector<std::string>{"STARTUP.KRVE", "T.KRVT"}));
    EXPECT_EQ(CurrentTab(), Find<QWidget>("tiTrend"));
    form->sbPriorClick();
    EXPECT_EQ(trend->Tabs()->currentIndex(), 0);
    form->sbPriorClick();
    EXPECT_EQ(History(), std::vector<std::string>{"STARTUP.KRVE"});
    EXPECT_EQ(CurrentTab(), Find<QWidget>("tiEdit"));
    EXPECT_EQ(ViewerMutex().Depth(), 0);
}

// Another viewer's login holds the mutex: commands wait, in order, with the window free.
TEST_F(FormNavigation, CommandsWaitForAnotherViewersLoginWithoutBlocking) {
    Login();
    // TOtherViewer holds the shared viewer mutex, as another viewer's login would.
    TOtherViewer other;
    form->InternalLoad("T.KRVT", false);
    form->sbPriorClick();
    // GaveUp being false is taken to mean the form did not block the event loop while waiting for
    // the mutex.
    EXPECT_FALSE(other.GaveUp()) << "the window was blocked";
    QTest::qWait(200);
    // Both commands are still queued, so the history and the tab are unchanged.
    EXPECT_TRUE(form->LoadWaiting());
    EXPECT_EQ(History(), std::vector<std::string>{"STARTUP.KRVE"});
    EXPECT_EQ(CurrentTab(), Find<QWidget>("tiEdit"));
    other.Release();
    EXPECT_FALSE(other.GaveUp());
    // After the release the queued commands run in order: the trend opens, then the back step
    // leaves it, so the end state matches the start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->LoadWaiting(); }, 60000));
    // The trend opened, then the back step returned from it.
    EXPECT_EQ(History(), std::vector<std::string>{"STARTUP.KRVE"});
    EXPECT_EQ(CurrentTab(), Find<QWidget>("tiEdit"));
    EXPECT_EQ(ViewerMutex().Depth(), 0);
}

TEST_F(FormNavigation, TheTrendScreenKeepsItsDefinitionWhileOtherDocumentsShow) {
    // A trend definition with one pen on tag FLOW and a range of 3, to check that it survives
    // other documents.
    WriteServerFile("P.KRVT",
                    "<KorvaneTrend><Items><Item Caption=\"Flow\" Tag=\"FLOW\"/></Items>"
                    "<Range>3</Range></KorvaneTrend>");
    Login();
    form->InternalLoad("P.KRVT", false);
    auto* trend = Find<TFrameFMXTrend>("FrameFMXTrend1");
    ASSERT_NE(trend, nullptr);
    ASSERT_EQ(trend->PenList()->count(), 1);
    form->InternalLoad("STARTUP.KRVE", false);
    EXPECT_EQ(CurrentTab(), Find<QWidget>("tiEdit"));
    // The same trend frame remains after another document takes the tab, with its pen and range
    // intact.
    EXPECT_EQ(Find<TFrameFMXTrend>("FrameFMXTrend1"), trend);
    EXPECT_EQ(trend->PenList()->count(), 1);
    EXPECT_EQ(trend->Document().Def().fRange, 3);
}

TEST_F(FormNavigation, AnImageAndAPdfAreFetchedFromTheServerAndSteppedBackTo) {
    Login();
    form->resize(900, 700);
    form->InternalLoad(":JPG:pics/b.png", false);
    ASSERT_TRUE(WaitFetch());
    EXPECT_EQ(CurrentTab(), Find<QWidget>("tiJPG"));
    TImageViewer* image = form->ImageView();
    ASSERT_TRUE(image->isVisible()) << TakeErrorBoxes().join("|").toStdString();
    EXPECT_EQ(image->Image().size(), QSize(200, 100));
    // The image fits the viewer: its scale equals what FitScale gives for the viewer's size and
    // the 200 x 100 picture.
    EXPECT_DOUBLE_EQ(image->Scale(), FitScale(image->width(), image->height(), 200, 100));
    EXPECT_EQ(form->CurrentFile(), ":JPG:pics/b.png");

    form->InternalLoad(":PDF:docs/m.pdf", false);
    ASSERT_TRUE(WaitFetch());
    // Showing the PDF hides the image view, which shares the document tab.
    EXPECT_FALSE(image->isVisible());
    EXPECT_EQ(form->PdfDocument()->status(), QPdfDocument::Status::Ready);
    EXPECT_EQ(form->PdfDocument()->pageCount(), 1);
    EXPECT_TRUE(Find<QWidget>("PdfView1")->isVisible());
    EXPECT_EQ(History(),
              (std::vector<std::string>{"STARTUP.KRVE", ":JPG:pics/b.png", ":PDF:docs/m.pdf"}));

    // The back step returns to the picture; WaitFetch lets it be fetched and read again before the
    // checks.
    form->sbPriorClick();
    ASSERT_TRUE(WaitFetch());
    EXPECT_TRUE(image->isVisible());
    EXPECT_EQ(History(), (std::vector<std::string>{"STARTUP.KRVE", ":JPG:pics/b.png"}));

    // A file the server does not have leaves everything as it was, and says so.
    form->InternalLoad(":PDF:docs/none.pdf", false);
    ASSERT_TRUE(WaitFetch());
    EXPECT_EQ(History(), (std::vector<std::string>{"STARTUP.KRVE", ":JPG:pics/b.png"}));
    EXPECT_EQ(TakeErrorBoxes(),
              QStringList{"The document \"docs/none.pdf\" could not be fetched from the server."});
}

TEST_F(FormNavigation, APdfThatIsNoPdfShowsTheNotFoundMessage) {
    // Bytes that are not a PDF fail to load and their entry is dropped. The message starts with a
    // file URL and ends with "<<".
    WriteFile("docs/bad.pdf", "not a pdf");
    Login();
    form->InternalLoad(":PDF:docs/bad.pdf", false);
    ASSERT_TRUE(WaitFetch());
    const QStringList boxes = TakeErrorBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("PDF not Found >>file:///")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].endsWith("<<"));
    EXPECT_EQ(History(), std::vector<std::string>{"STARTUP.KRVE"});
}

// A form filled in by its writer shows its field's value, as PDF programs show it.
TEST_F(FormNavigation, APdfShowsItsFilledFormField) {
    WriteFile("docs/form.pdf", test::AnnotatedPdf(test::TPdfAnnot::FilledField));
    Login();
    form->InternalLoad(":PDF:docs/form.pdf", false);
    ASSERT_TRUE(WaitFetch());
    ASSERT_EQ(form->PdfDocument()->pageCount(), 1);
    // The page is rendered as it would be on paper and must show the filled field's box.
    EXPECT_TRUE(test::ShowsFilledFieldBox(test::PdfPageOnPaper(form->PdfDocument())));
    EXPECT_EQ(History().back(), ":PDF:docs/form.pdf");
    EXPECT_TRUE(TakeErrorBoxes().isEmpty());
}

// Pictures past Qt's own allocation limit are decoded at the screen's size; what is no
// picture is refused with the name the operator opened it by, not its cached copy's path.
TEST_F(FormNavigation, LargePicturesAreShownScaledAndANonPictureIsNamedAsOpened) {
    // none.png holds no picture at all.
    WriteFile("pics/huge.png", LargeRgbPng(10000, 10000));
    WriteFile("pics/drawing.png", LargeRgbPng(8000, 6000));
    WriteFile("pics/none.png", "no picture at all");
    // A bitmap reader cannot scale while decoding: 12,000 x 12,000 declared in 54 bytes.
    std::string bmp = "BM";
    // Appends v in little-endian order using the given number of bytes, the byte order of bitmap
    // headers.
    auto le = [&bmp](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) bmp.push_back(static_cast<char>(v >> (8 * i)));
    };
    // Fourteen fields of 4 or 2 bytes plus the two-byte signature make 54 bytes, and no pixel data
    // follows them.
    le(54, 4), le(0, 4), le(54, 4), le(40, 4), le(12000, 4), le(12000, 4), le(1, 2), le(24, 2);
    le(0, 4), le(0, 4), le(2835, 4), le(2835, 4), le(0, 4), le(0, 4);
    WriteFile("pics/vast.bmp", bmp);
    Login();
    const struct {
        const char* cmd;
        QSize full;
        const char* error;
    } cases[] = {
        {":JPG:pics/huge.png", {10000, 10000}, nullptr},
        {":JPG:pics/drawing.png", {8000, 6000}, nullptr},
        {":JPG:pics/none.png", {}, "pics/none.png: the image cannot be read"},
        {":JPG:pics/vast.bmp",
         {},
         "pics/vast.bmp: the picture is too large to show (12000 x 12000 pixels)"},
    };
    // The room is the screen's size in device pixels, but never less than 1920 x 1080.
    const QScreen* screen = form->screen();
    const QSize room = (QSizeF(screen->size()) * screen->devicePixelRatio())
                           .toSize()
                           .expandedTo(QSize(1920, 1080));
    for (const auto& c : cases) {
        // Clearing first stops a failing case from passing on the previous picture.
        form->ImageView()->Clear();
        form->InternalLoad(c.cmd, false);
        ASSERT_TRUE(WaitFetch()) << c.cmd;
        const QStringList boxes = TakeErrorBoxes();
        const QImage& shown = form->ImageView()->Image();
        if (c.error) {
            EXPECT_EQ(boxes, QStringList{c.error}) << c.cmd;
            EXPECT_TRUE(shown.isNull()) << c.cmd;
            continue;
        }
        EXPECT_TRUE(boxes.isEmpty()) << c.cmd << ": " << boxes.join("|").toStdString();
        ASSERT_FALSE(shown.isNull()) << c.cmd;
        // Pictures are decoded at the room's size, keeping their aspect ratio. In a 1920 x 1080
        // room, the 10000 x 10000 picture becomes 1080 x 1080 and the 8000 x 6000 one becomes 1440
        // x 1080.
        EXPECT_EQ(shown.size(), c.full.scaled(room, Qt::KeepAspectRatio)) << c.cmd;
        // Red must remain at the left edge and blue at the top right after scaling, so the picture
        // was scaled whole and not cropped.
        EXPECT_EQ(shown.pixelColor(2, shown.height() / 2), QColor(Qt::red)) << c.cmd;
        EXPECT_EQ(shown.pixelColor(shown.width() - 3, 2), QColor(Qt::blue)) << c.cmd;
        EXPECT_TRUE(form->ImageView()->isVisible()) << c.cmd;
    }
    // DecodeSize keeps a picture that already fits the room at its own size.
    EXPECT_EQ(DecodeSize(QSize(300, 200), room), QSize(300, 200)) << "a small one stays";
}

// Big documents are read on a worker: a running-total log whose calculation takes about a
// second, a picture of 10,000 x 10,000 pixels. The worker may be held at a gate after its
// read.
class FormBigDocument : public FormNavigation {
protected:
    void SetUp() override {
        FormNavigation::SetUp();
        // 5000 rows of running totals make a calculation of about a second.
        const std::vector<uint8_t> log = RunningTotalsXlsx(5000);
        WriteServerFile("LOG.XLSX", std::string(log.begin(), log.end()));
        TWorkbookWriter w;
        // =6*7 gives 42, which WinsOverABigOneBeingRead checks.
        w.SetInput(1, 1, 1, "=6*7");
        const std::vector<uint8_t> small = w.Save(TWorkbookWriter::wfXlsx);
        WriteServerFile("SMALL.XLSX", std::string(small.begin(), small.end()));
        WriteFile("pics/huge.png", LargeRgbPng(10000, 10000));
        // Every workbook the form opens gets an engine tied to the shared sheet gate.
        hooks.makeSheetEngine = [gate = sheetGate] { return std::make_unique<TGatedEngine>(gate); };
        // Decodes as the form would, then passes the gate. The gate can hold the worker there, and
        // it records whether it was reached on the window's thread.
        hooks.decodePicture = [gate = pictureGate](const QString& path, const QSize& screen,
                                                   QImage& image) {
            const QString why = DecodePicture(path, screen, image);
            gate->Pass(test::TGate::gOpen);
            return why;
        };
    }
    void TearDown() override {
        // Opening both gates lets any held worker finish before the form is torn down.
        sheetGate->Open();
        pictureGate->Open();
        FormNavigation::TearDown();
    }
    bool Busy() const { return form->FetchRunning() || form->DocumentLoading(); }
    // Until the document is read (the sanitizer build reads slowly).
    bool WaitRead() {
        // Two minutes, because a sanitizer build reads slowly.
        return QTest::qWaitFor([&] { return !Busy(); }, 120000);
    }
    // The longest pause of the window's event loop while the document is fetched and read.
    qint64 LongestPause() {
        return test::LongestPause([this] { return Busy(); }, 120000);
    }

    std::shared_ptr<TEngineGate> sheetGate = std::make_shared<TEngineGate>();
    std::shared_ptr<test::TGate> pictureGate = std::make_shared<test::TGate>();
};

// The worker reads the document, then waits at a gate for as long as the test likes: the
// window runs meanwhile (had the read run on the window's thread, it would have met the
// gate there) and never stands still for a second.
TEST_F(FormBigDocument, TheWindowRunsWhileItIsRead) {
    Login();
    for (const auto& [cmd, tab, gate] :
         {std::tuple<const char*, const char*, test::TGate*>{"LOG.XLSX", "tiEdit", sheetGate.get()},
          std::tuple<const char*, const char*, test::TGate*>{":JPG:pics/huge.png", "tiJPG",
                                                             pictureGate.get()}}) {
        // gOpen is the point to hold at: right after the read.
        gate->at = test::TGate::gOpen;
        form->InternalLoad(cmd, false);
        // Waits until the worker is held at the gate, or stops early if the gate was reached on
        // the window's thread.
        const qint64 reading =
            test::LongestPause([&] { return !gate->Held() && !gate->OnWindow(); }, 120000);
        ASSERT_FALSE(gate->OnWindow()) << cmd << ": read on the window's thread";
        ASSERT_TRUE(gate->Held()) << cmd;
        int turns = 0;
        // Twenty more loop turns while the worker is held show that the window keeps running.
        const qint64 held = test::LongestPause([&] { return ++turns < 20; }, 120000);
        EXPECT_TRUE(Busy()) << cmd;
        gate->Open();
        // The worst of three pauses: before the gate, while held, and from opening the gate until
        // the read ends.
        const qint64 pause = std::max({reading, held, LongestPause()});
        ASSERT_FALSE(Busy()) << cmd;
        EXPECT_LT(pause, 1000) << cmd << ": the window stood still";
        EXPECT_TRUE(TakeErrorBoxes().isEmpty()) << cmd;
        EXPECT_EQ(History().back(), cmd);
        EXPECT_EQ(CurrentTab(), Find<QWidget>(tab)) << cmd;
    }
    TKRVExcel* excel = Find<TKRVExcel>("fExcel");
    // Showing the picture after the workbook closed the workbook's engine.
    EXPECT_FALSE(excel->Model().Engine().IsOpen()) << "the picture let the workbook go";
    EXPECT_FALSE(form->ImageView()->Image().isNull());
}

// A document opened while a big one is read wins: the late one is neither shown nor
// recorded as shown (a project file is recorded when it is asked for, as before).
struct TNewerCase {
    std::string first, newer;
    const char* tab;
    std::vector<std::string> history;
};

class FormNewerDocument : public FormBigDocument,
                          public ::testing::WithParamInterface<TNewerCase> {};

TEST_P(FormNewerDocument, WinsOverABigOneBeingRead) {
    const TNewerCase& c = GetParam();
    Login();
    form->InternalLoad(c.first, false);
    // The newer command is given only once the first document is being read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->DocumentLoading(); }, 120000));
    form->InternalLoad(c.newer, false);
    ASSERT_TRUE(WaitRead());
    // A short wait lets any late result of the first read arrive, where it would show as a box or
    // a change of view.
    QTest::qWait(50);
    EXPECT_TRUE(TakeErrorBoxes().isEmpty());
    EXPECT_EQ(History(), c.history);
    EXPECT_EQ(CurrentTab(), Find<QWidget>(c.tab));
    TKRVExcel* excel = Find<TKRVExcel>("fExcel");
    if (c.newer == "SMALL.XLSX") {
        EXPECT_TRUE(excel->isVisible());
        // The newer workbook is the one shown: its single cell holds 42 and it has one row, not
        // the 5000 of the log.
        EXPECT_EQ(excel->Model().Engine().CellValue(1, 1, 1).number, 42.0);
        EXPECT_EQ(excel->Model().Engine().RowCount(1), 1);
    } else if (c.newer == ":JPG:pics/a.png") {
        EXPECT_EQ(form->ImageView()->Image().size(), QSize(20, 20));
        EXPECT_TRUE(form->ImageView()->isVisible());
    } else {
        ASSERT_TRUE(WaitPage(900));
        EXPECT_TRUE(form->ScreenView()->isVisible());
        EXPECT_FALSE(form->ImageView()->isVisible());
        EXPECT_TRUE(form->ImageView()->Image().isNull());
        // Checked only if the spreadsheet frame exists.
        if (excel) {
            EXPECT_FALSE(excel->isVisible());
            EXPECT_FALSE(excel->Model().Engine().IsOpen()) << "the late workbook was freed";
        }
    }
}

// LOG.XLSX is a project file, so it stays in the history behind the newer command. huge.png comes
// from the server files, so it leaves no entry when a newer command wins.
INSTANTIATE_TEST_SUITE_P(
    Documents, FormNewerDocument,
    ::testing::Values(
        TNewerCase{
            "LOG.XLSX", "SUB\\SUB.KRVE", "tiEdit", {"STARTUP.KRVE", "LOG.XLSX", "SUB\\SUB.KRVE"}},
        TNewerCase{"LOG.XLSX", "SMALL.XLSX", "tiEdit", {"STARTUP.KRVE", "LOG.XLSX", "SMALL.XLSX"}},
        TNewerCase{
            ":JPG:pics/huge.png", "SUB\\SUB.KRVE", "tiEdit", {"STARTUP.KRVE", "SUB\\SUB.KRVE"}},
        TNewerCase{":JPG:pics/huge.png",
                   ":JPG:pics/a.png",
                   "tiJPG",
                   {"STARTUP.KRVE", ":JPG:pics/a.png"}}));

// The window closes cleanly while a big document is read: its result is dropped with the
// screens; a workbook's worker is not waited for, it finishes and frees the workbook after.
TEST_F(FormBigDocument, TheWindowClosesCleanlyWhileOneIsRead) {
    // Each pass logs in afresh, because the form is destroyed at the end of the pass.
    for (const char* cmd : {"LOG.XLSX", ":JPG:pics/huge.png"}) {
        Login();
        form->InternalLoad(cmd, false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->DocumentLoading(); }, 120000)) << cmd;
        form->close();
        form.reset();
        // The form is gone but the workbook's worker may still be running; WaitForSheetWork waits
        // for it to finish.
        EXPECT_TRUE(WaitForSheetWork(std::chrono::minutes(2))) << cmd;
        QTest::qWait(50);
        EXPECT_TRUE(TakeErrorBoxes().isEmpty()) << cmd;
    }
}

TEST_F(FormNavigation, AWebPageStopsAtItsSemicolonAndComesBackWithoutANewEntry) {
    Login();
    // Everything from the first semicolon on is cut from the address, while the history keeps the
    // whole command.
    form->InternalLoad("::URL http://plant.example/a?x=1;tail", false);
    ASSERT_EQ(browsed.size(), 1u);
    EXPECT_EQ(browsed[0], QUrl("http://plant.example/a?x=1"));
    EXPECT_EQ(CurrentTab(), Find<QWidget>("tiJPG"));
    EXPECT_EQ(form->CurrentFile(), "");
    EXPECT_EQ(History(),
              (std::vector<std::string>{"STARTUP.KRVE", "::URL http://plant.example/a?x=1;tail"}));
    QWidget* web = Find<QWidget>("WebBrowser1");
    ASSERT_NE(web, nullptr);
    EXPECT_TRUE(web->isVisible());

    // The drawer takes the page away while it is open and reloads it when it closes.
    Find<QToolButton>("sbMaster")->click();
    // The open drawer hides the page. Closing it shows the page again and navigates once more,
    // which is the second logged address.
    EXPECT_FALSE(web->isVisible());
    form->CloseDrawer();
    EXPECT_TRUE(web->isVisible());
    EXPECT_EQ(browsed.size(), 2u);

    // Another document hides the page. The back step shows it again and navigates to the same
    // address without adding an entry.
    form->InternalLoad("STARTUP.KRVE", false);
    EXPECT_FALSE(web->isVisible());
    form->sbPriorClick();
    EXPECT_TRUE(web->isVisible());
    EXPECT_EQ(browsed.back(), QUrl("http://plant.example/a?x=1"));
    EXPECT_EQ(History(),
              (std::vector<std::string>{"STARTUP.KRVE", "::URL http://plant.example/a?x=1;tail"}));
}

TEST_F(FormNavigation, ServerFolderRowsAreListedLiveAndClickedFilesOpen) {
    Login();
    TFrameMenu* menu = form->Menu();
    menu->ClickRow(RowOf("Photos"));
    EXPECT_EQ(menu->Path(), "Photos");
    // Listed off the window's thread: the rows come when the listing is in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->Listing(); }, 60000));
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"alpha", "Zeta", "b.png", "a.png"}));
    const auto& rows = menu->Rows();
    // Folder rows carry tag -1 and are 30 px high; picture rows carry the image icon and are 100
    // px high.
    EXPECT_EQ(rows[0].tag, -1);
    EXPECT_EQ(rows[2].icon, miImageFile);
    auto* list = Find<QListWidget>("ksTableView1");
    EXPECT_EQ(list->item(2)->sizeHint().height(), 100);
    EXPECT_EQ(list->item(0)->sizeHint().height(), 30);

    // Entering Zeta lists that folder in turn, and the back button now names Photos.
    menu->ClickRow(RowOf("Zeta"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->Listing(); }, 60000));
    EXPECT_EQ(RowTexts(), std::vector<std::string>{"c.png"});
    EXPECT_EQ(Find<QToolButton>("sbBack")->text(), "<Photos");
    menu->ClickRow(0);
    // Gives the event loop one short turn before WaitFetch checks the flags.
    QTest::qWait(1);
    ASSERT_TRUE(WaitFetch());
    EXPECT_EQ(form->CurrentFile(), ":JPG:pics/Zeta/c.png");
    EXPECT_EQ(form->ImageView()->Image().size(), QSize(10, 10));

    // Each listing names the entry's whole command, with the sub-folders entered.
    std::vector<std::string> listed;
    // Requests with command 0x9001 are the listings. The counted text in each body is the whole
    // command: prefix, then the folder with a trailing slash.
    for (const auto& r : server.Requests()) {
        if (r.command == 0x9001) listed.push_back(test::TFrameReader(r.body).CountedText());
    }
    EXPECT_EQ(listed, (std::vector<std::string>{":JPG:pics/", ":JPG:pics/Zeta/"}));

    // Two back steps lead from Zeta to the top, where the header reads MENU and the back button is
    // hidden.
    Find<QToolButton>("sbBack")->click();
    Find<QToolButton>("sbBack")->click();
    EXPECT_EQ(menu->Path(), "");
    EXPECT_EQ(Find<QLabel>("Label1")->text(), "MENU");
    EXPECT_TRUE(Find<QToolButton>("sbBack")->isHidden());
}

TEST_F(FormNavigation, SpreadsheetsGoToTheDesktopWithoutHistory) {
    WriteFile("xls/plan.xlsx", "sheet");
    WriteFile("xls/run.sh", "#!/bin/sh");
    Login();
    // The desktop opens the workbook, finds no program for it, or has no launcher at all:
    // the last two say so, naming the file.
    const struct {
        // Exit code 0 opens the file without a message. Exit code 3 means no program was found,
        // and having no opener at all gives the same message.
        std::optional<int> exitCode;
        const char* why;
    } cases[] = {{0, nullptr},
                 {3, "No program that opens spreadsheet files was found."},
                 {std::nullopt, "No program that opens spreadsheet files was found."}};
    int n = 0;
    for (const auto& c : cases) {
        test::TFakeXdgOpen desktop(dir.Path() / ("bin" + std::to_string(n++)), c.exitCode);
        form->InternalLoad(":EXCEL:xls/plan.xlsx", false);
        ASSERT_TRUE(WaitFetch());
        QStringList boxes;
        if (c.exitCode) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.Opened().empty(); }, 60000));
            // The opener receives a path that ends with the file's name.
            EXPECT_TRUE(QString::fromStdString(desktop.Opened()).trimmed().endsWith("plan.xlsx"));
        }
        if (c.why) {
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return !(boxes += TakeErrorBoxes()).isEmpty(); }, 60000));
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_TRUE(boxes[0].startsWith("Cannot open file \"")) << boxes[0].toStdString();
            EXPECT_TRUE(boxes[0].contains("plan.xlsx\". ")) << boxes[0].toStdString();
            EXPECT_TRUE(boxes[0].endsWith(c.why)) << boxes[0].toStdString();
        } else {
            QTest::qWait(100);
            EXPECT_TRUE(TakeErrorBoxes().isEmpty());
        }
    }
    // The shell script is refused before the opener runs: one message, nothing opened, and no
    // :EXCEL: command ever entered the history.
    test::TFakeXdgOpen desktop(dir.Path() / "bin-script", 0);
    form->InternalLoad(":EXCEL:xls/run.sh", false);
    ASSERT_TRUE(WaitFetch());
    EXPECT_EQ(TakeErrorBoxes().size(), 1) << "the script is refused";
    EXPECT_EQ(desktop.Opened(), "");
    EXPECT_EQ(History(), std::vector<std::string>{"STARTUP.KRVE"});
    EXPECT_EQ(CurrentTab(), Find<QWidget>("tiEdit"));
}

TEST_F(FormNavigation, DoneClosesTheDrawerLogoutLogsOutAndTheOrientationIsStored) {
    Login();
    Find<QToolButton>("sbMaster")->click();
    ASSERT_TRUE(Find<QWidget>("MultiView1")->isVisible());
    // Done closes the drawer without running a command, so the history is unchanged.
    Find<QToolButton>("sbEnd")->click();
    EXPECT_FALSE(Find<QWidget>("MultiView1")->isVisible());
    EXPECT_EQ(History(), std::vector<std::string>{"STARTUP.KRVE"});

    // Each click moves to the next orientation, 1, then 2, then back to 0, and stores it as DIR in
    // SECTION of the ini text; the other keys are kept.
    for (const char* dir : {"1", "2", "0"}) {
        Find<QToolButton>("spDir")->click();
        EXPECT_EQ(TIniFile::Parse(IniText()).ReadString("SECTION", "DIR"), dir);
    }
    EXPECT_EQ(TIniFile::Parse(IniText()).ReadString("SECTION", "CUSTOMER"), "C1")
        << "the other keys stay";

    // The side menu's button (the alarm screen has one of the same name).
    form->Menu()->findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->click();
    EXPECT_EQ(CurrentTab(), Find<QWidget>("tiLogin"));
    EXPECT_EQ(form->History().Size(), 0u);
    EXPECT_EQ(Find<QListWidget>("ksTableView1")->count(), 0);
    EXPECT_EQ(form->ScreenView()->Chart()->Page().fItems.size(), 0u);
}

TEST_F(FormNavigation, WorkbooksShowOnTheSpreadsheetScreenAndUnreadableOnesFailCleanly) {
    TWorkbookWriter w;
    w.SetText(1, 1, 1, "[!T1]");
    // A1 holds a tag, which is blank until its value arrives, so LEN gives 0 and the formula gives
    // 1.
    w.SetInput(1, 1, 2, "=LEN(A1)+1");
    for (const auto& [name, format] : {std::pair{"PLANT.XLSX", TWorkbookWriter::wfXlsx},
                                       std::pair{"OLD.XLS", TWorkbookWriter::wfXls}}) {
        const std::vector<uint8_t> bytes = w.Save(format);
        WriteServerFile(name, std::string(bytes.begin(), bytes.end()));
    }
    // Starts with the ZIP signature but holds no workbook. The read fails with a message and adds
    // no history entry.
    WriteServerFile("BAD.XLSX", "PK\x03\x04 no workbook");
    Login();
    for (const char* name : {"plant.xlsx", "OLD.XLS"}) {
        form->InternalLoad(name, false);
        ASSERT_TRUE(WaitFetch());
        EXPECT_TRUE(TakeErrorBoxes().isEmpty()) << name;
        EXPECT_EQ(CurrentTab(), Find<QWidget>("tiEdit"));
        TKRVExcel* excel = Find<TKRVExcel>("fExcel");
        ASSERT_NE(excel, nullptr);
        // The spreadsheet screen lives in the same screen page as the graphic screen.
        EXPECT_EQ(excel->parentWidget(), form->ScreenPage());
        EXPECT_TRUE(excel->isVisible());
        EXPECT_FALSE(form->ScreenView()->isVisible());
        // The tag has no value yet: its cell is blank and the formula sees that.
        EXPECT_EQ(excel->Model().Engine().CellValue(1, 1, 2).number, 1.0) << name;
        EXPECT_FALSE(excel->Image().isNull());
    }
    form->InternalLoad("BAD.XLSX", false);
    ASSERT_TRUE(WaitFetch());
    EXPECT_EQ(TakeErrorBoxes(), QStringList{"BAD.XLSX: the workbook cannot be read"});
    EXPECT_EQ(History(), (std::vector<std::string>{"STARTUP.KRVE", "plant.xlsx", "OLD.XLS"}));

    // A graphic screen takes the tab back; the workbook was let go.
    form->InternalLoad("STARTUP.KRVE", false);
    // Both waits are needed: the page must show, and the workbook must be released.
    ASSERT_TRUE(WaitPage(800));
    ASSERT_TRUE(WaitFetch());
    EXPECT_TRUE(form->ScreenView()->isVisible());
    EXPECT_FALSE(Find<TKRVExcel>("fExcel")->isVisible());
    EXPECT_FALSE(Find<TKRVExcel>("fExcel")->Model().Engine().IsOpen());
}

// A logged-out viewer keeps no live subscription under the old login, whichever screen
// had one.
class FormLogoutRelease : public FormNavigation,
                          public ::testing::WithParamInterface<std::string> {};

// Each screen kind must open a live subscription after login and drop it on logout, after which
// the panel's model has no connection.
TEST_P(FormLogoutRelease, LogoutEndsTheScreensSubscription) {
    using namespace std::chrono_literals;
    TWorkbookWriter w;
    w.SetText(1, 1, 1, "[!FLOW]");
    const std::vector<uint8_t> book = w.Save(TWorkbookWriter::wfXlsx);
    WriteServerFile("LIVE.XLSX", std::string(book.begin(), book.end()));
    WriteServerFile("LIVE.KRVG", "1\tPumps\t1\tFlow\t=[!FLOW]\n");
    server.Data().live = {{"[!FLOW]", 12.25}};
    Login();
    form->InternalLoad(GetParam(), false);
    ASSERT_TRUE(WaitFetch());
    ASSERT_TRUE(TakeErrorBoxes().isEmpty());
    ASSERT_TRUE(server.WaitForSubscribers(1, 60s));
    Find<QToolButton>("btnLogout")->click();
    EXPECT_TRUE(server.WaitForSubscribers(0, 60s));
    EXPECT_EQ(form->GridView()->Model().Comm(), nullptr);
    EXPECT_EQ(CurrentTab(), Find<QWidget>("tiLogin"));
}

INSTANTIATE_TEST_SUITE_P(Screens, FormLogoutRelease, ::testing::Values("LIVE.KRVG", "LIVE.XLSX"),
                         [](const auto& info) {
                             // Each test is named after its file's extension, KRVG or XLSX.
                             return info.param.substr(info.param.find('.') + 1);
                         });

// A server file that arrives after the logout is not shown: the login tab stays.
TEST_F(FormNavigation, AFetchThatEndsAfterLogoutShowsNothing) {
    // 20000 bytes of 'x': slow to send, and not a picture if it were ever shown.
    WriteFile("pics/slow.png", std::string(20000, 'x'));
    Login();
    test::TFaults slow;
    // Small pieces slow the transfer, so the logout arrives while the fetch is still running.
    slow.pieceSize = 100;  // about 0.4 s for the file
    server.SetFaults(slow);
    form->InternalLoad(":JPG:pics/slow.png", false);
    ASSERT_TRUE(form->FetchRunning());
    Find<QToolButton>("btnLogout")->click();
    // After the fetch ends, the login tab stays and no message appears; the logout had emptied the
    // history.
    ASSERT_TRUE(WaitFetch());
    QTest::qWait(50);
    EXPECT_EQ(CurrentTab(), Find<QWidget>("tiLogin"));
    EXPECT_TRUE(TakeErrorBoxes().isEmpty());
    EXPECT_EQ(form->History().Size(), 0u);
}

// A command given while a server file is still on its way wins: that file is not shown,
// and a second server file is fetched after it instead of being dropped.
struct TLaterCase {
    std::string cmd;
    const char* tab;
};

class FormLaterCommand : public FormNavigation, public ::testing::WithParamInterface<TLaterCase> {};

// A second command given while the slow file is still being fetched becomes the newest entry, and
// the slow file adds none.
TEST_P(FormLaterCommand, WinsOverASlowServerFile) {
    WriteFile("pics/slow.png", std::string(20000, 'x'));
    Login();
    test::TFaults slow;
    slow.pieceSize = 100;  // about 0.4 s for the file
    server.SetFaults(slow);
    form->InternalLoad(":JPG:pics/slow.png", false);
    ASSERT_TRUE(form->FetchRunning());
    form->InternalLoad(GetParam().cmd, false);
    ASSERT_TRUE(WaitFetch());
    QTest::qWait(50);
    EXPECT_EQ(History(), (std::vector<std::string>{"STARTUP.KRVE", GetParam().cmd}));
    EXPECT_EQ(CurrentTab(), Find<QWidget>(GetParam().tab));
    // Had the slow file been shown, its bytes would have raised an error box.
    EXPECT_TRUE(TakeErrorBoxes().isEmpty()) << "the slow file is no picture and was not shown";
}

INSTANTIATE_TEST_SUITE_P(Commands, FormLaterCommand,
                         ::testing::Values(TLaterCase{":JPG:pics/a.png", "tiJPG"},
                                           TLaterCase{"SUB\\SUB.KRVE", "tiEdit"},
                                           TLaterCase{"::URL http://plant.example/", "tiJPG"}));

// Whatever loads them, the graphic screen and the spreadsheet screen take turns on tiEdit.
TEST_F(FormNavigation, TheEditTabShowsOneScreenWhicheverHookLoadsIt) {
    std::vector<std::string> loaded;
    // These hooks replace how screens and sheets are loaded and only record names, so BOOK.XLSX
    // need not be a real workbook.
    hooks.showScreen = [&](const std::vector<uint8_t>&, const std::string& name,
                           const TRenameMap&) { loaded.push_back(name); };
    hooks.showSheet = [&](const std::vector<uint8_t>&, const std::string& name) {
        loaded.push_back(name);
    };
    WriteServerFile("BOOK.XLSX", "workbook");
    Login();
    form->InternalLoad("BOOK.XLSX", false);
    TKRVExcel* excel = Find<TKRVExcel>("fExcel");
    ASSERT_NE(excel, nullptr);
    EXPECT_TRUE(excel->isVisible());
    EXPECT_FALSE(form->ScreenView()->isVisible());
    form->InternalLoad("SUB\\SUB.KRVE", false);
    // Loading a graphic screen hides the spreadsheet screen and shows the graphic one, whichever
    // hook did the loading.
    EXPECT_FALSE(excel->isVisible());
    EXPECT_TRUE(form->ScreenView()->isVisible());
    EXPECT_EQ(loaded, (std::vector<std::string>{"STARTUP.KRVE", "BOOK.XLSX", "SUB\\SUB.KRVE"}));
    EXPECT_EQ(CurrentTab(), Find<QWidget>("tiEdit"));
}

TEST_F(FormNavigation, APanelShowsLiveRowsOnTheGridTabAndItsSwitchWrites) {
    // Two lines give three items: the second item shows Flow from [!FLOW], and the third is a
    // switch that reads [!RUN] and writes to [!RUN.CMD].
    WriteServerFile("PANEL.KRVG",
                    "1\tPumps\t1\tFlow\t=[!FLOW]\n"
                    "\t\t2\tPump\t\t\t[!RUN]\t[!RUN.CMD]\n");
    server.Data().live = {{"[!FLOW]", 12.25}, {"[!RUN]", int32_t{0}}};
    Login();
    form->resize(900, 700);
    form->InternalLoad("PANEL.KRVG", false);
    EXPECT_EQ(CurrentTab(), Find<QWidget>("tiGrid"));
    EXPECT_EQ(History(), (std::vector<std::string>{"STARTUP.KRVE", "PANEL.KRVG"}));
    TFrameGrid* grid = form->GridView();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return grid->Model().Items().size() == 3 && grid->Model().Items()[1].detail == "12.25";
        },
        60000));
    EXPECT_EQ(grid->Model().Items()[2].detail2, "0");

    // The switch picture at the right end of the row opens the editor; OK writes 1.0.
    QListView* list = Find<QListView>("lbGrid");
    const QRect r = list->visualRect(list->model()->index(2, 0));
    // A click near the row's right end hits the switch picture and opens the editor rectangle.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(r.right() - 20 - 28, r.center().y()));
    ASSERT_TRUE(Find<QWidget>("Rectangle1")->isVisible());
    Find<QCheckBox>("sbTest")->setChecked(true);
    Find<QPushButton>("btnOK1")->click();
    // The form's sender carries it out off the window's thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.Writes().empty(); }, 60000));
    const auto w = server.Writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].key, "[!RUN.CMD]");
    // Checking the box and pressing OK writes 1.0 to the command tag, once.
    EXPECT_EQ(w[0].value, test::TValue(1.0));

    // The form's one-second tick refreshes the panel too.
    grid->findChild<QTimer*>(QStringLiteral("Timer1"), Qt::FindDirectChildrenOnly)->stop();
    server.SetLive("[!FLOW]", 20.5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->Model().Items()[1].detail == "20.50"; }, 60000));

    // Another document clears the panel and its subscription.
    form->InternalLoad("STARTUP.KRVE", false);
    // Loading the start-up screen ends the panel's subscription.
    EXPECT_EQ(grid->Model().Comm(), nullptr);
    EXPECT_EQ(CurrentTab(), Find<QWidget>("tiEdit"));
    EXPECT_TRUE(TakeErrorBoxes().isEmpty());
}

}  // namespace
}  // namespace krv
