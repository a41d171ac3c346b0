#include "KRVPanel.h"

#include <QGestureEvent>
#include <QNativeGestureEvent>
#include <QPinchGesture>
#include <QResizeEvent>
#include <QScrollBar>
#include <QScroller>
#include <QWheelEvent>
#include <cmath>

#include "KRVChart.h"
#include "ZoomMath.h"

namespace krv {

namespace {

TZoomPoint Z(QPointF p) {
    return {p.x(), p.y()};
}

int Round(double v) {
    return static_cast<int>(std::lround(v));
}

}  // namespace

TKRVPanel::TKRVPanel(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    // Each layout sets the bars its page needs.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fPanel = new QWidget;
    fPanel->setObjectName(QStringLiteral("fPanel"));
    fPanel->resize(size());
    fChart = new TKRVChart(fPanel);
    fChart->setObjectName(QStringLiteral("fChart"));
    fChart->fDblClick = [this](QObject*, QPointF po) { DoDblClick(nullptr, po); };
    setWidget(fPanel);
    viewport()->grabGesture(Qt::PinchGesture);
    // Fingers pan a page larger than the view; the mouse keeps its clicks.
    QScroller::grabGesture(viewport(), QScroller::TouchGesture);
    for (QObject* o : {static_cast<QObject*>(fChart), static_cast<QObject*>(fPanel)})
        o->installEventFilter(this);
}

TKRVPanel::~TKRVPanel() = default;

void TKRVPanel::LoadFromStream(TMemStream& sr, const TRenameMap& ren) {
    fChart->LoadFromStream(sr, ren);
    Fit();
}

void TKRVPanel::LoadFromStream(const QByteArray& bytes, const TRenameMap& ren) {
    TMemStream sr(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    LoadFromStream(sr, ren);
}

void TKRVPanel::Clear() {
    fChart->Clear();
}

QSize TKRVPanel::HostSize() const {
    return contentsRect().size();
}

void TKRVPanel::Fit() {
    const QSize host = HostSize();
    const TScreenPage& page = fChart->Page();
    const TZoomSize fit = FitSize(host.width(), host.height(), page.fPageWidth, page.fPageHeight);
    fChart->fWidth0 = static_cast<float>(fit.w);
    fChart->fHeight0 = static_cast<float>(fit.h);
    fFitHost = host;
    SetMargin(QPointF(host.width() / 2.0, host.height() / 2.0), QPointF(0.5, 0.5), fit.w, fit.h);
}

void TKRVPanel::SetMargin(QPointF sf, QPointF cf, double ww, double hh) {
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    // Where the page's origin lands when it is wider or higher than the view and not scrolled.
    // (The chart's own origin would still hold the margins of the layout before.)
    const QPointF o = viewport()->mapToGlobal(QPointF(0, 0));
    const QSize host = HostSize();
    // The bars this page needs are set here, at once: left to Qt they would come a turn of
    // the event loop later and cut the scroll positions set below to the ranges before them.
    const TZoomView view = ViewBesideBars(host.width(), host.height(), Round(ww), Round(hh),
                                          verticalScrollBar()->sizeHint().width(),
                                          horizontalScrollBar()->sizeHint().height());
    setHorizontalScrollBarPolicy(view.hbar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(view.vbar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const TPanelLayout l = PanelLayout(view.w, view.h, ww, hh, Z(sf), Z(cf), Z(o));
    fPanel->resize(Round(l.panelW), Round(l.panelH));
    fChart->setGeometry(Round(l.marginX), Round(l.marginY), Round(l.chartW), Round(l.chartH));
    horizontalScrollBar()->setValue(Round(l.scrollX));
    verticalScrollBar()->setValue(Round(l.scrollY));
}

void TKRVPanel::DoZoom(QPointF sf, double delta) {
    const TScreenPage& page = fChart->Page();
    const TZoomSize fit{fChart->fWidth0, fChart->fHeight0};
    const TZoomSize z = ZoomedSize(fChart->width(), delta, page.fPageWidth, page.fPageHeight, fit);
    const TZoomPoint cf = ChartFraction(Z(sf), Z(fChart->mapToGlobal(QPointF(0, 0))),
                                        fChart->width(), fChart->height());
    SetMargin(sf, QPointF(cf.x, cf.y), z.w, z.h);
}

void TKRVPanel::DoDblClick(QObject*, QPointF sf) {
    const QSize host = HostSize();
    if (DoubleClickZoomsIn(fPanel->width(), host.width())) {
        const TZoomPoint cf = ChartFraction(Z(sf), Z(fChart->mapToGlobal(QPointF(0, 0))),
                                            fChart->width(), fChart->height());
        SetMargin(sf, QPointF(cf.x, cf.y), kDoubleClickZoom * fChart->fWidth0,
                  kDoubleClickZoom * fChart->fHeight0);
    } else {
        SetMargin(QPointF(host.width() / 2.0, host.height() / 2.0), QPointF(0.5, 0.5),
                  fChart->fWidth0, fChart->fHeight0);
    }
}

void TKRVPanel::DoPinch(TGesturePhase phase, QPointF sf, double distance) {
    fTouchCenter = sf;
    if (phase == TGesturePhase::Update) DoZoom(fTouchCenter, distance - fTouchDistance);
    fTouchDistance = distance;
}

void TKRVPanel::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // The viewport's resizes land here too, and a zoom that brings or takes scroll bars
    // makes one: only a new size of the host itself returns to the fit.
    if (HostSize() != fFitHost) Fit();
}

void TKRVPanel::wheelEvent(QWheelEvent* event) {
    // The wheel zooms and never scrolls the view.
    event->accept();
    const int delta = event->angleDelta().y();
    if (delta != 0) DoZoom(event->globalPosition(), delta);
}

bool TKRVPanel::HandleGesture(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        // Touchpad zoom: the value is the change of scale since the previous event.
        auto* e = static_cast<QNativeGestureEvent*>(event);
        if (e->gestureType() != Qt::ZoomNativeGesture) return false;
        DoZoom(e->globalPosition(), e->value() * fChart->width());
        e->accept();
        return true;
    }
    if (event->type() == QEvent::Gesture) {
        auto* e = static_cast<QGestureEvent*>(event);
        auto* pinch = static_cast<QPinchGesture*>(e->gesture(Qt::PinchGesture));
        if (!pinch) return false;
        // Qt reports scale factors, not finger distances: measure the distance in chart
        // widths at the start, so the page follows the spread of the fingers.
        TGesturePhase phase = TGesturePhase::Update;
        if (pinch->state() == Qt::GestureStarted) {
            fPinchBase = fChart->width();
            phase = TGesturePhase::Begin;
        } else if (pinch->state() == Qt::GestureFinished || pinch->state() == Qt::GestureCanceled) {
            phase = TGesturePhase::End;
        }
        DoPinch(phase, pinch->centerPoint(), pinch->totalScaleFactor() * fPinchBase);
        e->accept(pinch);
        return true;
    }
    return false;
}

bool TKRVPanel::viewportEvent(QEvent* event) {
    if (HandleGesture(event)) return true;
    return QScrollArea::viewportEvent(event);
}

bool TKRVPanel::eventFilter(QObject* watched, QEvent* event) {
    // Caught on the chart and the panel themselves: a wheel event that Qt did not make
    // (sent by a test or forwarded) would not climb to the view.
    if (event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    if (event->type() == QEvent::NativeGesture && HandleGesture(event)) return true;
    return QScrollArea::eventFilter(watched, event);
}

}  // namespace krv
