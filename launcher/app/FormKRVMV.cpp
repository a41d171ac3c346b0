/*
 * Main window of the launcher. It holds a grid of launcher rows plus Server, Project, User and
 * Password edits that serve as defaults. Table() and SetTable() convert between these widgets and
 * a TLauncherTable, and SaveToSl() renders the table as text lines. fWorkSL holds the lines of the
 * last new, load or save, and HasDiff() compares the current lines against it, so ConfirmDiscard()
 * asks only when something changed. Dialogs go through the function members fConfirm, fShowError,
 * fAskOpenPath and fAskSavePath; each caller checks that the member is set before using it. After
 * the first show the window grows to fit every row, loads the command-line file or the newest
 * recent file, and runs it once.
 */
#include "FormKRVMV.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "AboutBox.h"
#include "DesktopOpen.h"
#include "GuideDocument.h"
#include "LauncherFile.h"
#include "MOStringGrid.h"
#include "OpenFileHistories.h"
#include "RowRules.h"
#include "TextFile.h"

namespace krv {

namespace {

// Column 0 is kept at width 0 below, so the visible columns are 1 to 11.
constexpr int kGridCols = 12;
constexpr int kGridRows = 17;
// Index 10 in the captions is "Password"; cells in this column are flagged as password cells and
// drawn as stars.
constexpr int kPasswordCol = 10;

const char* const kDiscard = "変更を破棄してもよろしいですか？";
const char* const kFilter = "KRV MultiViewer(*.krvmv)";

// Both helpers convert through UTF-8 in each direction.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

std::string S(const QString& s) {
    return s.toStdString();
}

// Appends a label and then a fixed-width edit to the strip. The label is owned by parent, and only
// the edit is returned.
QLineEdit* AddEdit(QHBoxLayout* strip, QWidget* parent, const char* label, const char* name,
                   int width) {
    strip->addWidget(new QLabel(QString::fromUtf8(label), parent));
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setFixedWidth(width);
    strip->addWidget(edit);
    return edit;
}

}  // namespace

TFormKRVMV::TFormKRVMV(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("FormKRVMV"));
    setWindowTitle(QLatin1String(kTitle));
    // The icon is set on the whole application, so the about box and the tray can share it.
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    setWindowIcon(QApplication::windowIcon());
    // The default button is No, so this returns true only when Yes is chosen.
    fConfirm = [this](const QString& question) {
        return QMessageBox::question(this, QLatin1String(kTitle), question,
                                     QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    fShowError = [this](const QString& error) {
        QMessageBox::critical(this, QLatin1String(kTitle), error);
    };
    fAskOpenPath = [this] {
        return QFileDialog::getOpenFileName(this, {}, {}, QLatin1String(kFilter));
    };
    // The dialog opens on the current path, and the default suffix adds .krvmv when the chosen
    // name has none. Cancel returns an empty string.
    fAskSavePath = [this](const QString& current) {
        QFileDialog dialog(this, {}, current, QLatin1String(kFilter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("krvmv"));
        if (!current.isEmpty()) dialog.selectFile(current);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().first()
                   : QString();
    };

    fTimer = new QTimer(this);
    fTimer->setObjectName(QStringLiteral("Timer"));
    // The timer gets its interval here but is not started.
    fTimer->setInterval(1000);
    connect(fTimer, &QTimer::timeout, this, &TFormKRVMV::TimerTimer);

    BuildActions();
    BuildGrid();
    BuildTray();
    // The client area below the menu holds the tool bars and the table; the first show makes
    // room for all of its rows.
    resize(760, 416 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());

    fAbout = new TAboutBox(this);
    // This must come after BuildActions() and BuildGrid(), because SaveToSl() reads the edits and
    // the grid they create.
    fWorkSL = SaveToSl();  // the baseline: an empty table with empty edits
}

TFormKRVMV::~TFormKRVMV() = default;

void TFormKRVMV::BuildActions() {
    fNew = new QAction(QStringLiteral("&New"), this);
    fNew->setObjectName(QStringLiteral("New"));
    connect(fNew, &QAction::triggered, this, &TFormKRVMV::NewExecute);

    fOpen = new QAction(QStringLiteral("&Open..."), this);
    fOpen->setObjectName(QStringLiteral("FileOpen"));
    fOpen->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    fOpen->setToolTip(QStringLiteral("開く"));
    fOpen->setStatusTip(QStringLiteral("既存のファイルを開きます"));
    connect(fOpen, &QAction::triggered, this, [this] {
        const QString path = fAskOpenPath ? fAskOpenPath() : QString();
        // An empty path from a cancelled dialog does nothing.
        if (!path.isEmpty()) FileOpenAccept(path);
    });

    fSave = new QAction(QStringLiteral("&Save"), this);
    fSave->setObjectName(QStringLiteral("FileSave"));
    fSave->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    fSave->setToolTip(QStringLiteral("上書き保存"));
    fSave->setStatusTip(QStringLiteral("作業中のファイルを上書き保存します"));
    connect(fSave, &QAction::triggered, this, &TFormKRVMV::FileSaveExecute);

    fSaveAs = new QAction(QStringLiteral("Save &As..."), this);
    fSaveAs->setObjectName(QStringLiteral("FileSaveAs"));
    fSaveAs->setToolTip(QStringLiteral("名前を付けて保存"));
    fSaveAs->setStatusTip(QStringLiteral("作業中のファイルを新しい名前で保存します"));
    connect(fSaveAs, &QAction::triggered, this, [this] {
        const QString path = fAskSavePath ? fAskSavePath(fPath) : QString();
        if (!path.isEmpty()) FileSaveAsAccept(path);
    });

    fExit = new QAction(QStringLiteral("E&xit"), this);
    fExit->setObjectName(QStringLiteral("FileExit"));
    fExit->setToolTip(QStringLiteral("終了"));
    fExit->setStatusTip(QStringLiteral("本プログラムを終了します"));
    connect(fExit, &QAction::triggered, this, &QWidget::close);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("FileMenu"));
    file->addAction(fNew);
    file->addAction(fOpen);
    file->addAction(fSave);
    file->addAction(fSaveAs);
    fRecent = file->addMenu(QStringLiteral("&Recent"));
    fRecent->setObjectName(QStringLiteral("Recent"));
    file->addSeparator();
    // The menu has its own Exit item rather than fExit; both of them close the window.
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("SmiExit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    QAction* guide = help->addAction(QStringLiteral("User's &Guide"));
    guide->setObjectName(QStringLiteral("GuideMenu"));
    connect(guide, &QAction::triggered, this, [this] {
        const QString path = QString::fromStdString(
            GuideDocumentPath(QDir::currentPath().toStdString(),
                              QCoreApplication::applicationDirPath().toStdString()));
        // A missing guide, or no program for PDF files, opens nothing: say so.
        auto failed = [this, path](const QString& why) {
            if (fShowError)
                fShowError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, why));
        };
        if (!QFileInfo::exists(path)) {
            failed(QStringLiteral("No such file or directory"));
            return;
        }
        // failed is handed on, so a failure there is reported with the same message form.
        OpenWithDesktop(path, QStringLiteral("PDF files"), this, failed);
    });
    QAction* about = help->addAction(QStringLiteral("&About..."));
    about->setObjectName(QStringLiteral("AboutMenu"));
    connect(about, &QAction::triggered, this, [this] { fAbout->exec(); });

    QToolBar* bar = addToolBar(QStringLiteral("Tools"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    tbtnExecute = new QToolButton(bar);
    tbtnExecute->setObjectName(QStringLiteral("tbtnExecute"));
    tbtnExecute->setCheckable(true);
    tbtnExecute->setText(QStringLiteral("Run"));
    tbtnExecute->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    // The button is checkable, and clicked carries its new state: pressing it down runs, and
    // releasing it sends the terminate command.
    connect(tbtnExecute, &QToolButton::clicked, this, [this](bool down) {
        if (down)
            RunMultiViewer();
        else
            SendTerminateCmd();
    });
    bar->addWidget(tbtnExecute);
    // These buttons reuse the actions, so their shortcuts, tips and handlers are shared with the
    // menu.
    const std::pair<QAction*, const char*> buttons[] = {
        {fNew, "tbtnNew"}, {fOpen, "tbtnOpen"}, {fSave, "tbtnSave"}};
    for (const auto& [action, name] : buttons) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setDefaultAction(action);
        bar->addWidget(b);
    }
    // The break puts the strip of default edits on a second tool bar row.
    addToolBarBreak();

    QToolBar* strip = addToolBar(QStringLiteral("Defaults"));
    strip->setObjectName(QStringLiteral("ToolStrip"));
    strip->setMovable(false);
    auto* panel = new QWidget(strip);
    panel->setFixedHeight(29);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    edtSvr = AddEdit(row, panel, "Server", "edtSvr", 112);
    edtPrj = AddEdit(row, panel, "Project", "edtPrj", 80);
    edtUsr = AddEdit(row, panel, "  User", "edtUsr", 100);
    edtPwd = AddEdit(row, panel, "Password", "edtPwd", 100);
    edtPwd->setEchoMode(QLineEdit::Password);
    edtPwd->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // '*'

    row->addStretch();
    strip->addWidget(panel);

    fHistories = new TOpenFileHistories(this);
    fHistories->setObjectName(QStringLiteral("OpenHistories"));
    fHistories->SetSubFileItem(fRecent);
    // Up to 10 paths are kept under the key below. GetHistories() loads them, and UpDate()
    // rebuilds the Recent menu from them.
    fHistories->SetMaxHistory(10);
    // A recent file goes through OpenHistoriesOpenFile, which asks before discarding changes.
    fHistories->OnOpenFile = [this](QAction*, const QString& path) { OpenHistoriesOpenFile(path); };
    fHistories->SelfKeyName = QStringLiteral("KRVMVRecentFiles");
    fHistories->GetHistories();
    fHistories->UpDate();
}

void TFormKRVMV::BuildGrid() {
    fGrid = new TMOStringGrid(this);
    fGrid->setObjectName(QStringLiteral("MOStringGrid"));
    TMOGridModel& m = fGrid->Grid();
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    m.SetGridFont(font);
    m.SetColCount(kGridCols);
    m.SetRowCount(kGridRows);
    m.SetStripeColor(Qt::yellow);
    m.SetGridStyle(TMOGridStyle::mgsNormal);
    const char* const captions[kGridCols] = {" ",      " Use", "Server",   "Project",
                                             "File",   "Left", "Top",      "Width",
                                             "Height", "User", "Password", "Comment"};
    for (int c = 0; c < kGridCols; ++c) {
        TMOGridColumn col = m.NewColumn();
        col.SetCaption(QString::fromLatin1(captions[c]));
        col.Alignment = Qt::AlignLeft;
        col.CanEdit = true;
        col.Font = font;
        col.FixCellFont = font;
        // Only column 1, "Use", is a checkbox column; its clicks reach CheckCellClick.
        col.SetButtonStyle(c == 1 ? TMOColumnButtonStyle::cbsCheckBox
                                  : TMOColumnButtonStyle::cbsSimple);
        m.SetColumn(c, col);
    }
    const int widths[kGridCols] = {0, 30, 64, 64, 300, 40, 40, 40, 40, 64, 64, 64};
    for (int c = 0; c < kGridCols; ++c) fGrid->SetColWidth(c, widths[c]);

    m.fOnCellpwd = [](int col, int, bool& pass) { pass = col == kPasswordCol; };
    m.OnCheckCellClick = [this](int col, int row, bool check) { CheckCellClick(col, row, check); };
    // Cells outside the password column, or outside rows 1 to kLauncherRows, return without
    // painting here. Within it, a 5-unit password is drawn as "*****".
    fGrid->OnDrawCell = [this](QPainter& p, int col, int row, QRect& r, TGridDrawState) {
        if (col != kPasswordCol || row < 1 || row > kLauncherRows) return;
        // One '*' per UTF-16 unit over the cell's own background.
        p.fillRect(r, fGrid->Grid().GetBrushColor(col, row));
        p.setFont(fGrid->Grid().Column(col).Font);
        p.setPen(fGrid->palette().color(QPalette::Text));
        const QString stars(fGrid->Grid().Cell(col, row).size(), u'*');
        p.drawText(r.adjusted(0, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   stars);
    };
    fGrid->SetColSizing(true);
    fGrid->SetCurrent(1, 1);
    setCentralWidget(fGrid);
}

// --- table ---------------------------------------------------------------------------------

TLauncherRow TFormKRVMV::Row(int row) const {
    TLauncherRow cells;
    // Grid column c+1 maps to cells[c], so column 0 is never read: cells[0] comes from column 1,
    // "Use".
    for (int c = 0; c < kLauncherCells; ++c) cells[c] = S(fGrid->Grid().Cell(c + 1, row));
    return cells;
}

void TFormKRVMV::SetRow(int row, const TLauncherRow& cells) {
    for (int c = 0; c < kLauncherCells; ++c) fGrid->Grid().SetCell(c + 1, row, Q(cells[c]));
}

// The edits fill the defaults, and grid rows 1 to kLauncherRows fill rows[0] to
// rows[kLauncherRows-1].
TLauncherTable TFormKRVMV::Table() const {
    TLauncherTable t;
    t.server = S(edtSvr->text());
    t.project = S(edtPrj->text());
    t.user = S(edtUsr->text());
    t.password = S(edtPwd->text());
    for (int r = 0; r < kLauncherRows; ++r) t.rows[r] = Row(r + 1);
    return t;
}

void TFormKRVMV::SetTable(const TLauncherTable& t) {
    edtSvr->setText(Q(t.server));
    edtPrj->setText(Q(t.project));
    edtUsr->setText(Q(t.user));
    edtPwd->setText(Q(t.password));
    for (int r = 0; r < kLauncherRows; ++r) SetRow(r + 1, t.rows[r]);
}

std::vector<std::string> TFormKRVMV::SaveToSl() const {
    return TableToLines(Table());
}

// Any change to an edit or a cell counts as a difference, because both are part of the lines.
bool TFormKRVMV::HasDiff() const {
    return LinesDiffer(fWorkSL, SaveToSl());
}

void TFormKRVMV::RememberPath(const QString& path) {
    // RememberPath is called before the read, so a path that then fails to load still enters the
    // recent list.
    fHistories->AddHistory(path);
    fHistories->UpDate();
    // Rebuilding the menu enables it; during a run a recent file must not replace the table.
    if (!fItemsEnabled) fRecent->setEnabled(false);
}

bool TFormKRVMV::LoadFromFile(const QString& path) {
    RememberPath(path);
    std::string bytes, error;
    // LinesToTable works on a copy of the current table, and the widgets change only after it
    // succeeds, so a failed read leaves the window as it was.
    TLauncherTable table = Table();
    std::vector<std::string> lines;
    bool ok = ReadTextFile(S(path), bytes, error);
    if (ok) {
        lines = SplitLines(bytes);
        ok = LinesToTable(lines, table, error);
    }
    if (!ok) {
        if (fShowError) fShowError(Q(error));
        return false;
    }
    SetTable(table);
    // The baseline becomes the lines read from the file.
    fWorkSL = std::move(lines);
    setWindowTitle(QLatin1String(kTitle) + QStringLiteral(" - ") + path);
    return true;
}

bool TFormKRVMV::SaveToFile(const QString& path) {
    RememberPath(path);
    std::string error;
    // On failure fWorkSL stays as it was, so the table still counts as changed.
    if (!WriteFileAtomic(S(path), JoinFileLines(SaveToSl()), error)) {
        if (fShowError) fShowError(Q(error));
        return false;
    }
    return true;
}

bool TFormKRVMV::ConfirmDiscard() {
    // Without fConfirm, a changed table is never discarded.
    return !HasDiff() || (fConfirm && fConfirm(QString::fromUtf8(kDiscard)));
}

void TFormKRVMV::NewExecute() {
    if (!ConfirmDiscard()) return;
    // Only the grid rows are cleared; the four default edits, fPath and the window title keep
    // their values.
    for (int r = 1; r <= kLauncherRows; ++r) SetRow(r, TLauncherRow{});
    fWorkSL = SaveToSl();
}

void TFormKRVMV::FileOpenAccept(const QString& path) {
    if (!ConfirmDiscard()) return;
    // fPath changes only when the load succeeds.
    if (LoadFromFile(path)) fPath = path;
}

void TFormKRVMV::OpenHistoriesOpenFile(const QString& fileName) {
    if (!ConfirmDiscard()) return;
    if (LoadFromFile(fileName)) fPath = fileName;
}

void TFormKRVMV::FileSaveExecute() {
    // When no file has been named yet, Save goes through Save As, which asks for a path.
    if (fPath.isEmpty()) {
        fSaveAs->trigger();
        return;
    }
    if (SaveToFile(fPath)) fWorkSL = SaveToSl();
}

void TFormKRVMV::FileSaveAsAccept(const QString& path) {
    // fPath is set before saving, so it keeps the new name even if the save fails.
    fPath = path;
    if (SaveToFile(fPath)) fWorkSL = SaveToSl();
}

void TFormKRVMV::CheckCellClick(int col, int row, bool) {
    // Only a click in the "Use" column, within the launcher rows, is handled; unticking leaves the
    // row as it is.
    if (col != 1 || row < 1 || row > kLauncherRows) return;
    TLauncherRow cells = Row(row);
    if (!IsTicked(cells)) return;
    // A ticked row is filled from the four default edits, which Table() carries.
    FillFromDefaults(cells, Table());
    SetRow(row, cells);
}

// --- showing -------------------------------------------------------------------------------

void TFormKRVMV::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // fShown limits this to the first show; later shows only run the base handler.
    if (fShown) return;
    fShown = true;
    // After the window is up, so that a run can minimise it.
    QTimer::singleShot(0, this, &TFormKRVMV::FirstShow);
}

void TFormKRVMV::FirstShow() {
    // For example, a header 408 pixels long in a 380-pixel viewport gives missing = 28, and the
    // window grows by 28 pixels.
    const int missing = fGrid->verticalHeader()->length() - fGrid->viewport()->height();
    if (missing > 0 && !isMaximized()) resize(width(), height() + missing);
    // A window first shown by a run (minimised into the tray) keeps that run's table: loading
    // and running the recent file now, or after that run stopped, would start its viewers again.
    if (fRunStarted) return;
    bool loaded = false;
    // The command-line file comes first; only when there is none, or it is not a file, is the
    // newest recent entry tried.
    if (!fArgs.isEmpty() && QFileInfo(fArgs.first()).isFile()) {
        // Absolute, so the recent list still finds it from another folder.
        const QString path = QFileInfo(fArgs.first()).absoluteFilePath();
        RememberPath(path);
        if (LoadFromFile(path)) {
            fPath = path;
            loaded = true;
        }
    } else if (!fHistories->Entries().isEmpty()) {
        const QString path = fHistories->Entries().first();
        if (LoadFromFile(path)) {
            fPath = path;
            loaded = true;
        }
    }
    // When nothing loads, there is no auto run.
    if (!loaded) return;
    if (!fIsDes) {
        AutoRun();
        // fIsDes is set after AutoRun, so later calls never run again.
        fIsDes = true;
    }
}

}  // namespace krv
