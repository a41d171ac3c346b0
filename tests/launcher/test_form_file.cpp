// The launcher form with its launcher files: save and load, the baseline and its questions,
// ticking a row, the password column, editing the grid in place and the recent list.
#include <QAction>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "FakeXdgOpen.h"
#include "FormFixture.h"
#include "LauncherFile.h"
#include "OpenFileHistories.h"
#include "TInplaceEdit3D.h"

namespace krv::test {
namespace {

// The exact question text that the fixture records in `questions`;
// DiscardQuestionGuardsNewOpenAndClose compares the recorded list against it.
const QString kDiscard = QString::fromUtf8("変更を破棄してもよろしいですか？");

// Returns an empty array when the file cannot be opened, so the later startsWith and endsWith
// checks fail instead of reading stale bytes.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// SetTable leaves the table different from the baseline, so HasDiff is true. Save As clears the
// difference and sets the path but keeps the bare caption. Only LoadFromFile writes
// "KRVMultiViewer - <path>" into the caption and puts the path first in the recent list.
TEST_F(FormTest, SavedFileLoadsBackAndTheCaptionFollowsLoadsOnly) {
    TLauncherTable t;
    t.server = "192.168.1.2";
    t.project = "DEMO";
    t.user = "operator";
    t.password = "pass";
    t.rows[0] = {"1", "srv", "PRJ", "MAIN.krv", "10", "20", "800", "600", "op", "pw", "c"};
    t.rows[4][lcComment] = "日本語";
    form->SetTable(t);
    EXPECT_TRUE(form->HasDiff());
    const QString path = File("a.krvmv");
    form->FileSaveAsAccept(path);
    EXPECT_FALSE(form->HasDiff());
    EXPECT_EQ(form->Path(), path);
    EXPECT_EQ(form->windowTitle(), "KRVMultiViewer") << "Save As keeps the caption";
    const QByteArray bytes = ReadAll(path);
    // The file starts with the UTF-8 byte-order mark, then the format tag and the server, each
    // followed by CRLF.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBFKRVMV1.0\r\n192.168.1.2\r\n"));
    // Row 16 is empty, so the last line is its eleven empty cells: ten tabs and a CRLF.
    EXPECT_TRUE(bytes.endsWith("\t\t\t\t\t\t\t\t\t\t\r\n"));
    // 21 = five header lines (tag, server, project, user, password) plus sixteen row lines, with a
    // CRLF after every one including the last.
    EXPECT_EQ(bytes.count("\r\n"), 21);

    // The table is emptied first, so the equality below can only hold if the values came back from
    // the file.
    form->SetTable(TLauncherTable{});
    ASSERT_TRUE(form->LoadFromFile(path));
    EXPECT_EQ(form->Table(), t);
    EXPECT_FALSE(form->HasDiff());
    EXPECT_EQ(form->windowTitle(), "KRVMultiViewer - " + path);
    EXPECT_EQ(form->Histories()->Entries().value(0), path);
}

// A load that fails is reported once and leaves everything as it was. `before` is taken after the
// SetCell edit, so even that unsaved edit must survive a failed load.
TEST_F(FormTest, FailedLoadChangesNeitherTableNorPath) {
    const QString good = File("good.krvmv");
    form->FileSaveAsAccept(good);
    SetCell(3, 2, "kept");
    const TLauncherTable before = form->Table();
    struct Case {
        const char* name;
        std::string content;
    };
    std::string shortRow;
    // 20 filler lines plus this one make 21 lines, enough to pass the line count. Only this last
    // row line fails, because it has two tabs where a row line needs at least four.
    for (int i = 0; i < 20; ++i) shortRow += "x\r\n";
    shortRow += "1\t2\t3\r\n";
    // Each case is malformed in a different way: one has far too few lines, the other has the
    // right count but a short row.
    const Case cases[] = {{"twenty lines", "a\r\nb\r\n"}, {"short row line", shortRow}};
    for (const Case& c : cases) {
        // Cleared on every pass so that size() counts only the error from this case.
        errors.clear();
        dir.Write("bad.krvmv", c.content);
        form->FileOpenAccept(File("bad.krvmv"));
        EXPECT_EQ(errors.size(), 1) << c.name;
        EXPECT_EQ(form->Table(), before) << c.name;
        EXPECT_EQ(form->Path(), good) << c.name;
        EXPECT_EQ(form->windowTitle(), "KRVMultiViewer") << c.name;
    }
    errors.clear();
    form->FileOpenAccept(File("missing.krvmv"));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(form->Path(), good);
}

// A file whose tag is not KRVMV1.0, or that has lines after the rows, still loads. The form then
// differs at once, because the table is rewritten with the launcher's own tag and without the
// extra lines. A file written with LF and a byte-order mark compares equal.
TEST_F(FormTest, ForeignFormatTagOrExtraLinesLoadButDifferAtOnce) {
    std::string rows;
    // Sixteen empty rows, each made of ten tabs for eleven empty cells.
    for (int i = 0; i < 16; ++i) rows += "\t\t\t\t\t\t\t\t\t\t\r\n";
    dir.Write("tag.krvmv", "KRVMV9.9\r\ns\r\np\r\nu\r\nw\r\n" + rows);
    dir.Write("extra.krvmv", "KRVMV1.0\r\ns\r\np\r\nu\r\nw\r\n" + rows + "more\r\n");
    dir.Write("same.krvmv", "\xEF\xBB\xBFKRVMV1.0\ns\np\nu\nw\n" + rows);
    for (const char* name : {"tag.krvmv", "extra.krvmv"}) {
        ASSERT_TRUE(form->LoadFromFile(File(name))) << name;
        EXPECT_EQ(form->Table().server, "s");
        EXPECT_TRUE(form->HasDiff()) << name;
    }
    ASSERT_TRUE(form->LoadFromFile(File("same.krvmv")));
    EXPECT_FALSE(form->HasDiff()) << "line ends and the byte-order mark do not count";
}

TEST_F(FormTest, DiscardQuestionGuardsNewOpenAndClose) {
    EXPECT_FALSE(form->HasDiff());
    // With no difference from the baseline, New clears the table without asking.
    form->NewExecute();
    EXPECT_TRUE(questions.isEmpty()) << "nothing to lose";

    SetCell(2, 1, "srv");
    EXPECT_TRUE(form->HasDiff());
    // Every question from here on is answered No.
    answer = false;
    form->NewExecute();
    EXPECT_EQ(questions, QStringList{kDiscard});
    EXPECT_EQ(Cell(2, 1), "srv");
    // close() is refused after the same question is asked again, which makes two questions so far.
    EXPECT_FALSE(form->close());
    EXPECT_EQ(questions.size(), 2);

    const QString other = File("other.krvmv");
    {
        // A separate form saves its own empty table to `other`. Its error hook discards messages
        // so they do not reach this fixture's `errors`.
        TFormKRVMV writer;
        writer.fShowError = [](const QString&) {};
        writer.SaveToFile(other);
    }
    // Opening asks the question again; with No, neither the load nor any change to the table
    // happens.
    form->FileOpenAccept(other);
    EXPECT_EQ(Cell(2, 1), "srv") << "No keeps the table";

    answer = true;
    form->FileSaveAsAccept(File("kept.krvmv"));
    // These edits come after the save. New clears the grid but keeps the default fields and the
    // path. HasDiff is false afterwards, so New makes the cleared state the new baseline.
    form->findChild<QLineEdit*>("edtSvr")->setText("default");
    SetCell(4, 3, "doc");
    form->NewExecute();
    EXPECT_EQ(Cell(4, 3), "");
    EXPECT_EQ(Cell(2, 1), "");
    EXPECT_EQ(form->findChild<QLineEdit*>("edtSvr")->text(), "default") << "New keeps the edits";
    EXPECT_EQ(form->Path(), File("kept.krvmv")) << "New keeps the path";
    EXPECT_FALSE(form->HasDiff());
}

// Clicking a row's tick cell sets it to "1" and fills only its empty cells from the default
// fields. Here server, project and password are filled, while user stays empty because edtUsr was
// never set. Row 3 already holds "own" as its server, so that cell is kept.
TEST_F(FormTest, TickingARowFillsItsEmptyCellsFromTheDefaults) {
    form->findChild<QLineEdit*>("edtSvr")->setText("S");
    form->findChild<QLineEdit*>("edtPrj")->setText("P");
    form->findChild<QLineEdit*>("edtPwd")->setText("W");
    SetCell(2, 3, "own");
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    TMOStringGrid* grid = form->Grid();
    // The model indexes by (row, column) while SetCell and Cell take (column, row); this is the
    // tick cell of row 3.
    const QPoint at = grid->visualRect(grid->model()->index(3, 1)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(Cell(1, 3), "1");
    EXPECT_EQ(Cell(2, 3), "own");
    EXPECT_EQ(Cell(3, 3), "P");
    EXPECT_EQ(Cell(9, 3), "") << "no default user";
    EXPECT_EQ(Cell(10, 3), "W");
    // Unticking changes nothing else; ticking again fills only what is still empty.
    SetCell(3, 3, "");
    // Waiting longer than the double-click interval keeps the next click from counting as a double
    // click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(Cell(1, 3), "0");
    EXPECT_EQ(Cell(3, 3), "");
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(Cell(3, 3), "P");
    // Defaults are copied only when the row is ticked; changing one later does not rewrite cells
    // that were already filled.
    form->findChild<QLineEdit*>("edtSvr")->setText("changed");
    EXPECT_EQ(Cell(2, 3), "own");
}

// PaintCell is drawn into an image. In column 10, texts of equal length give identical images and
// a different length gives a different image. Column 9 paints the text itself.
TEST_F(FormTest, PasswordColumnShowsOneStarPerCharacter) {
    TMOStringGrid* grid = form->Grid();
    auto paint = [&](int col, const QString& text) {
        SetCell(col, 2, text);
        QImage img(64, 20, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        grid->PaintCell(p, col, 2, QRect(0, 0, 64, 20), {});
        return img;
    };
    EXPECT_EQ(paint(10, "abc"), paint(10, "xyz"));
    EXPECT_NE(paint(10, "abc"), paint(10, "ab"));
    EXPECT_NE(paint(9, "abc"), paint(9, "xyz")) << "other columns show their text";
    EXPECT_TRUE(grid->Grid().IsPasswordCell(10, 2));
    EXPECT_FALSE(grid->Grid().IsPasswordCell(9, 2));
}

// ChangeItemsState(false) is the running state: default fields, New, Open, Recent and Run are
// disabled, Save, Save As and Stop stay enabled, and the grid refuses toggles and edits. Passing
// true restores Run and the grid and disables Stop.
TEST_F(FormTest, LockedWhileRunning) {
    form->ChangeItemsState(false);
    for (const char* name : {"edtSvr", "edtPrj", "edtUsr", "edtPwd"})
        EXPECT_FALSE(form->findChild<QLineEdit*>(name)->isEnabled()) << name;
    EXPECT_FALSE(form->findChild<QAction*>("New")->isEnabled());
    EXPECT_FALSE(form->findChild<QAction*>("FileOpen")->isEnabled());
    EXPECT_TRUE(form->findChild<QAction*>("FileSave")->isEnabled());
    EXPECT_TRUE(form->findChild<QAction*>("FileSaveAs")->isEnabled());
    EXPECT_FALSE(form->findChild<QMenu*>("Recent")->isEnabled());
    EXPECT_FALSE(form->findChild<QAction*>("PmiRun")->isEnabled());
    EXPECT_TRUE(form->findChild<QAction*>("PmiStop")->isEnabled());
    EXPECT_FALSE(form->Grid()->Grid().CanToggleCell(1, 1));
    EXPECT_FALSE(form->Grid()->Grid().CanEditCell(2, 1));
    form->ChangeItemsState(true);
    EXPECT_TRUE(form->Grid()->Grid().CanToggleCell(1, 1));
    EXPECT_TRUE(form->Grid()->Grid().CanEditCell(2, 1));
    EXPECT_TRUE(form->findChild<QAction*>("PmiRun")->isEnabled());
    EXPECT_FALSE(form->findChild<QAction*>("PmiStop")->isEnabled());
}

// Save As during a run still records the path in the recent list, but the Recent menu must stay
// disabled until the run ends.
TEST_F(FormTest, SavingDuringARunKeepsTheRecentMenuLocked) {
    form->ChangeItemsState(false);
    form->FileSaveAsAccept(File("during.krvmv"));
    ASSERT_EQ(form->Histories()->Entries().value(0), File("during.krvmv"));
    EXPECT_FALSE(form->findChild<QMenu*>("Recent")->isEnabled())
        << "a recent file must not replace the table of running viewers";
    form->ChangeItemsState(true);
    EXPECT_TRUE(form->findChild<QMenu*>("Recent")->isEnabled());
}

// The window is hidden before it is closed. Closing must end the event loop with 0. If the loop is
// still running after 3 seconds, the timer exits it with 99 so the test fails instead of hanging.
TEST_F(FormTest, ClosingTheWindowEndsTheLauncherAlsoFromTheTray) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTest::qWait(50);
    form->hide();  // as it lives in the notification area
    QTimer::singleShot(0, form.get(), &QWidget::close);
    QTimer::singleShot(3000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
}

TEST_F(FormTest, GridEditsItsCellsInPlace) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    TMOStringGrid* grid = form->Grid();
    // The editor is the index widget that F2 places on the current cell; nullptr means no editor
    // opened.
    auto open = [&](int col, int row) {
        grid->setFocus();
        grid->SetCurrent(col, row);
        QTest::keyClick(grid, Qt::Key_F2);
        return qobject_cast<TInplaceEdit3D*>(grid->indexWidget(grid->currentIndex()));
    };
    auto type = [](QWidget* w, const QString& text) {
        for (QChar c : text) {
            // Key code 0 with only a text, so the editor sees just the typed character.
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(w, &key);
        }
    };
    struct Row {
        int col;
        QLineEdit::EchoMode echo;
    } rows[] = {{2, QLineEdit::Normal}, {9, QLineEdit::Normal}, {10, QLineEdit::Password}};
    for (const Row& r : rows) {
        TInplaceEdit3D* ed = open(r.col, 2);
        ASSERT_NE(ed, nullptr) << r.col;
        EXPECT_EQ(ed->EditStyle(), TMOEditStyle::mesSimple);
        EXPECT_EQ(ed->echoMode(), r.echo) << r.col;
        if (r.echo == QLineEdit::Password)
            EXPECT_EQ(ed->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, ed),
                      '*');
        type(ed, QStringLiteral("v%1").arg(r.col));
        QTest::keyClick(ed, Qt::Key_Return);
        QCoreApplication::processEvents();  // the commit is a queued call
        EXPECT_EQ(Cell(r.col, 2), QStringLiteral("v%1").arg(r.col));
    }
    // F2 on the tick column opens no editor.
    EXPECT_EQ(open(1, 2), nullptr) << "the tick column toggles, it opens no editor";
    form->ChangeItemsState(false);
    EXPECT_EQ(open(2, 3), nullptr) << "nothing is edited while viewers run";
    form->ChangeItemsState(true);
}

// Twelve saves leave the ten most recent paths. f11 comes first and f2 last, so f0 and f1 fall
// off. Menu items carry the accelerators &0 to &9 in the same order.
TEST_F(FormTest, RecentMenuMostRecentFirstAtMostTen) {
    for (int i = 0; i < 12; ++i) {
        const QString path = File("f" + std::to_string(i) + ".krvmv");
        form->FileSaveAsAccept(path);
    }
    const QStringList entries = form->Histories()->Entries();
    ASSERT_EQ(entries.size(), 10);
    EXPECT_EQ(entries.first(), File("f11.krvmv"));
    EXPECT_EQ(entries.last(), File("f2.krvmv"));
    const QList<QAction*> items = form->findChild<QMenu*>("Recent")->actions();
    ASSERT_EQ(items.size(), 10);
    EXPECT_EQ(items[0]->text(), "&0 " + File("f11.krvmv"));
    EXPECT_EQ(items[9]->text(), "&9 " + File("f2.krvmv"));

    // A new launcher reads the stored list; choosing an entry loads it.
    TFormKRVMV next;
    next.fShowError = [](const QString&) {};
    EXPECT_EQ(next.Histories()->Entries(), entries);
    // Item 3 is the fourth entry (f11, f10, f9, f8), which is f8. Loading it moves f8 to the front
    // of the list.
    next.findChild<QMenu*>("Recent")->actions()[3]->trigger();
    EXPECT_EQ(next.Path(), File("f8.krvmv"));
    EXPECT_EQ(next.Histories()->Entries().first(), File("f8.krvmv"));
}

// The first show of a form loads the most recent entry. Here that file has been removed, so the
// form reports one error, keeps an empty path and leaves fIsDes false.
TEST_F(FormTest, FirstShowLoadsTheRecentFileAndAMissingOneLeavesThePathEmpty) {
    const QString path = File("start.krvmv");
    form->FileSaveAsAccept(path);
    // The path stays in the stored recent list even though its file is now gone.
    std::filesystem::remove(path.toStdString());

    TFormKRVMV next;
    QStringList nextErrors;
    next.fShowError = [&](const QString& e) { nextErrors << e; };
    next.show();
    QTest::qWait(50);
    EXPECT_EQ(nextErrors.size(), 1);
    EXPECT_TRUE(next.Path().isEmpty());
    EXPECT_FALSE(next.fIsDes) << "no automatic run after a failed load";
}

TEST_F(FormTest, WindowShowsTheWholeTable) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTest::qWait(50);
    TMOStringGrid* grid = form->Grid();
    // 17 rows are one header row plus sixteen table rows. 12 columns are the hidden column 0 plus
    // eleven cell columns.
    EXPECT_EQ(grid->model()->rowCount(), 17);
    EXPECT_EQ(grid->model()->columnCount(), 12);
    EXPECT_TRUE(grid->isColumnHidden(0));
    EXPECT_EQ(grid->columnWidth(4), 300);
    const QRect last = grid->visualRect(grid->model()->index(16, 11));
    // The bottom-left corner of the last cell must lie inside the viewport, so the whole table
    // fits without scrolling.
    EXPECT_TRUE(grid->viewport()->rect().contains(last.bottomLeft()))
        << "row 16 is visible: " << last.bottom() << " in " << grid->viewport()->height()
        << ", window " << form->height();
    EXPECT_EQ(grid->Grid().PaintText(1, 0).text, " Use");
    EXPECT_EQ(grid->Grid().PaintText(10, 0).text, "Password");
}

TEST_F(FormTest, AboutBoxShowsTheLauncherVersion) {
    auto* version = form->findChild<QLabel*>("Version");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), "Ver 3.0.2.0");
    EXPECT_EQ(form->findChild<QLabel*>("ProductName")->text(), "KRVMultiViewer");
    EXPECT_FALSE(form->findChild<QLabel*>("Copyright")->text().isEmpty());
}

// The guide from the current folder; a missing one, or no program that opens PDF files,
// says so with the file's name.
TEST_F(FormTest, GuideOpensOrSaysWhyNot) {
    const QString before = QDir::currentPath();
    // The guide is looked up in the current folder, which is moved to the temporary directory here
    // and restored at the end.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.Path().string())));
    const QString pdf = File("KRVMultiViewer.pdf");
    QAction* guide = form->findChild<QAction*>("GuideMenu");
    ASSERT_NE(guide, nullptr);
    {
        TFakeXdgOpen desktop(dir.Path() / "bin0", 0);
        guide->trigger();
        // With no PDF present, the error names the missing file.
        EXPECT_EQ(errors,
                  QStringList{"Cannot open file \"" + pdf + "\". No such file or directory"});
    }
    std::ofstream(pdf.toStdString()) << "%PDF";
    // Code -1 gives an empty optional, and 3 gives an exit code of 3. Both must end in the
    // no-program message. Each case uses its own folder: bin1 for -1 and bin5 for 3.
    for (const int code : {-1, 3}) {
        errors.clear();
        TFakeXdgOpen desktop(dir.Path() / ("bin" + std::to_string(code + 2)),
                             code < 0 ? std::nullopt : std::optional<int>(code));
        guide->trigger();
        // The error arrives after the program has run, so the test waits for it, up to 60 s.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 60000)) << code;
        EXPECT_EQ(errors, QStringList{"Cannot open file \"" + pdf +
                                      "\". No program that opens PDF files was found."})
            << code;
    }
    errors.clear();
    {
        TFakeXdgOpen desktop(dir.Path() / "bin9", 0);
        guide->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !desktop.Opened().empty(); }, 60000));
        // A short extra wait lets an error that arrives late still show up in the check below.
        QTest::qWait(50);
        // The program received exactly one argument, the guide's path.
        EXPECT_EQ(desktop.Opened(), pdf.toStdString() + "\n");
    }
    EXPECT_TRUE(errors.isEmpty());
    QDir::setCurrent(before);
}

}  // namespace
}  // namespace krv::test
