#include "TMOSpeedButton.h"

#include <QTimer>

#include "PopupPlacement.h"

namespace krv {

TMOSpeedButton::TMOSpeedButton(QWidget* parent) : QToolButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
}

TMOSpeedButton::~TMOSpeedButton() = default;

void TMOSpeedButton::mousePressEvent(QMouseEvent* e) {
    QToolButton::mousePressEvent(e);
    FDown = true;
    if (FAllowTimer) {
        if (!FRepeatTimer) FRepeatTimer = std::make_unique<QTimer>();
        FRepeatTimer->disconnect();
        connect(FRepeatTimer.get(), &QTimer::timeout, this, &TMOSpeedButton::Repeat);
        FRepeatTimer->start(kRepeatFirstDelayMs);
    }
}

void TMOSpeedButton::mouseReleaseEvent(QMouseEvent* e) {
    FDown = false;
    FRepeatTimer.reset();
    QToolButton::mouseReleaseEvent(e);
}

void TMOSpeedButton::Repeat() {
    if (FRepeatTimer) FRepeatTimer->setInterval(kRepeatIntervalMs);
    if (!FDown) return;
    try {
        emit clicked(false);
    } catch (...) {
        // A failing step must not keep firing; the failure goes on to the application.
        if (FRepeatTimer) FRepeatTimer->stop();
        throw;
    }
}

}  // namespace krv
