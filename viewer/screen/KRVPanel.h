#pragma once

#include <QByteArray>
#include <QPointF>
#include <QScrollArea>

#include "DocumentCommand.h"
#include "MemStream.h"

namespace krv {

class TKRVChart;

// The graphic screen view: a scroll area whose inner panel holds the screen control. The
// page is fitted into the view and centred, zoomed between the fit and twice the fit by the
// mouse wheel, a pinch or a double click, and panned by scrolling when larger than the view.
// A zoom keeps the page point under the mouse or the fingers in place on each axis on which
// the page is larger than the view; on the others the page is centred.
class TKRVPanel : public QScrollArea {
    Q_OBJECT
public:
    explicit TKRVPanel(QWidget* parent = nullptr);
    ~TKRVPanel() override;

    // Loads a screen file into the control and fits it. Throws std::runtime_error when the
    // file cannot be read (the control keeps what was read).
    void LoadFromStream(TMemStream& sr, const TRenameMap& ren);
    void LoadFromStream(const QByteArray& bytes, const TRenameMap& ren);
    // Clears the control; the layout stays.
    void Clear();

    TKRVChart* Chart() const { return fChart; }
    QWidget* Panel() const { return fPanel; }

    // The fit: the page scaled into the view and centred.
    void Fit();
    // Lays out the panel for a page of ww x hh view units and scrolls so that the page
    // fraction cf lies under the screen point sf.
    void SetMargin(QPointF sf, QPointF cf, double ww, double hh);
    // Widens the page by delta view units around the screen point sf (fit .. twice fit).
    void DoZoom(QPointF sf, double delta);
    // Toggles between the fit and one and a half times the fit around the screen point sf.
    void DoDblClick(QObject* sender, QPointF sf);

    // A zoom gesture: the page width follows the change of the finger distance around the
    // screen point between the fingers.
    enum class TGesturePhase { Begin, Update, End };
    void DoPinch(TGesturePhase phase, QPointF sf, double distance);

    // The host's size the fit is computed for (scroll bars included).
    QSize HostSize() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HandleGesture(QEvent* event);

    TKRVChart* fChart = nullptr;
    QWidget* fPanel = nullptr;
    double fTouchDistance = 0;
    QPointF fTouchCenter;
    // Chart width when a Qt pinch began: its scale factors become finger distances.
    double fPinchBase = 0;
    // The host size of the last fit.
    QSize fFitHost;
};

}  // namespace krv
