// The main form: construction, the login tab and the settings file.
#include "FormKRV.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "AlarmSound.h"
#include "BackgroundTask.h"
#include "FileCache.h"
#include "FrameAlarm.h"
#include "FrameFMXTrend.h"
#include "FrameGrid.h"
#include "FrameMenu.h"
#include "Globals.h"
#include "ImageViewer.h"
#include "KRVApplication.h"
#include "KRVComm.h"
#include "KRVExcel.h"
#include "KRVPanel.h"
#include "ViewerIcons.h"
#include "ViewerMutex.h"
#include "ViewerSettings.h"
#include "WebPane.h"
#include "WriteSender.h"

namespace krv {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

QByteArray Bytes(const std::vector<uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// The object name lets findChild reach the button by its component name.
QToolButton* Button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// Top-bar buttons fill the bar's 41 units but its bottom line.
constexpr int kTopButtonSize = 40;
constexpr int kTopIconSize = 28;

// The buttons of the login tab and the logout button draw their text in this colour.
void Highlight(QToolButton* b) {
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, QColor(0x00, 0xAF, 0xEC));
    b->setPalette(p);
}

}  // namespace

TFormKRV::TFormKRV(TViewerStart start, TViewerHooks hooks, QWidget* parent)
    : QWidget(parent),
      fStart(std::move(start)),
      fHooks(std::move(hooks)),
      fTask(std::make_unique<TBackgroundTask>()) {
    setObjectName(QStringLiteral("FormKRV"));
    setWindowTitle(QStringLiteral("KRVViewer"));
    // Reports arrive off the window's thread: their text is built there and queued to ShowError,
    // and a report with empty text shows nothing.
    fWrites = std::make_unique<TWriteSender>(
        [this](const TWriteReport& r) {
            const std::string text = WriteReportText(r);
            if (text.empty()) return;
            QMetaObject::invokeMethod(
                this, [this, text] { ShowError(text); }, Qt::QueuedConnection);
        },
        fStart.net);
    // Kept apart from fWrites so the destructor can end the scope before the sender it was made
    // from.
    fWritesInstalled = std::make_unique<TWriteSenderScope>(*fWrites);
    resize(859, 640);
    // Everything below reaches widgets these two builds create, so they come first.
    BuildForm();
    BuildDocumentViews();
    for (const char* name : {"sbBack", "sbEnd"})
        Highlight(FrameMenu1->findChild<QToolButton*>(QLatin1String(name)));
    // The fallback hooks capture this and the screens just built, so they are set after the
    // builds.
    ConnectScreenHooks();
    fSound = new TAlarmSound(this);
    connect(fTask.get(), &TBackgroundTask::finished, this, &TFormKRV::LoginWorkDone);

    // The settings file and the projects folder live under the documents folder; both folders are
    // made before LoadIni reads there.
    fRoot = DocumentsDir() + "/KRVViewer";
    MakeDirs(fRoot);
    fProjects = fRoot + "/Projects";
    MakeDirs(fProjects);
    fIniPath = fRoot + "/KRVViewer.ini";
    FrameMenu1->fIniPath = fIniPath;
    TabControl1->setCurrentWidget(tiLogin);
    AniIndicator1->hide();

    // LoadIni fills the login edits and fDirection, which the side menu then applies.
    LoadIni();
    FrameMenu1->fDirection = fDirection;
    FrameMenu1->DoDirection();
    // btnSysInfoClick flips the tag, so with no saved server the tag starts at 1 and the click
    // shows the server, customer and project rows; with a saved server it starts at 0 and hides
    // them. The click also saves the fields.
    fSysInfoTag = fServer.empty() ? 1 : 0;
    btnSysInfoClick();
    Panel1->hide();

    // The input panel's rectangle and every focus change feed the keyboard offset.
    connect(QGuiApplication::inputMethod(), &QInputMethod::keyboardRectangleChanged, this,
            [this] { SetKeyboardRect(QGuiApplication::inputMethod()->keyboardRectangle()); });
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateKeyboardOffset(); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFormKRV::FrameMenu1Timer1Timer);
    Timer1->start();

    fMutexPoll = new QTimer(this);
    // Not started here; it ticks every 50 ms once started.
    fMutexPoll->setInterval(50);
    connect(fMutexPoll, &QTimer::timeout, this, &TFormKRV::MutexPollTick);

    fStartTimer = new QTimer(this);
    fStartTimer->setObjectName(QStringLiteral("WinTimer"));
    // A 1 ms interval fires the first tick as soon as the event loop runs, after the constructor
    // has returned.
    fStartTimer->setInterval(1);
    connect(fStartTimer, &QTimer::timeout, this, &TFormKRV::WinTimerTick);
    fStartTimer->start();
}

TFormKRV::~TFormKRV() {
    // A write waiting for its reply is not waited for; one not sent yet has a moment to leave.
    fWritesInstalled.reset();
    fWrites.reset();
    qApp->removeEventFilter(this);
    // The window's own closing (in the base destructor) changes the focus: the handlers
    // must not reach this half-destroyed form.
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(QGuiApplication::inputMethod(), nullptr, this, nullptr);
    // The workers' waits for the server end at once.
    fCancel = true;
    if (fFetchTask && fFetchTask->Running()) {
        fFetchTask.reset();  // waits for the fetch
        QApplication::restoreOverrideCursor();
    }
    fTask.reset();  // waits for a login's worker
    // The viewer mutex is released only when fMutexHeld says this form still holds it.
    if (fMutexHeld) ViewerMutex().Unlock();
}

// Returns the row and sets edit through the reference, so the caller's member points at the new
// line edit.
QWidget* TFormKRV::LoginRow(const char* rowName, const QString& label, QLineEdit*& edit,
                            const char* editName) {
    auto* row = new QWidget;
    row->setObjectName(QLatin1String(rowName));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* l = new QLabel(label, row);
    l->setMinimumWidth(90);
    edit = new QLineEdit(row);
    edit->setObjectName(QLatin1String(editName));
    edit->setClearButtonEnabled(true);
    QLineEdit* e = edit;
    // Each typed change strips line breaks; setText does not emit textEdited, so the strip does
    // not call itself again.
    connect(e, &QLineEdit::textEdited, this, [this, e] { edServerTyping(e); });
    h->addWidget(l);
    h->addWidget(edit, 1);
    return row;
}

void TFormKRV::BuildForm() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    VertScrollBox1 = new QScrollArea(this);
    VertScrollBox1->setObjectName(QStringLiteral("VertScrollBox1"));
    VertScrollBox1->setFrameShape(QFrame::NoFrame);
    VertScrollBox1->setWidgetResizable(true);
    VertScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both bars are off: the area is scrolled only by code, using fKeyboardRoom below the content.
    VertScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(VertScrollBox1);
    MainLayout1 = new QWidget;
    MainLayout1->setObjectName(QStringLiteral("MainLayout1"));
    VertScrollBox1->setWidget(MainLayout1);
    auto* mainLay = new QVBoxLayout(MainLayout1);
    mainLay->setContentsMargins(0, 0, 0, 0);
    Panel0 = new QFrame(MainLayout1);
    Panel0->setObjectName(QStringLiteral("Panel0"));
    mainLay->setSpacing(0);
    mainLay->addWidget(Panel0);
    fKeyboardRoom = new QWidget(MainLayout1);  // room to scroll the content up
    fKeyboardRoom->setFixedHeight(0);
    mainLay->addWidget(fKeyboardRoom);
    auto* content = new QVBoxLayout(Panel0);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);

    // Top bar.
    Panel1 = new QFrame(Panel0);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(41);
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 0, 4, 0);
    bar->setSpacing(4);
    sbMaster = Button(Panel1, "sbMaster", QStringLiteral("≡"));
    sbPrior = Button(Panel1, "sbPrior", QStringLiteral("<"));
    sbAlarm = Button(Panel1, "sbAlarm", QStringLiteral("ALARM"));
    btnLogout = Button(Panel1, "btnLogout", QStringLiteral("ログアウト"));
    btnLogout->hide();
    Highlight(btnLogout);
    sbHelp2 = Button(Panel1, "sbHelp2", QStringLiteral("?"));
    // Pictures and a size a finger can hit: the viewer also runs on touch panels.
    const struct {
        QToolButton* button;
        TViewerIcon icon;
        const char* tip;
    } pictures[] = {{sbMaster, TViewerIcon::Menu, "Menu"},
                    {sbPrior, TViewerIcon::Back, "Back"},
                    {sbAlarm, TViewerIcon::Alarm, "Alarms"},
                    {sbHelp2, TViewerIcon::Help, "Help"}};
    for (const auto& p : pictures) {
        p.button->setIcon(ViewerIcon(p.icon));
        p.button->setIconSize(QSize(kTopIconSize, kTopIconSize));
        p.button->setToolTip(QLatin1String(p.tip));
        p.button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    // The alarm button keeps its caption: the alarm screen's badge goes with it.
    sbAlarm->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (QToolButton* b : {sbMaster, sbPrior, sbAlarm, btnLogout, sbHelp2})
        b->setMinimumSize(kTopButtonSize, kTopButtonSize);
    bar->addWidget(sbMaster);
    bar->addWidget(sbPrior);
    bar->addWidget(sbAlarm);
    bar->addStretch(1);
    bar->addWidget(btnLogout);
    bar->addWidget(sbHelp2);
    content->addWidget(Panel1);
    connect(sbMaster, &QToolButton::clicked, this, &TFormKRV::sbMasterClick);
    connect(btnLogout, &QToolButton::clicked, this, &TFormKRV::btnLogoutClick);
    connect(sbHelp2, &QToolButton::clicked, this, &TFormKRV::btnHelpClick);

    // Tabs, their headers hidden.
    TabControl1 = new QTabWidget(Panel0);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    // The pages change only through setCurrentWidget, and their labels would just be component
    // names.
    TabControl1->tabBar()->hide();
    TabControl1->setDocumentMode(true);
    content->addWidget(TabControl1, 1);
    // Every page gets a margin-free QVBoxLayout, which the screens added through layout() and the
    // cast of tiLogin's layout below rely on.
    auto page = [this](QWidget*& w, const char* name) {
        w = new QWidget;
        w->setObjectName(QLatin1String(name));
        new QVBoxLayout(w);
        w->layout()->setContentsMargins(0, 0, 0, 0);
        TabControl1->addTab(w, QLatin1String(name));
    };
    page(tiLogin, "tiLogin");
    page(tiJPG, "tiJPG");
    page(tiTrend, "tiTrend");
    page(tiGrid, "tiGrid");
    page(tiEdit, "tiEdit");
    page(tiAlarm, "tiAlarm");
    // The screens, each on its tab: the alarm screen, the list/grid panel, the trend screen
    // and the graphic screen view (the spreadsheet screen joins tiEdit when first needed).
    TFrameAlarm1 = new TFrameAlarm(tiAlarm);
    tiAlarm->layout()->addWidget(TFrameAlarm1);
    FrameGrid1 = new TFrameGrid(tiGrid);
    tiGrid->layout()->addWidget(FrameGrid1);
    FrameFMXTrend1 = new TFrameFMXTrend(tiTrend);
    tiTrend->layout()->addWidget(FrameFMXTrend1);
    // fEdit is tiEdit's first view; SheetView adds the spreadsheet screen beside it later.
    fEdit = new TKRVPanel(tiEdit);
    fEdit->setObjectName(QStringLiteral("fEdit"));
    tiEdit->layout()->addWidget(fEdit);

    // Login tab: server, project, customer, user, password.
    auto* column = new QWidget(tiLogin);
    column->setMaximumWidth(420);
    auto* rows = new QVBoxLayout(column);
    LayServer = LoginRow("LayServer", QStringLiteral("Server"), edServer, "edServer");
    LayProject = LoginRow("LayProject", QStringLiteral("ProjectID"), edSystem, "edSystem");
    LayCustomer = LoginRow("LayCustomer", QStringLiteral("CustomerID"), edCustomer, "edCustomer");
    LayUser = LoginRow("LayUser", QStringLiteral("UserID"), edUser, "edUser");
    LayPwd = LoginRow("LayPwd", QStringLiteral("Passwd"), edPasswd, "edPasswd");
    edPasswd->setEchoMode(QLineEdit::Password);
    QAction* show = edPasswd->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                        QLineEdit::TrailingPosition);
    show->setObjectName(QStringLiteral("actShowPassword"));
    show->setCheckable(true);
    // The checkable eye action switches the echo mode, showing or masking the password.
    connect(show, &QAction::toggled, this, [this](bool on) {
        edPasswd->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });
    for (QWidget* row : {LayServer, LayProject, LayCustomer, LayUser, LayPwd}) rows->addWidget(row);

    auto* buttons = new QHBoxLayout;
    btnSysInfo = Button(column, "btnSysInfo", QStringLiteral("詳細"));
    sbLogin = Button(column, "sbLogin", QStringLiteral("接続"));
    sbLogin->setMinimumWidth(120);
    btnHelp = Button(column, "btnHelp", QStringLiteral("Help"));
    Highlight(btnSysInfo);
    Highlight(sbLogin);
    AniIndicator1 = new QProgressBar(sbLogin);
    AniIndicator1->setObjectName(QStringLiteral("AniIndicator1"));
    AniIndicator1->setRange(0, 0);  // busy
    AniIndicator1->setTextVisible(false);
    // The busy bar is a child of sbLogin at its top-left corner, not part of a layout.
    AniIndicator1->setGeometry(4, 4, 24, 14);
    buttons->addWidget(btnSysInfo);
    buttons->addStretch(1);
    buttons->addWidget(sbLogin);
    buttons->addWidget(btnHelp);
    rows->addLayout(buttons);
    lbStatus = new QLabel(column);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    rows->addWidget(lbStatus);
    connect(btnSysInfo, &QToolButton::clicked, this, &TFormKRV::btnSysInfoClick);
    connect(sbLogin, &QToolButton::clicked, this, &TFormKRV::sbLoginClick);
    connect(btnHelp, &QToolButton::clicked, this, &TFormKRV::btnHelpClick);
    // The static_cast holds because page() gave tiLogin a QVBoxLayout.
    auto* loginLay = static_cast<QVBoxLayout*>(tiLogin->layout());
    // Stretches of 1 above and 2 below put the column a third of the way down the free height,
    // e.g. 90 of 270 spare units above it.
    loginLay->addStretch(1);
    loginLay->addWidget(column, 0, Qt::AlignHCenter);
    loginLay->addStretch(2);

    // The drawer over the content's left edge; the side menu goes into its host.
    MultiView1 = new QFrame(this);
    MultiView1->setObjectName(QStringLiteral("MultiView1"));
    MultiView1->setFrameShape(QFrame::StyledPanel);
    MultiView1->setAutoFillBackground(true);
    MultiView1->setEnabled(false);
    MultiView1->hide();
    auto* drawerLay = new QVBoxLayout(MultiView1);
    drawerLay->setContentsMargins(0, 0, 0, 0);
    fDrawerHost = new QWidget(MultiView1);
    fDrawerHost->setObjectName(QStringLiteral("DrawerHost"));
    new QVBoxLayout(fDrawerHost);
    fDrawerHost->layout()->setContentsMargins(0, 0, 0, 0);
    drawerLay->addWidget(fDrawerHost);
}

// Hooks the caller left unset go to the form's own screens.
void TFormKRV::ConnectScreenHooks() {
    // A hook is filled only when empty, so any hook the caller passed in TViewerHooks wins.
    auto set = [](auto& hook, auto fallback) {
        if (!hook) hook = std::move(fallback);
    };
    set(fHooks.showScreen,
        [this](const std::vector<uint8_t>& bytes, const std::string&, const TRenameMap& renames) {
            // The name argument is not used for a graphic screen; the renames go with the bytes to
            // the panel.
            fEdit->LoadFromStream(Bytes(bytes), renames);
        });
    // The workbook opens on a worker; one that cannot be read is refused when it ends.
    set(fHooks.showSheet, [this](const std::vector<uint8_t>& bytes, const std::string& name) {
        // The workbook's name is captured so the callback can match it against the history when
        // the load ends.
        SheetView()->Load(bytes, [this, name](const std::string& error) {
            if (error.empty()) return;
            // Only when the failed workbook is still the newest history entry is it dropped, so a
            // document recorded meanwhile keeps its place.
            if (!fPathList.Entries().empty() && fPathList.Entries().back() == name)
                fPathList.DropNewest();
            ShowError(name + ": " + error);
        });
    });
    // The trend screen keeps its definition (and its client) until its next load.
    set(fHooks.clearScreens, [this] {
        fEdit->Clear();
        if (fExcel) fExcel->Clear();
    });
    set(fHooks.showTrend, [this](const std::vector<uint8_t>& bytes, const std::string& path) {
        FrameFMXTrend1->Load(Bytes(bytes), path);
    });
    set(fHooks.trendPrior, [this] { return FrameFMXTrend1->DoPrior(); });
    set(fHooks.loadMenu, [this](const TMenuModel& m) { FrameMenu1->Load(m); });
    set(fHooks.clearMenu, [this] { FrameMenu1->Clear(); });
    set(fHooks.showGrid, [this](const std::vector<uint8_t>& bytes, const std::string&) {
        FrameGrid1->Load(Bytes(bytes));
    });
    set(fHooks.clearGrid, [this] { FrameGrid1->Clear(); });
    set(fHooks.gridTick, [this] { FrameGrid1->Timer1Timer(); });
    set(fHooks.initAlarm, [this](const std::vector<int32_t>& regions) {
        TFrameAlarm1->fRegs = regions;
        // Jumps from the alarm screen go through FileLoaded like any other loaded file.
        TFrameAlarm1->Init(sbAlarm, [this](const void* sender, const std::string& path,
                                           bool bJump) { FileLoaded(sender, path, bJump); });
    });
    set(fHooks.alarmMark, [this] { TFrameAlarm1->SetAlarmDirty(); });
}

// The spreadsheet screen shares tiEdit; made at the first workbook, so that the spreadsheet
// library starts only when one is shown.
TKRVExcel* TFormKRV::SheetView() {
    if (!fExcel) {
        // The engine comes from the makeSheetEngine hook, or is null when no hook is set.
        fExcel = new TKRVExcel(tiEdit, fHooks.makeSheetEngine ? fHooks.makeSheetEngine() : nullptr);
        fExcel->setObjectName(QStringLiteral("fExcel"));
        tiEdit->layout()->addWidget(fExcel);
        // Starts hidden: fEdit keeps tiEdit until ShowOnEdit switches the views.
        fExcel->hide();
    }
    return fExcel;
}

QWidget* TFormKRV::ScreenPage() const {
    return tiEdit;
}

QWidget* TFormKRV::DrawerHost() const {
    return fDrawerHost;
}

void TFormKRV::LoadIni() {
    // The viewer mutex is handed to the reader, as SaveIni hands it to the writer; only the four
    // login fields and the direction are taken, never a password.
    const TStoredSettings s = LoadSettings(fIniPath, ViewerMutex());
    fServer = s.fields.server;
    fCustomer = s.fields.customer;
    fProjectID = s.fields.project;
    fUser = s.fields.user;
    fDirection = s.direction;
    edServer->setText(Q(fServer));
    edCustomer->setText(Q(fCustomer));
    edSystem->setText(Q(fProjectID));
    edUser->setText(Q(fUser));
}

void TFormKRV::SaveIni() {
    // The folder is made again, so saving still works if it is missing.
    MakeDirs(fRoot);
    fServer = edServer->text().toStdString();
    fCustomer = edCustomer->text().toStdString();
    fProjectID = edSystem->text().toStdString();
    fUser = edUser->text().toStdString();
    // Only these four texts are passed to be saved; the password edit is never written.
    SaveLoginFields(fIniPath, {fServer, fCustomer, fProjectID, fUser}, ViewerMutex());
}

void TFormKRV::btnSysInfoClick() {
    // A non-zero tag shows the server, customer and project rows and labels the button 簡易; zero
    // hides them and shows 詳細. The tag then flips and the fields are saved.
    const bool detailed = fSysInfoTag != 0;
    btnSysInfo->setText(detailed ? QStringLiteral("簡易") : QStringLiteral("詳細"));
    LayServer->setVisible(detailed);
    LayCustomer->setVisible(detailed);
    LayProject->setVisible(detailed);
    fSysInfoTag = detailed ? 0 : 1;
    SaveIni();
}

void TFormKRV::edServerTyping(QLineEdit* edit) {
    QString t = edit->text();
    t.remove(QLatin1Char('\r'));
    t.remove(QLatin1Char('\n'));
    // Set back only when a CR or LF was removed, since setText moves the cursor to the end.
    if (t != edit->text()) edit->setText(t);
}

void TFormKRV::sbLoginClick() {
    // The on-screen keyboard is hidden and the fields saved before DoLogin reads the edits.
    QGuiApplication::inputMethod()->hide();
    SaveIni();
    DoLogin(edServer->text(), edSystem->text(), edPasswd->text(), edUser->text());
}

void TFormKRV::ShowError(const std::string& text) {
    ShowErrorBox(this, Q(text));
}

}  // namespace krv
