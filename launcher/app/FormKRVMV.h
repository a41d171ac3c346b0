#pragma once

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LauncherTable.h"
#include "SharedBlock.h"

class QAction;
class QLineEdit;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class QToolButton;

namespace krv {

class TAboutBox;
class TMOStringGrid;
class TOpenFileHistories;

// The launcher's window: a table of up to 16 viewer configurations and four default login
// values, kept in launcher files; starts one viewer per ticked row, takes back each viewer's
// state through the shared block every second, and stops them all at once.
class TFormKRVMV : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormKRVMV(QWidget* parent = nullptr);
    ~TFormKRVMV() override;

    static constexpr const char* kTitle = "KRVMultiViewer";

    // --- launcher file ---------------------------------------------------------------------
    // Reads a file into the edits and the table; on failure shows the error and changes
    // nothing but the recent list. The caption shows the path after a load.
    bool LoadFromFile(const QString& path);
    // Writes the current content; on failure shows the error.
    bool SaveToFile(const QString& path);
    std::vector<std::string> SaveToSl() const;
    bool HasDiff() const;
    QString Path() const { return fPath; }

    // The table and the defaults as they are now, and into the widgets.
    TLauncherTable Table() const;
    void SetTable(const TLauncherTable& table);

    // --- runs ------------------------------------------------------------------------------
    void ChangeItemsState(bool value);
    void RunMultiViewer();
    void AutoRun();
    bool OpenKRVViewer(int row);
    void SendTerminateCmd();
    void TimerTimer();
    bool Running() const;
    bool BlockHeld() const { return fBlock != nullptr; }

    // --- start-up --------------------------------------------------------------------------
    // The command line after the program name; its first argument may name a launcher file.
    void SetArguments(const QStringList& args) { fArgs = args; }
    // Set when Shift was held at start, and after the first automatic run.
    bool fIsDes = false;
    // The viewer program; empty: beside the launcher, then on PATH.
    QString fViewerProgram;

    // --- menu and tray commands ------------------------------------------------------------
    void NewExecute();
    void FileOpenAccept(const QString& path);
    void FileSaveExecute();
    void FileSaveAsAccept(const QString& path);
    void OpenHistoriesOpenFile(const QString& fileName);
    void PmiViewClick();
    // SIGTERM: stops the run and ends without asking.
    void StopAndQuit();

    // --- dialogs (replaced by the tests) ---------------------------------------------------
    std::function<bool(const QString& question)> fConfirm;
    std::function<void(const QString& error)> fShowError;
    std::function<QString()> fAskOpenPath;
    std::function<QString(const QString& current)> fAskSavePath;

    TMOStringGrid* Grid() const { return fGrid; }
    TOpenFileHistories* Histories() const { return fHistories; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildActions();
    void BuildGrid();
    void BuildTray();
    void FirstShow();
    void SetRow(int row, const TLauncherRow& cells);
    TLauncherRow Row(int row) const;
    // Puts a path at the head of the recent list, stores it and rebuilds the menu.
    void RememberPath(const QString& path);
    bool ConfirmDiscard();
    void CheckCellClick(int col, int row, bool check);
    void StartRun(bool autoRun);
    void ReportStartFailure(int row, const QString& error);
    // Minimised by a run: into the tray when there is one.
    void MinimiseWindow();

    TMOStringGrid* fGrid = nullptr;
    QLineEdit* edtSvr = nullptr;
    QLineEdit* edtPrj = nullptr;
    QLineEdit* edtUsr = nullptr;
    QLineEdit* edtPwd = nullptr;
    QToolButton* tbtnExecute = nullptr;
    QAction* fNew = nullptr;
    QAction* fOpen = nullptr;
    QAction* fSave = nullptr;
    QAction* fSaveAs = nullptr;
    QAction* fExit = nullptr;
    QMenu* fRecent = nullptr;
    QMenu* fPopupTaskMenu = nullptr;
    QAction* fPmiRun = nullptr;
    QAction* fPmiStop = nullptr;
    QSystemTrayIcon* fTray = nullptr;
    QTimer* fTimer = nullptr;
    TOpenFileHistories* fHistories = nullptr;
    TAboutBox* fAbout = nullptr;

    std::vector<std::string> fWorkSL;
    std::unique_ptr<TSharedBlock> fBlock;
    QString fPath;
    QStringList fArgs;
    bool fShown = false;
    bool fRunStarted = false;  // a run began (perhaps before the window was ever shown)
    bool fItemsEnabled = true;  // ChangeItemsState's last value
    bool fQuitting = false;
};

}  // namespace krv
