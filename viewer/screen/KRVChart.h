#pragma once

#include <QElapsedTimer>
#include <QPointF>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "ChartModel.h"
#include "ClickModel.h"
#include "DocumentCommand.h"
#include "KRVComm.h"
#include "MemStream.h"
#include "PaintCache.h"
#include "ScreenPage.h"

namespace krv {

class TFormExt;

// Double-click notification: the sender and the mouse position in screen coordinates.
using TDblClickNotify = std::function<void(QObject* sender, QPointF po)>;

// A message a click ends with: an error (a failed write) or a jump without gJumpNotify.
enum class TChartMessage { Error, Jump };
// Shows such a message; the control's default is a modal message box.
using TChartMessageProc = std::function<void(TChartMessage kind, const QString& text)>;

// The graphic screen control: one screen page with its drawing objects, painted scaled to
// the control's width. Hit regions of the last paint stay with the objects, in page
// coordinates (ToPage maps a point of the control there). A live screen has its own server
// client and a one-second refresh timer; a mouse release clicks the topmost painted object
// (writes and jumps), asking through the shared overlay form gExtForm first when its event
// says so.
class TKRVChart : public QWidget {
    Q_OBJECT
public:
    explicit TKRVChart(QWidget* parent = nullptr);
    ~TKRVChart() override;

    // Clears the control and its server client, then reads a screen file with a rename map
    // and makes it live: the timer runs and the screen refreshes at once, or, when it
    // subscribed, as soon as the subscription's first frame is in, and is painted after
    // that refresh (without values only when the frame is late). Throws std::runtime_error when the
    // file cannot be read; the objects read so far stay, never evaluated.
    void LoadFromStream(TMemStream& sr, const TRenameMap& ren);
    // Frees the objects and the picture; the page becomes 640 x 480. The background colour,
    // the timer and the subscription stay. Hides the overlays.
    void Clear();
    // Asks for a repaint of the whole control.
    void Repaint();
    // One refresh tick: live values into the objects, a repaint when something changed.
    void DoRefresh();
    // A click at a point of the control, as a mouse release there.
    void ClickAt(QPointF local);

    TScreenPage& Page() { return fPage; }
    const TScreenPage& Page() const { return fPage; }
    TKRVComm& Comm() { return *fComm; }
    TPaintCache& Cache() { return fCache; }
    TChartModel& Model() { return fModel; }
    TClickModel& Clicks() { return fClicks; }
    bool TimerActive() const { return fTimer.isActive(); }

    // A point of the control in page units.
    QPointF ToPage(QPointF local) const;
    // Fit size of the page in view units, written by the zoom host.
    float fWidth0 = 0;
    float fHeight0 = 0;
    TDblClickNotify fDblClick;
    // Shows a click's error and jump messages; unset: a modal message box.
    TChartMessageProc fShowMessage;
    // The refresh tick (taken at the next load), and how long a new live screen waits for
    // its first frame before it is painted without it. Tests lengthen them.
    int fRefreshMs = 1000;
    int fFirstFrameWaitMs = 300;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Carries out what a click or an overlay's answer asks for.
    void Carry(const TClickAction& action);
    void Ask(const TClickAction& action);
    void ShowMessage(TChartMessage kind, const QString& text);
    // Until the subscription's first frame is in, checked every few milliseconds.
    void PollFirstFrame();
    // The first frame is in: polling ends and the frame is applied (no paint asked for).
    void ApplyFirstFrame();
    // Stops waiting for the first frame before the first paint: refreshes and paints.
    void EndFirstFrameWait();

    TScreenPage fPage;
    TPaintCache fCache;
    std::unique_ptr<TKRVComm> fComm;
    TChartModel fModel;
    TClickModel fClicks;
    QTimer fTimer;
    QTimer fFirstFrame;
    // A new live screen is not painted until its first frame is applied (or the wait ends).
    bool fAwaitingFirstFrame = false;
    QElapsedTimer fFirstFrameWait;
    // The overlay form, when this control was the first and created it.
    std::unique_ptr<TFormExt> fOwnForm;
};

}  // namespace krv
