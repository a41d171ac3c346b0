// The main form's login: the first tick of the start-up timer, the download on a worker,
// and what the window does with the result.
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cerrno>

#include "BackgroundTask.h"
#include "CommandLine.h"
#include "DocumentCommand.h"
#include "FileBytes.h"
#include "FormKRV.h"
#include "Globals.h"
#include "ItemSplit.h"
#include "KRVComm.h"
#include "LoginMessages.h"
#include "ProjectPath.h"
#include "ViewerMutex.h"
#include "ViewerSettings.h"

namespace krv {

namespace {

// Handles login: the start-up timer's first tick copies command-line values into the login fields
// and window geometry, then DoLogin trims them into the globals and takes the viewer mutex,
// polling every tick while another viewer holds it. StartDownload runs the login job on a worker,
// and the worker sends each phase back to the form's thread. LoginWorkDone takes the result the
// worker left in fLoginResult, installs the menu, alarm regions and shared slot block, and ends
// with EndLogin. EndLogin releases the mutex and, for the login started at start-up, calls
// AfterFirstLogin. The same timer then writes the window slot once a second.
std::string S(const QString& q) {
    return q.toStdString();
}

}  // namespace

// fWinTimer is null until FirstTick sets it, so the first tick starts the login and every later
// tick writes the slot.
void TFormKRV::WinTimerTick() {
    if (!fWinTimer) {
        FirstTick();
    } else {
        WriteSlot();
    }
}

void TFormKRV::FirstTick() {
    // The start-up timer becomes the slot timer but stays stopped; only LoginWorkDone restarts it,
    // at 1000 ms, once the shared block opens.
    fWinTimer = fStartTimer;
    fWinTimer->stop();
    const TCommandLine cl = ParseCommandLine(fStart.args);
    fWinID = cl.winId;
    fWinX = cl.x;
    fWinY = cl.y;
    fWinW = cl.w;
    fWinH = cl.h;
    fWinFile = cl.file;
    if (cl.server) {
        fWinServer = *cl.server;
        edServer->setText(QString::fromStdString(fWinServer));
    }
    if (cl.project) {
        fWinProj = *cl.project;
        edSystem->setText(QString::fromStdString(fWinProj));
    }
    if (cl.user) {
        fWinUser = *cl.user;
        edUser->setText(QString::fromStdString(fWinUser));
    }
    // "-PASS" wins; without it the launcher's password comes through the environment.
    const std::optional<std::string> pass = cl.password ? cl.password : fStart.envPassword;
    if (pass) {
        fWinPass = *pass;
        edPasswd->setText(QString::fromStdString(fWinPass));
    }

    // -999 means no position was given, and a size of 100 or less keeps the current one: with a
    // width of 80, width() stays.
    move(fWinX != -999 ? fWinX : x(), fWinY != -999 ? fWinY : y());
    resize(fWinW > 100 ? fWinW : width(), fWinH > 100 ? fWinH : height());

    // True only when a login really started, so EndLogin knows to run AfterFirstLogin afterwards.
    fFirstTickLogin = DoLogin(QString::fromStdString(fWinServer), QString::fromStdString(fWinProj),
                              QString::fromStdString(fWinPass), QString::fromStdString(fWinUser));
}

void TFormKRV::AfterFirstLogin(bool ok) {
    if (!ok) return;  // the timer stays off; the user may log in by hand
    // With window ID 0 there is no slot to write, so the start-up timer is dropped for good.
    if (fWinID == 0) {
        fWinTimer = nullptr;
        fStartTimer->deleteLater();
        fStartTimer = nullptr;
        return;
    }
    if (!fWinFile.empty()) OpenDocument(fWinFile);
    WriteSlot();
}

bool TFormKRV::DoLogin(const QString& server, const QString& project, const QString& password,
                       const QString& user) {
    // A login already running refuses the new one; returning false keeps fFirstTickLogin false.
    if (fLoginActive) return false;
    gServer.Set(TrimLogin(S(server)));
    gProject.Set(TrimLogin(S(project)));
    gUser.Set(TrimLogin(S(user)));
    gPassword.Set(TrimLogin(S(password)));
    gCustomer.Set(TrimLogin(S(edCustomer->text())));
    // An empty project after trimming starts nothing, though the globals already hold the new
    // values.
    if (gProject.Empty()) return false;

    fLoginActive = true;
    fLoginProject = gProject.Get();
    AniIndicator1->show();
    TabControl1->setEnabled(false);
    gLastError.Clear();
    gAuthList.clear();
    // Other viewers of the user log in one after another; waiting for them never blocks
    // this window.
    if (ViewerMutex().TryLock()) {
        StartDownload();
    } else {
        lbStatus->setText(QString::fromUtf8(kMsgStatusWaiting));
        fMutexPoll->start();
    }
    return true;
}

void TFormKRV::MutexPollTick() {
    if (!ViewerMutex().TryLock()) return;
    fMutexPoll->stop();
    StartDownload();
}

void TFormKRV::StartDownload() {
    // Records that this window owns the mutex, so EndLogin unlocks it exactly once.
    fMutexHeld = true;
    fCancel = false;
    ShowPhase(TLoginPhase::lpDownloading);
    // Copied for the worker, which must not read form fields the UI thread may change meanwhile.
    const std::string projects = fProjects;
    const std::string id = fLoginProject;
    const TNetLimits net = fStart.net;
    fTask->Start([this, projects, id, net] {
        auto progress = [this](TLoginPhase p) {
            // Progress is reported on the worker thread; the queued call runs ShowPhase on the
            // form's thread.
            QMetaObject::invokeMethod(
                this, [this, p] { ShowPhase(p); }, Qt::QueuedConnection);
        };
        try {
            fLoginResult = RunLoginJob(projects, id, &fCancel, progress, net);
        } catch (const std::exception& e) {
            // A thrown error still leaves a result, carrying only the error text, for
            // LoginWorkDone to take.
            fLoginResult.emplace();
            fLoginResult->error = e.what();
        }
    });
}

void TFormKRV::ShowPhase(TLoginPhase phase) {
    // A phase that arrives after the login has ended changes nothing.
    if (!fLoginActive) return;
    const char* text = phase == TLoginPhase::lpDownloading ? kMsgStatusDownloading
                       : phase == TLoginPhase::lpUnpacking ? kMsgStatusUnpacking
                                                           : kMsgStatusRegistering;
    lbStatus->setText(QString::fromUtf8(text));
}

void TFormKRV::LoginWorkDone() {
    TLoginResult r = std::move(*fLoginResult);
    fLoginResult.reset();
    AniIndicator1->hide();
    lbStatus->clear();
    TabControl1->setEnabled(true);
    if (!r.error.empty()) {
        ShowError(r.error);
        EndLogin(false);
        return;
    }
    std::sort(r.auth.begin(), r.auth.end());
    gAuthList = r.auth;
    fProjectDir = r.projectDir;
    Panel1->show();
    setWindowTitle(QString::fromStdString(r.menu.caption));
    CallHook(fHooks.loadMenu, r.menu.model);
    TabControl1->setCurrentWidget(tiJPG);
    // A start-up document that fails shows its error; the login still completes.
    if (!r.menu.model.Startup().empty()) OpenDocument(r.menu.model.Startup());

    fRegions = r.regions.ids;
    fRegiComm = std::move(r.regiComm);
    SaveAlarmRecord(fIniPath, fServer, r.regions.text, ViewerMutex());
    CallHook(fHooks.initAlarm, fRegions);
    MultiView1->setEnabled(true);
    // Only now can the drawer open; logout sets the width back to 0, and sbMasterClick refuses a
    // zero width.
    fDrawerWidth = 300;
    PlaceDrawer();

    // WriteSlot writes index fWinID - 1, so only IDs 1 to kSlotCount get a slot, and only when the
    // start-up timer was adopted.
    if (fWinTimer && fWinID >= 1 && fWinID <= kSlotCount) {
        fBlock = TSharedBlock::Open(fStart.sharedBlockName);
        if (fBlock) {
            fWinTimer->setInterval(1000);
            fWinTimer->start();
        }
    }
    EndLogin(true);
}

void TFormKRV::EndLogin(bool ok) {
    if (fMutexHeld) {
        fMutexHeld = false;
        ViewerMutex().Unlock();
    }
    fLoginActive = false;
    emit loginFinished(ok);
    // Cleared first, so a later login by hand never runs AfterFirstLogin.
    if (fFirstTickLogin) {
        fFirstTickLogin = false;
        AfterFirstLogin(ok);
    }
}

}  // namespace krv
