// The main form's document dispatcher: commands, the history, the back step, server files
// fetched into the file cache, images, PDF documents and web pages.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPdfDocument>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cerrno>

#include "BackgroundTask.h"
#include "DesktopOpen.h"
#include "DocumentCommand.h"
#include "FileBytes.h"
#include "FolderLister.h"
#include "FormExt.h"
#include "FormKRV.h"
#include "FrameAlarm.h"
#include "FrameMenu.h"
#include "GridLines.h"
#include "ImageViewer.h"
#include "ItemSplit.h"
#include "KRVComm.h"
#include "KRVExcel.h"
#include "KRVPanel.h"
#include "PdfView.h"
#include "ProjectPath.h"
#include "TrendFile.h"
#include "ViewerMutex.h"
#include "WebPane.h"

namespace krv {

namespace {

constexpr size_t kMaxDocumentBytes = size_t{256} << 20;

// What a document of this kind may take: panel and trend files have budgets of their own,
// so a hostile one never reaches memory whole.
size_t DocumentBudget(const std::string& ext) {
    if (ext == ".KRVG") return kMaxGridFileBytes;
    if (ext == ".KRVT") return static_cast<size_t>(kMaxTrendFileBytes);
    return kMaxDocumentBytes;
}

bool StartsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

bool IsSpreadsheet(const std::string& local) {
    const std::string ext = ParseDocumentCommand(local).extension;
    return ext == ".XLS" || ext == ".XLSX" || ext == ".XLSM" || ext == ".CSV";
}

}  // namespace

void TFormKRV::BuildDocumentViews() {
    ImageViewer1 = new TImageViewer(tiJPG, fHooks.decodePicture);
    ImageViewer1->setObjectName(QStringLiteral("ImageViewer1"));
    PdfView1 = new TPdfView(tiJPG);
    PdfView1->setObjectName(QStringLiteral("PdfView1"));
    for (QWidget* w : {static_cast<QWidget*>(ImageViewer1), static_cast<QWidget*>(PdfView1)}) {
        tiJPG->layout()->addWidget(w);
        w->hide();
    }

    FrameMenu1 = new TFrameMenu(fDrawerHost);
    FrameMenu1->setObjectName(QStringLiteral("FrameMenu1"));
    FrameMenu1->Lister().fNet = fStart.net;
    fDrawerHost->layout()->addWidget(FrameMenu1);
    FrameMenu1->fNotify = [this](const void* sender, const std::string& cmd) {
        MenuNotify(sender, cmd);
    };
    connect(FrameMenu1, &TFrameMenu::logoutClicked, this, &TFormKRV::btnLogoutClick);

    fLoadPoll = new QTimer(this);
    fLoadPoll->setInterval(50);
    connect(fLoadPoll, &QTimer::timeout, this, &TFormKRV::LoadPollTick);

    fFetchTask = std::make_unique<TBackgroundTask>();
    connect(fFetchTask.get(), &TBackgroundTask::finished, this, &TFormKRV::FetchDone);

    connect(sbPrior, &QToolButton::clicked, this, &TFormKRV::sbPriorClick);
    connect(sbAlarm, &QToolButton::clicked, this, [this] { InternalLoad("LIST.KRVALARM", false); });
    for (const QKeySequence& keys :
         {QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_Back)}) {
        auto* back = new QShortcut(keys, this);
        connect(back, &QShortcut::activated, this, [this] {
            if (!Panel1->isHidden()) sbPriorClick();
        });
    }
    qApp->installEventFilter(this);
}

// The mouse's back button anywhere in the window is a back step.
bool TFormKRV::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::BackButton && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this && !Panel1->isHidden()) {
        sbPriorClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

TWebPane& TFormKRV::WebBrowser1() {
    if (!fBrowser) {
        fBrowser = fHooks.makeBrowser ? fHooks.makeBrowser(tiJPG) : MakeWebEnginePane(tiJPG);
        QWidget* w = fBrowser->Widget();
        w->setObjectName(QStringLiteral("WebBrowser1"));
        tiJPG->layout()->addWidget(w);
        w->hide();
    }
    return *fBrowser;
}

void TFormKRV::HideDocumentViews() {
    if (fBrowser) {
        fBrowser->Widget()->hide();
        fBrowser->Blank();
    }
    ImageViewer1->hide();
    PdfView1->hide();
}

void TFormKRV::ClearScreens() {
    CallHook(fHooks.clearScreens);
    CallHook(fHooks.clearGrid);
    ImageViewer1->Clear();
    PdfView1->Close();
}

void TFormKRV::sbPriorClick() {
    InternalLoad(std::string(), true);
    update();
}

void TFormKRV::FileLoaded(const void*, const std::string& path, bool bJump) {
    if (bJump) {
        InternalLoad(path, false);
        return;
    }
    fPathList.Add(path);
}

void TFormKRV::MenuNotify(const void*, const std::string& cmd) {
    if (!cmd.empty()) {
        QMetaObject::invokeMethod(
            this, [this, cmd] { InternalLoad(cmd, false); }, Qt::QueuedConnection);
    }
    CloseDrawer();
}

void TFormKRV::InternalLoad(std::string cmd, bool bPrior) {
    if (StartsWith(cmd, ":EXCEL:")) {
        // Handed to the desktop: no history, no screen change, no mutex.
        if (gExtForm != nullptr) gExtForm->HideEditor();
        FetchToCache(cmd.substr(7), [this](const std::string& local) { OpenSpreadsheet(local); });
        return;
    }
    // Another viewer's login may hold the mutex for a whole download: the command waits
    // for its turn with the window responsive, and commands keep their order.
    if (!fPendingLoads.empty() || !ViewerMutex().TryLock()) {
        fPendingLoads.push_back({std::move(cmd), bPrior});
        fLoadPoll->start();
        return;
    }
    Dispatch(std::move(cmd), bPrior);
}

void TFormKRV::LoadPollTick() {
    while (!fPendingLoads.empty() && ViewerMutex().TryLock()) {
        TPendingLoad next = std::move(fPendingLoads.front());
        fPendingLoads.pop_front();
        Dispatch(std::move(next.cmd), next.bPrior);
    }
    if (fPendingLoads.empty()) fLoadPoll->stop();
}

void TFormKRV::Dispatch(std::string cmd, bool bPrior) {
    // Other viewers of the user step their histories one at a time.
    TViewerMutexLock lock(ViewerMutex(), std::adopt_lock);
    if (gExtForm != nullptr) gExtForm->HideEditor();
    std::string kind, entry, address;
    if (StartsWith(cmd, "::BACK;")) {
        cmd.clear();
        bPrior = true;
    }
    auto takeUrl = [&](const std::string& text) {
        entry = text;
        address = text.substr(6);
        cmd.clear();
        kind = "::URL";
    };
    if (StartsWith(cmd, "::URL ")) takeUrl(cmd);

    TRenameMap renames;
    try {
        // Every way out tells the side menu which kind of document was handled.
        struct TFinish {
            TFrameMenu* menu;
            const std::string& kind;
            ~TFinish() { menu->DoDir(kind); }
        } finish{FrameMenu1, kind};
        const auto items = SplitItems(cmd, ';');
        if (!items.empty()) {
            cmd = items[0];
            renames = BuildRenameMap(items, 1);
        }
        fWinCurFile = cmd;
        if (kind != "::URL") entry = cmd;
        fWeb = false;
        HideDocumentViews();
        if (bPrior) {
            // The trend screen steps back within itself first.
            if (TabControl1->currentWidget() == tiTrend && !fHooks.trendPrior()) return;
            const auto prior = fPathList.Back();
            if (!prior) return;
            cmd = *prior;
            if (StartsWith(cmd, "::URL ")) takeUrl(cmd);
        }
        if (kind == "::URL") {
            DropFetches();
            ShowDocument(kind, address, "::URL " + address);
            return;
        }
        lock.Unlock();
        kind = cmd.substr(0, 5);
        if (kind == ":JPG:" || kind == ":PDF:") {
            FetchToCache(cmd.substr(5), [this, kind, entry](const std::string& local) {
                ShowDocument(kind, local, entry);
            });
        } else {
            kind = ParseDocumentCommand(cmd).extension;
            ShowProjectFile(cmd, renames);
        }
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void TFormKRV::ShowProjectFile(const std::string& cmd, const TRenameMap& renames) {
    DropFetches();  // a server file still on its way would cover this document
    FileLoaded(this, cmd, false);
    ClearScreens();
    HideDocumentViews();
    const std::string ext = ParseDocumentCommand(cmd).extension;
    if (ext == ".KRVALARM") {  // the alarm list: no file
        TFrameAlarm1->Load(cmd);
        TabControl1->setCurrentWidget(tiAlarm);
        return;
    }
    std::string text;
    const std::string path = ResolveProjectPath(fProjectDir, cmd);
    {
        int err = 0;
        if (path.empty()) {
            err = EACCES;  // it would leave the project folder
        } else if (ReadFileBytes(path, text, DocumentBudget(ext)) != TReadStatus::rsOk) {
            err = errno;
        }
        // The name stays in the history: the file may come with the next project update.
        if (err != 0) throw std::runtime_error(OpenErrorText(cmd, err));
    }
    try {
        // Any other extension loads nothing and the tab stays.
        if (QWidget* tab = LoadScreen(ext, {text.begin(), text.end()}, cmd, path, renames))
            TabControl1->setCurrentWidget(tab);
    } catch (const std::exception& e) {
        fPathList.DropNewest();
        ShowError(cmd + ": " + e.what());
    }
}

QWidget* TFormKRV::LoadScreen(const std::string& ext, const std::vector<uint8_t>& bytes,
                              const std::string& name, const std::string& path,
                              const TRenameMap& renames) {
    if (ext == ".KRVE") {
        fHooks.showScreen(bytes, name, renames);
        ShowOnEdit(fEdit);
        return tiEdit;
    }
    if (ext == ".XLS" || ext == ".XLSX") {
        ShowOnEdit(SheetView());
        fHooks.showSheet(bytes, name);
        return tiEdit;
    }
    if (ext == ".KRVT") {
        fHooks.showTrend(bytes, path);
        return tiTrend;
    }
    if (ext == ".KRVG") {
        fHooks.showGrid(bytes, name);
        return tiGrid;
    }
    return nullptr;
}

void TFormKRV::ShowOnEdit(QWidget* view) {
    if (fExcel) fExcel->setVisible(view == fExcel);
    fEdit->setVisible(view == fEdit);
}

void TFormKRV::ShowDocument(const std::string& kind, const std::string& path,
                            const std::string& entry) {
    ClearScreens();
    HideDocumentViews();
    TabControl1->setCurrentWidget(tiJPG);
    if (kind == ":PDF:" || kind == "::URL") {
        const std::string p = path.substr(0, path.find(';'));
        const std::string notFound = "PDF not Found >>file://" + p + "<<";
        if (kind == ":PDF:") {
            // Read on a worker; recorded once it shows.
            PdfView1->show();
            PdfView1->Load(QString::fromStdString(p), [this, entry, notFound](const QString& why) {
                if (why.isEmpty()) {
                    FileLoaded(this, entry, false);
                    return;
                }
                PdfView1->hide();
                ShowError(notFound);
            });
            return;
        }
        const QUrl url = QUrl::fromUserInput(QString::fromStdString(p));
        if (!url.isValid()) throw std::runtime_error(notFound);
        TWebPane& web = WebBrowser1();
        web.Navigate(url);
        web.Widget()->show();
    } else {
        // Decoded on a worker; recorded once it shows. A newer document clears the view,
        // which drops this picture.
        ImageViewer1->show();
        ImageViewer1->Load(QString::fromStdString(path), [this, entry](const QString& why) {
            if (why.isEmpty()) {
                FileLoaded(this, entry, false);
                return;
            }
            ImageViewer1->hide();
            // Named as the operator opened it: the cached copy's path means nothing to them.
            ShowError((StartsWith(entry, ":JPG:") ? entry.substr(5) : entry) + ": " +
                      why.toStdString());
        });
        return;
    }
    FileLoaded(this, entry, false);
}

bool TFormKRV::FetchRunning() const {
    return fFetchTask->Running();
}

bool TFormKRV::DocumentLoading() const {
    return (fExcel && fExcel->Loading()) || ImageViewer1->Loading() || PdfView1->Loading();
}

QPdfDocument* TFormKRV::PdfDocument() const {
    return PdfView1->document();
}

void TFormKRV::FetchToCache(const std::string& serverPath,
                            std::function<void(const std::string&)> done) {
    if (fFetchTask->Running()) {
        // The newer command wins: the running fetch's file is not shown, and this one
        // starts when it ends.
        fFetchDone = nullptr;
        fNextFetch = {serverPath, std::move(done)};
        return;
    }
    fFetchDone = std::move(done);
    fFetchPath = serverPath;
    fFetched.clear();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const TNetLimits net = fStart.net;
    fFetchTask->Start([this, serverPath, net] {
        try {
            TKRVComm comm;
            comm.fNet = net;
            comm.fNet.cancel = &fCancel;  // closing the viewer does not wait for the server
            fFetched = comm.SaveToCache(serverPath, std::string());
        } catch (const std::exception&) {
            fFetched.clear();  // nothing came
        }
    });
}

void TFormKRV::DropFetches() {
    fFetchDone = nullptr;
    fNextFetch.reset();
}

void TFormKRV::FetchDone() {
    QApplication::restoreOverrideCursor();
    auto done = std::move(fFetchDone);
    fFetchDone = nullptr;
    const std::string local = std::move(fFetched);
    const std::string path = std::move(fFetchPath);
    if (fNextFetch) {
        auto next = std::move(*fNextFetch);
        fNextFetch.reset();
        FetchToCache(next.first, std::move(next.second));
    }
    if (!done) return;
    if (local.empty()) {
        // No reply, or a server without the file: the click must not seem lost after the
        // wait. A fetch cut by closing or logging out says nothing.
        if (!fCancel)
            ShowError("The document \"" + path + "\" could not be fetched from the server.");
        return;
    }
    try {
        done(local);
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void TFormKRV::OpenSpreadsheet(const std::string& local) {
    if (local.empty()) return;
    if (!IsSpreadsheet(local)) {
        ShowError(local + ": not a spreadsheet");
        return;
    }
    // Without a program for spreadsheets the desktop opens nothing: say so.
    OpenWithDesktop(QString::fromStdString(local), QStringLiteral("spreadsheet files"), this,
                    [this, local](const QString& why) {
                        ShowError("Cannot open file \"" + local + "\". " + why.toStdString());
                    });
}

// The web view draws over the drawer, so it steps aside while the drawer is open.
void TFormKRV::MultiView1StartShowing() {
    if (fBrowser && fBrowser->Widget()->isVisible()) {
        fBrowser->Widget()->hide();
        fWeb = true;
    }
}

void TFormKRV::MultiView1Hidden() {
    if (!fWeb) return;
    fWeb = false;
    fBrowser->Widget()->show();
    fBrowser->Navigate(fBrowser->Address());
}

}  // namespace krv
