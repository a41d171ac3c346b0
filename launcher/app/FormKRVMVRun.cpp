// The launcher's runs: starting the viewers, the one-second copy-back through the shared
// block, the stop; the tray icon and closing.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

#include "FormKRVMV.h"
#include "MOStringGrid.h"
#include "RowRules.h"
#include "SlotAccess.h"
#include "ViewerProcess.h"

namespace krv {

namespace {

const char* const kStopRunning = "実行中のKRVViewerを終了してもよろしいですか？";

void DebugLine(const QString& text) {
    if (qEnvironmentVariableIsSet("KRV_DEBUG")) std::fprintf(stderr, "%s\n", qPrintable(text));
}

}  // namespace

bool TFormKRVMV::Running() const {
    return tbtnExecute->isChecked();
}

void TFormKRVMV::ChangeItemsState(bool value) {
    fItemsEnabled = value;
    fNew->setEnabled(value);
    fOpen->setEnabled(value);
    fRecent->setEnabled(value);
    for (QLineEdit* e : {edtSvr, edtPrj, edtUsr, edtPwd}) e->setEnabled(value);
    TMOGridModel& m = fGrid->Grid();
    TMOGridColumn use = m.Column(1);
    use.CanEdit = value;
    m.SetColumn(1, use);
    if (!value) fGrid->CloseEditor();
    m.SetEditing(value);
    fPmiRun->setEnabled(value);
    fPmiStop->setEnabled(!value);
}

void TFormKRVMV::ReportStartFailure(int row, const QString& error) {
    const QString text =
        QStringLiteral("Row %1: KRVViewer could not be started: %2").arg(row).arg(error);
    statusBar()->showMessage(text);
    DebugLine(text);
}

bool TFormKRVMV::OpenKRVViewer(int row) {
    const QString program = fViewerProgram.isEmpty()
                                ? FindViewerProgram(QCoreApplication::applicationDirPath())
                                : fViewerProgram;
    QString error;
    if (!StartViewer(program, BuildViewerLaunch(row, Row(row)), error)) {
        ReportStartFailure(row, error);
        return false;
    }
    return true;
}

void TFormKRVMV::StartRun(bool autoRun) {
    fRunStarted = true;
    ChangeItemsState(false);
    std::vector<int> rows;
    for (int r = 1; r <= kLauncherRows; ++r)
        if (IsTicked(Row(r))) rows.push_back(r);
    if (rows.empty()) {
        if (!autoRun) tbtnExecute->setChecked(false);
        ChangeItemsState(true);
        return;
    }
    // The block is made before the viewers start: a fresh zeroed one, so the flag of a stopped
    // run whose viewers are still closing cannot stop the new ones; or the block that viewers
    // of a launcher that ended without stopping them still hold, so this run's stop ends them.
    fBlock.reset();
    fBlock = TSharedBlock::Create();
    if (!fBlock) DebugLine(QStringLiteral("shared block: not created, retried every second"));
    statusBar()->clearMessage();
    for (int r : rows) OpenKRVViewer(r);
    if (autoRun) MinimiseWindow();
    fTimer->start();
    TimerTimer();
    tbtnExecute->setChecked(true);
    if (!autoRun) MinimiseWindow();
}

void TFormKRVMV::RunMultiViewer() {
    StartRun(false);
}

void TFormKRVMV::AutoRun() {
    StartRun(true);
}

void TFormKRVMV::TimerTimer() {
    if (!fBlock) fBlock = TSharedBlock::Create();
    if (!fBlock) return;
    TMemoryMap& map = fBlock->Map();
    for (int r = 1; r <= kLauncherRows; ++r) {
        TLauncherRow cells = Row(r);
        TSlotValues slot;
        if (!IsTicked(cells) || !TakeDirtySlot(map, r - 1, slot)) continue;
        CopySlotToRow(slot, cells);
        SetRow(r, cells);
    }
}

void TFormKRVMV::SendTerminateCmd() {
    ChangeItemsState(true);
    if (fTimer->isActive()) {
        fTimer->stop();
        if (fBlock) {
            RequestTerminate(fBlock->Map());
            fBlock.reset();
            TSharedBlock::Unlink();
        }
    }
    tbtnExecute->setChecked(false);
}

// --- tray ------------------------------------------------------------------------------------

void TFormKRVMV::BuildTray() {
    fPopupTaskMenu = new QMenu(this);
    fPopupTaskMenu->setObjectName(QStringLiteral("PopupTaskMenu"));
    QAction* view = fPopupTaskMenu->addAction(QStringLiteral("&View..."));
    view->setObjectName(QStringLiteral("PmiView"));
    connect(view, &QAction::triggered, this, &TFormKRVMV::PmiViewClick);
    fPopupTaskMenu->addSeparator();
    fPmiRun = fPopupTaskMenu->addAction(QStringLiteral("&Run"));
    fPmiRun->setObjectName(QStringLiteral("PmiRun"));
    connect(fPmiRun, &QAction::triggered, this, &TFormKRVMV::RunMultiViewer);
    fPmiStop = fPopupTaskMenu->addAction(QStringLiteral("&Stop"));
    fPmiStop->setObjectName(QStringLiteral("PmiStop"));
    connect(fPmiStop, &QAction::triggered, this, [this] {
        SendTerminateCmd();
        PmiViewClick();
    });
    fPopupTaskMenu->addSeparator();
    QAction* exit = fPopupTaskMenu->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("PmiExit"));
    exit->setToolTip(QStringLiteral("終了"));
    exit->setStatusTip(QStringLiteral("本プログラムを終了します"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    QAction* cancel = fPopupTaskMenu->addAction(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("PmiCancel"));

    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    fTray = new QSystemTrayIcon(windowIcon(), this);
    fTray->setObjectName(QStringLiteral("CoolTrayIcon"));
    fTray->setToolTip(QLatin1String(kTitle));
    fTray->setContextMenu(fPopupTaskMenu);
    connect(fTray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) PmiViewClick();
            });
    fTray->show();
}

void TFormKRVMV::PmiViewClick() {
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void TFormKRVMV::MinimiseWindow() {
    showMinimized();
    // A window already minimised into the tray gets no state change that would hide it again
    // (a run from the tray's menu).
    if (fTray && fTray->isVisible()) hide();
}

void TFormKRVMV::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Minimised, the window lives in the tray alone; without a tray it stays minimised.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && fTray &&
        fTray->isVisible()) {
        QTimer::singleShot(0, this, &QWidget::hide);
    }
}

// --- closing -------------------------------------------------------------------------------

void TFormKRVMV::closeEvent(QCloseEvent* event) {
    if (!fQuitting) {
        const bool confirmed =
            Running() ? fConfirm && fConfirm(QString::fromUtf8(kStopRunning)) : ConfirmDiscard();
        if (!confirmed) {
            event->ignore();
            return;
        }
    }
    SendTerminateCmd();
    event->accept();
    QMainWindow::closeEvent(event);
    // Closing the window ends the launcher, also when it was hidden in the tray (Qt quits by
    // itself only when a visible window closes).
    QCoreApplication::quit();
}

void TFormKRVMV::StopAndQuit() {
    fQuitting = true;
    close();
}

}  // namespace krv
