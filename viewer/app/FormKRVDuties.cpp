// The main form's remaining duties: the slot writer, the one-second handler, logout,
// help, the drawer and the keyboard offset.
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <cerrno>

#include "AlarmSound.h"
#include "DesktopOpen.h"
#include "FileBytes.h"
#include "FormKRV.h"
#include "KRVComm.h"
#include "KeyboardOffset.h"
#include "SlotAccess.h"

namespace krv {

void TFormKRV::WriteSlot() {
    if (!fBlock) return;
    TSlotValues v;
    v.server = edServer->text().toStdString();
    v.project = edSystem->text().toStdString();
    v.file = fWinCurFile;
    v.user = edUser->text().toStdString();
    v.password = edPasswd->text().toStdString();
    v.x = x();
    v.y = y();
    v.w = width();
    v.h = height();
    WriteViewerSlot(fBlock->Map(), fWinID - 1, v);
    if (TerminateRequested(fBlock->Map())) close();
}

void TFormKRV::FrameMenu1Timer1Timer() {
    CallHook(fHooks.gridTick);
    if (fRegiComm && fRegiComm->fbAlarm) {
        Beep();
        CallHook(fHooks.alarmMark);
        fRegiComm->fbAlarm = false;
        SwitchToFront();
    }
}

void TFormKRV::Beep() {
    if (fHooks.beep) {
        CallHook(fHooks.beep);
    } else {
        fSound->Play();
    }
}

void TFormKRV::SwitchToFront() {
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
    QApplication::alert(this);
}

void TFormKRV::btnLogoutClick() {
    if (fLoginActive) return;
    fRegiComm.reset();
    Panel1->hide();
    TabControl1->setCurrentWidget(tiLogin);
    edServer->setText(QString::fromStdString(fServer));
    edCustomer->setText(QString::fromStdString(fCustomer));
    edSystem->setText(QString::fromStdString(fProjectID));
    edUser->setText(QString::fromStdString(fUser));
    // Whoever comes to the console next types the password again.
    edPasswd->clear();
    // Every screen with a client of its own lets it go: a logged-out viewer keeps no live
    // subscription under the old login. The trend screen keeps its definition.
    CallHook(fHooks.clearScreens);
    CallHook(fHooks.clearGrid);
    CallHook(fHooks.clearMenu);
    MultiView1->setEnabled(false);
    fPathList.Clear();
    fPendingLoads.clear();  // nothing opens after the logout
    DropFetches();          // nor a server file still on its way
    fLoadPoll->stop();
    fDrawerWidth = 0;
    CloseDrawer();
    fBlock.reset();
    if (fWinTimer) fWinTimer->stop();
}

void TFormKRV::btnHelpClick() {
    const QString path =
        QString::fromStdString(fStart.programDir) + QStringLiteral("/KRVViewer.pdf");
    if (!QFileInfo::exists(path)) {
        ShowError(OpenErrorText(path.toStdString(), ENOENT));
        return;
    }
    // Without a program for PDF files the desktop opens nothing: say so.
    OpenWithDesktop(path, QStringLiteral("PDF files"), this, [this, path](const QString& why) {
        ShowError("Cannot open file \"" + path.toStdString() + "\". " + why.toStdString());
    });
}

void TFormKRV::sbMasterClick() {
    if (MultiView1->isVisible()) {
        CloseDrawer();
        return;
    }
    if (fDrawerWidth <= 0) return;
    MultiView1StartShowing();
    PlaceDrawer();
    MultiView1->show();
    MultiView1->raise();
}

void TFormKRV::CloseDrawer() {
    MultiView1->hide();
    MultiView1Hidden();
}

void TFormKRV::PlaceDrawer() {
    const int top = Panel1->isVisible() ? Panel1->height() : 0;
    MultiView1->setGeometry(0, top, fDrawerWidth, height() - top);
}

void TFormKRV::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceDrawer();
    if (FNeedOffset) UpdateKeyboardOffset();
}

void TFormKRV::closeEvent(QCloseEvent* event) {
    fCancel = true;
    fRegiComm.reset();
    fBlock.reset();
    QWidget::closeEvent(event);
}

void TFormKRV::SetKeyboardRect(const QRectF& rect) {
    if (rect.isEmpty()) {
        FKBBounds = QRectF();
        FNeedOffset = false;
        ResetKeyboardOffset();
        return;
    }
    FKBBounds = rect;
    UpdateKeyboardOffset();
}

void TFormKRV::UpdateKeyboardOffset() {
    FNeedOffset = false;
    QWidget* focused = focusWidget();
    if (focused && !FKBBounds.isEmpty()) {
        // Where the control sits when the content is not lifted.
        const int scrolled = VertScrollBox1->verticalScrollBar()->value();
        const QPoint at = focused->mapTo(this, QPoint(0, 0)) + QPoint(0, scrolled);
        const TBox r{double(at.x()), double(at.y()), double(at.x() + focused->width()),
                     double(at.y() + focused->height())};
        const TBox k{FKBBounds.left(), FKBBounds.top(), FKBBounds.right(), FKBBounds.bottom()};
        if (const auto offset = KeyboardOffset(r, k)) {
            FNeedOffset = true;
            // The content keeps its layout; only the room below it grows so it can scroll.
            const int view = VertScrollBox1->viewport()->height();
            const int lifted = static_cast<int>(LiftedContentBottom(view, view, k.top) + 0.5);
            Panel0->setFixedHeight(view);
            fKeyboardRoom->setFixedHeight(std::max(0, lifted - view));
            MainLayout1->resize(MainLayout1->width(), std::max(lifted, view));
            VertScrollBox1->verticalScrollBar()->setValue(static_cast<int>(*offset + 0.5));
        }
    }
    if (!FNeedOffset) ResetKeyboardOffset();
}

void TFormKRV::ResetKeyboardOffset() {
    VertScrollBox1->verticalScrollBar()->setValue(0);
    fKeyboardRoom->setFixedHeight(0);
    Panel0->setMinimumHeight(0);
    Panel0->setMaximumHeight(QWIDGETSIZE_MAX);
}

}  // namespace krv
