#pragma once

#include <QRectF>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DocumentHistory.h"
#include "LoginJob.h"
#include "SharedBlock.h"
#include "ViewerHooks.h"

class QLabel;
class QPdfDocument;
class QLineEdit;
class QFrame;
class QProgressBar;
class QScrollArea;
class QTabWidget;
class QTimer;
class QToolButton;

namespace krv {

class TAlarmSound;
class TBackgroundTask;
class TWriteSender;
class TWriteSenderScope;
class TFrameAlarm;
class TKRVComm;
class TKRVPanel;
class TKRVExcel;
class TFrameMenu;
class TFrameGrid;
class TFrameFMXTrend;
class TImageViewer;
class TPdfView;
class TWebPane;

// What the program hands the main form at start.
struct TViewerStart {
    std::vector<std::string> args;           // after the program name
    std::optional<std::string> envPassword;  // KRV_PASS, already removed from the environment
    std::string programDir;                  // where "KRVViewer.pdf" lies
    std::string sharedBlockName = TSharedBlock::DefaultName();
    // Time-outs and budgets of the viewer's own exchanges: the login's download, the side
    // menu's folder listings and the tag writes.
    TNetLimits net;
};

// The viewer's main window: login tab, top bar, drawer and the tabs the screens live on.
// Widgets carry the component names of the form (edServer, sbLogin, ...).
class TFormKRV : public QWidget {
    Q_OBJECT
public:
    explicit TFormKRV(TViewerStart start, TViewerHooks hooks = {}, QWidget* parent = nullptr);
    ~TFormKRV() override;

    void LoadIni();
    void SaveIni();
    // Starts a login with these texts and the customer of edCustomer; its end is signalled
    // by loginFinished. False, with nothing shown, when the trimmed project is empty or a
    // login runs already.
    bool DoLogin(const QString& server, const QString& project, const QString& password,
                 const QString& user);
    bool LoginRunning() const { return fLoginActive; }
    // Opens a document command (the login's start-up document, "-FILE").
    void OpenDocument(const std::string& cmd) { InternalLoad(cmd, false); }
    // The document dispatcher: decodes a command, keeps the history and shows the document;
    // bPrior makes it a back step. Errors are shown, never thrown. While another viewer of
    // the user holds the viewer mutex, the command waits for its turn without blocking.
    void InternalLoad(std::string cmd, bool bPrior);
    bool LoadWaiting() const { return !fPendingLoads.empty(); }
    // Shows an image (":JPG:"), a PDF document (":PDF:") or a web page ("::URL") from a local
    // file or an address on tiJPG, then records entry. Throws when it cannot; an image is
    // decoded on a worker, recorded once it shows and its refusal shown as an error.
    void ShowDocument(const std::string& kind, const std::string& path, const std::string& entry);
    void FileLoaded(const void* sender, const std::string& path, bool bJump);
    // The side menu's notification: a command to open (queued, so a screen that sends it
    // from its own click is not reloaded under its feet); the drawer closes in any case.
    void MenuNotify(const void* sender, const std::string& cmd);
    void sbPriorClick();
    const TDocumentHistory& History() const { return fPathList; }
    bool FetchRunning() const;
    // A workbook or a picture is being read on a worker.
    bool DocumentLoading() const;
    void SwitchToFront();
    void CloseDrawer();
    // The input panel's rectangle in the form's coordinates; empty when it is hidden.
    void SetKeyboardRect(const QRectF& rect);

    // For the screens and the side menu that plug in.
    QWidget* ScreenPage() const;  // tiEdit
    TKRVPanel* ScreenView() const { return fEdit; }
    // The spreadsheet screen on tiEdit, made when first needed.
    TKRVExcel* SheetView();
    TFrameGrid* GridView() const { return FrameGrid1; }  // the list/grid panel on tiGrid
    // The trend screen on tiTrend.
    TFrameFMXTrend* TrendScreen() const { return FrameFMXTrend1; }
    TFrameMenu* Menu() const { return FrameMenu1; }
    TFrameAlarm* AlarmScreen() const { return TFrameAlarm1; }
    TImageViewer* ImageView() const { return ImageViewer1; }
    QPdfDocument* PdfDocument() const;
    TWebPane* Browser() const { return fBrowser.get(); }
    QWidget* DrawerHost() const;  // inside MultiView1
    const std::string& ProjectDir() const { return fProjectDir; }
    const std::string& IniPath() const { return fIniPath; }
    int Direction() const { return fDirection; }
    const std::string& CurrentFile() const { return fWinCurFile; }
    TKRVComm* RegionComm() const { return fRegiComm.get(); }
    bool SharedBlockOpen() const { return fBlock != nullptr; }

signals:
    void loginFinished(bool ok);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildForm();
    void ConnectScreenHooks();
    void BuildDocumentViews();
    TWebPane& WebBrowser1();
    void HideDocumentViews();
    void ClearScreens();
    // InternalLoad with the viewer mutex taken once by the caller; releases that take.
    void Dispatch(std::string cmd, bool bPrior);
    void LoadPollTick();
    void ShowProjectFile(const std::string& cmd, const TRenameMap& renames);
    // Hands a project file to the screen its extension selects and returns that screen's
    // tab; none when no screen takes the extension. A screen that cannot load it raises.
    QWidget* LoadScreen(const std::string& ext, const std::vector<uint8_t>& bytes,
                        const std::string& name, const std::string& path,
                        const TRenameMap& renames);
    // The graphic screen and the spreadsheet screen share tiEdit: one of them shows.
    void ShowOnEdit(QWidget* view);
    // Fetches a server file into the file cache on a worker; done gets the local path on the
    // window's thread. When nothing came, the window says so instead.
    void FetchToCache(const std::string& serverPath, std::function<void(const std::string&)> done);
    void FetchDone();
    // A newer document is shown: server files still on their way are not.
    void DropFetches();
    void OpenSpreadsheet(const std::string& local);
    void MultiView1StartShowing();
    void MultiView1Hidden();
    QWidget* LoginRow(const char* rowName, const QString& label, QLineEdit*& edit,
                      const char* editName);
    void btnSysInfoClick();
    void edServerTyping(QLineEdit* edit);
    void sbLoginClick();
    void WinTimerTick();
    void FirstTick();
    void AfterFirstLogin(bool ok);
    void WriteSlot();
    void FrameMenu1Timer1Timer();
    void btnLogoutClick();
    void btnHelpClick();
    void sbMasterClick();
    void MutexPollTick();
    void StartDownload();
    void ShowPhase(TLoginPhase phase);
    void LoginWorkDone();
    void EndLogin(bool ok);
    void UpdateKeyboardOffset();
    void ResetKeyboardOffset();
    void PlaceDrawer();
    void Beep();
    void ShowError(const std::string& text);
    template <typename Hook, typename... Args>
    void CallHook(const Hook& hook, const Args&... args);

    TViewerStart fStart;
    TViewerHooks fHooks;

    // Components.
    QScrollArea* VertScrollBox1 = nullptr;
    QWidget* MainLayout1 = nullptr;
    QFrame* Panel0 = nullptr;
    QWidget* fKeyboardRoom = nullptr;
    QFrame* Panel1 = nullptr;
    QToolButton* sbMaster = nullptr;
    QToolButton* sbPrior = nullptr;
    QToolButton* sbAlarm = nullptr;
    QToolButton* btnLogout = nullptr;
    QToolButton* sbHelp2 = nullptr;
    QTabWidget* TabControl1 = nullptr;
    QWidget* tiLogin = nullptr;
    QWidget* tiJPG = nullptr;
    QWidget* tiTrend = nullptr;
    QWidget* tiGrid = nullptr;
    QWidget* tiEdit = nullptr;
    QWidget* tiAlarm = nullptr;
    QWidget* LayServer = nullptr;
    QWidget* LayProject = nullptr;
    QWidget* LayCustomer = nullptr;
    QWidget* LayUser = nullptr;
    QWidget* LayPwd = nullptr;
    QLineEdit* edServer = nullptr;
    QLineEdit* edSystem = nullptr;
    QLineEdit* edCustomer = nullptr;
    QLineEdit* edUser = nullptr;
    QLineEdit* edPasswd = nullptr;
    QToolButton* btnSysInfo = nullptr;
    QToolButton* sbLogin = nullptr;
    QProgressBar* AniIndicator1 = nullptr;
    QLabel* lbStatus = nullptr;
    QToolButton* btnHelp = nullptr;
    QFrame* MultiView1 = nullptr;
    QWidget* fDrawerHost = nullptr;
    TKRVPanel* fEdit = nullptr;   // the graphic screen view on tiEdit
    TKRVExcel* fExcel = nullptr;  // the spreadsheet screen on tiEdit, once needed
    TFrameGrid* FrameGrid1 = nullptr;
    TFrameFMXTrend* FrameFMXTrend1 = nullptr;
    TImageViewer* ImageViewer1 = nullptr;
    TPdfView* PdfView1 = nullptr;
    std::unique_ptr<TWebPane> fBrowser;  // WebBrowser1, made when first needed
    bool fWeb = false;                   // the browser hidden while the drawer is open
    TFrameMenu* FrameMenu1 = nullptr;
    TFrameAlarm* TFrameAlarm1 = nullptr;  // the alarm screen on tiAlarm
    QTimer* Timer1 = nullptr;             // the one-second handler
    QTimer* fStartTimer = nullptr;        // the start-up timer, later the slot writer
    QTimer* fMutexPoll = nullptr;
    // Commands that wait for the viewer mutex, oldest first.
    struct TPendingLoad {
        std::string cmd;
        bool bPrior = false;
    };
    std::deque<TPendingLoad> fPendingLoads;
    QTimer* fLoadPoll = nullptr;

    // The login fields as last read from or written to the settings file.
    std::string fServer, fCustomer, fProjectID, fUser;
    int fDirection = 0;
    int fSysInfoTag = 0;
    std::string fRoot, fProjects, fProjectDir, fIniPath;
    TDocumentHistory fPathList;
    std::unique_ptr<TKRVComm> fRegiComm;
    std::vector<int32_t> fRegions;
    QRectF FKBBounds;
    bool FNeedOffset = false;
    int fDrawerWidth = 0;

    QTimer* fWinTimer = nullptr;  // the start-up timer once its first tick ran
    int32_t fWinID = 0, fWinX = -999, fWinY = -999, fWinW = 0, fWinH = 0;
    std::string fWinServer, fWinProj, fWinUser, fWinPass, fWinFile;
    std::unique_ptr<TSharedBlock> fBlock;
    std::string fWinCurFile;

    // The login in progress.
    bool fLoginActive = false;
    bool fMutexHeld = false;
    bool fFirstTickLogin = false;
    std::string fLoginProject;
    std::atomic<bool> fCancel{false};
    std::optional<TLoginResult> fLoginResult;  // written by the worker before it ends
    std::unique_ptr<TBackgroundTask> fTask;
    std::unique_ptr<TBackgroundTask> fFetchTask;
    std::string fFetched;  // written by the fetch worker before it ends
    std::function<void(const std::string&)> fFetchDone;
    std::string fFetchPath;  // the server path of the running fetch
    // The fetch asked for while another ran: its server path and what to do with it.
    std::optional<std::pair<std::string, std::function<void(const std::string&)>>> fNextFetch;
    TAlarmSound* fSound = nullptr;
    // Every screen's tag writes leave through this sender, off the window's thread; how one
    // ended is shown here, since the screen that wrote may be gone by then.
    std::unique_ptr<TWriteSender> fWrites;
    std::unique_ptr<TWriteSenderScope> fWritesInstalled;
};

template <typename Hook, typename... Args>
void TFormKRV::CallHook(const Hook& hook, const Args&... args) {
    if (!hook) return;
    try {
        hook(args...);
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

}  // namespace krv
