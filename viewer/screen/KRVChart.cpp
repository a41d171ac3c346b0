#include "KRVChart.h"

#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <exception>

#include "DebugLog.h"
#include "FormExt.h"
#include "HitRegion.h"
#include "QtPictureDecoder.h"
#include "ScreenPainter.h"

namespace krv {

namespace {

// How often a new subscription is checked for its first frame: often while the new screen
// waits for it to be painted, then as before.
constexpr int kFirstFrameQuickPollMs = 2;
constexpr int kFirstFramePollMs = 20;

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

TKRVChart::TKRVChart(QWidget* parent)
    : QWidget(parent),
      fComm(std::make_unique<TKRVComm>()),
      fModel(fPage, *fComm),
      fClicks(fModel, this) {
    // Every paint covers the whole control with white first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&fTimer, &QTimer::timeout, this, &TKRVChart::DoRefresh);
    connect(&fFirstFrame, &QTimer::timeout, this, &TKRVChart::PollFirstFrame);
    Clear();
    if (gExtForm == nullptr) {
        fOwnForm = std::make_unique<TFormExt>();
        gExtForm = fOwnForm.get();
        gExtForm->Init(this);
    }
}

TKRVChart::~TKRVChart() {
    fTimer.stop();
    fFirstFrame.stop();
}

void TKRVChart::LoadFromStream(TMemStream& sr, const TRenameMap& ren) {
    // Stopped before the read: a failed read leaves nothing registered to evaluate.
    fTimer.stop();
    fFirstFrame.stop();
    fAwaitingFirstFrame = false;
    fCache.Clear();
    if (gExtForm != nullptr) gExtForm->HideEditor();
    bool live = false;
    try {
        live = fModel.LoadFromStream(sr, ren, QtPictureDecoder());
    } catch (...) {
        Repaint();
        throw;
    }
    fTimer.setInterval(fRefreshMs);
    if (live && fComm->Connected()) {
        // The first frame follows within milliseconds: the screen is refreshed with it and
        // painted then, not first with every value missing (an error text per live text).
        // Until then the control keeps showing what it showed; after fFirstFrameWaitMs it is
        // refreshed and painted without values.
        fTimer.start();
        fAwaitingFirstFrame = true;
        fFirstFrameWait.start();
        fFirstFrame.setInterval(kFirstFrameQuickPollMs);
        fFirstFrame.start();
        return;
    }
    Repaint();
    if (!live) return;
    fTimer.start();
    DoRefresh();
}

void TKRVChart::Clear() {
    fModel.Clear();
    fCache.Clear();
    fAwaitingFirstFrame = false;
    if (gExtForm != nullptr) gExtForm->HideEditor();
    Repaint();
}

void TKRVChart::Repaint() {
    update();
}

void TKRVChart::DoRefresh() {
    try {
        const bool changed = fModel.DoRefresh();
        if (changed && !fAwaitingFirstFrame) Repaint();
    } catch (const std::exception& e) {
        DebugLog("chart refresh: %s", e.what());
    } catch (...) {
        DebugLog("chart refresh: unknown exception");
    }
}

void TKRVChart::PollFirstFrame() {
    if (!fComm->Connected()) {
        fFirstFrame.stop();
        EndFirstFrameWait();
        return;
    }
    // Linked: the first frame is in the buffer, so this scan applies it.
    if (!fComm->Linked()) {
        if (fAwaitingFirstFrame && fFirstFrameWait.hasExpired(fFirstFrameWaitMs)) {
            fFirstFrame.setInterval(kFirstFramePollMs);
            EndFirstFrameWait();
        }
        return;
    }
    ApplyFirstFrame();
    Repaint();
}

void TKRVChart::ApplyFirstFrame() {
    fFirstFrame.stop();
    fAwaitingFirstFrame = false;
    DoRefresh();
}

void TKRVChart::EndFirstFrameWait() {
    if (!fAwaitingFirstFrame) return;
    fAwaitingFirstFrame = false;
    DoRefresh();
    Repaint();
}

QPointF TKRVChart::ToPage(QPointF local) const {
    if (fPage.fPageWidth <= 0 || width() <= 0) return {};
    const double s = static_cast<double>(width()) / fPage.fPageWidth;
    return local / s;
}

void TKRVChart::paintEvent(QPaintEvent* event) {
    // Asked to paint (an expose) while the first frame is awaited: applied first if it is
    // in, so the screen is never painted without values it already has.
    if (fAwaitingFirstFrame && fComm->Linked()) ApplyFirstFrame();
    if (fAwaitingFirstFrame) {
        // Exposed before the frame is in (the menu drawer closing over the new screen on a
        // slow link): blank, not the new screen's objects without their values. The frame,
        // or the end of the wait, paints it whole.
        QPainter painter(this);
        painter.fillRect(event->rect(), Qt::white);
        return;
    }
    try {
        QPainter painter(this);
        TScreenPainter(fCache).Paint(painter, fPage, QSizeF(size()), event->rect());
    } catch (const std::exception& e) {
        DebugLog("chart paint: %s", e.what());
    }
    // What the previous screen left is freed once this one is on the screen.
    if (fModel.HasRetired()) QTimer::singleShot(0, this, [this] { fModel.ReleaseRetired(); });
}

void TKRVChart::mouseDoubleClickEvent(QMouseEvent* event) {
    QWidget::mouseDoubleClickEvent(event);
    if (fDblClick) fDblClick(this, event->globalPosition());
}

void TKRVChart::mouseReleaseEvent(QMouseEvent* event) {
    // Any button counts as a click.
    event->accept();
    try {
        ClickAt(event->position());
    } catch (const std::exception& e) {
        DebugLog("chart click: %s", e.what());
    } catch (...) {
        DebugLog("chart click: unknown exception");
    }
}

void TKRVChart::ClickAt(QPointF local) {
    if (gExtForm != nullptr && gExtForm->ShowEdit()) return;
    const QPointF p = ToPage(local);
    const std::vector<TJDrawObject1*> hits =
        HitCandidates(fPage, {static_cast<float>(p.x()), static_cast<float>(p.y())});
    if (hits.empty()) return;
    Carry(fClicks.Click(hits));
}

void TKRVChart::Carry(const TClickAction& action) {
    if (action.overlay != TOverlay::None) Ask(action);
    if (!action.error.empty()) ShowMessage(TChartMessage::Error, Text(action.error));
    if (!action.jumpMessage.empty()) ShowMessage(TChartMessage::Jump, Text(action.jumpMessage));
}

void TKRVChart::Ask(const TClickAction& action) {
    if (gExtForm == nullptr) return;
    QPointer<TKRVChart> self(this);
    const TClickTicket ticket = action.ticket;
    // Called from the overlay's button: nothing may leave it.
    TModalProc proc = [self, ticket](int result, const TWriteValue& value) {
        if (self == nullptr) return;
        try {
            self->Carry(self->fClicks.Answer(ticket, result, value));
        } catch (const std::exception& e) {
            DebugLog("chart answer: %s", e.what());
        }
    };
    switch (action.overlay) {
        case TOverlay::Confirm:
            gExtForm->InputExp(Text(action.title), Text(action.message), std::move(proc));
            break;
        case TOverlay::Number:
            gExtForm->InputNum(Text(action.title), action.min, action.max, action.digits,
                               std::move(proc));
            break;
        case TOverlay::Text:
            gExtForm->InputStr(Text(action.title), std::move(proc));
            break;
        case TOverlay::None:
            break;
    }
}

void TKRVChart::ShowMessage(TChartMessage kind, const QString& text) {
    if (fShowMessage) {
        fShowMessage(kind, text);
        return;
    }
    if (kind == TChartMessage::Error) {
        QMessageBox::warning(this, QString(), text);
        return;
    }
    QMessageBox box(QMessageBox::Question, QString(), text, QMessageBox::Ok, this);
    box.exec();
}

}  // namespace krv
