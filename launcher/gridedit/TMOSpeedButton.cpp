/*
 * A tool button that never takes the focus and repeats its click from a timer while held. A press
 * creates or reuses FRepeatTimer, wires its timeout to Repeat and starts it with the first delay.
 * Repeat sets the shorter interval and emits clicked while the left button holds the button, and
 * the release destroys the timer.
 */
#include "TMOSpeedButton.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QTimer>

#include "PopupPlacement.h"

namespace krv {

TMOSpeedButton::TMOSpeedButton(QWidget* parent) : QToolButton(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void TMOSpeedButton::SetGlyph(const QPixmap& glyph) {
    QPixmap pm = glyph;
    if (!pm.isNull()) {
        // The bottom-left pixel gives the transparent colour; every pixel of that colour is masked
        // out.
        QColor background = pm.toImage().pixelColor(0, pm.height() - 1);
        pm.setMask(pm.createMaskFromColor(background, Qt::MaskInColor));
    }
    setIcon(pm);
    setIconSize(pm.size());
}

TMOSpeedButton::~TMOSpeedButton() = default;

void TMOSpeedButton::mousePressEvent(QMouseEvent* e) {
    QToolButton::mousePressEvent(e);
    FDown = true;
    // Only the left button captures the pointer: another button held repeats nothing.
    FCaptured = e->button() == Qt::LeftButton;
    if (FAllowTimer) {
        if (!FRepeatTimer) FRepeatTimer = std::make_unique<QTimer>();
        // Dropping the earlier connections keeps a second press from wiring Repeat twice.
        FRepeatTimer->disconnect();
        connect(FRepeatTimer.get(), &QTimer::timeout, this, &TMOSpeedButton::Repeat);
        FRepeatTimer->start(kRepeatFirstDelayMs);
    }
}

void TMOSpeedButton::mouseReleaseEvent(QMouseEvent* e) {
    FDown = false;
    FCaptured = false;
    // Resetting the pointer deletes the timer, so no timeout arrives after the release.
    FRepeatTimer.reset();
    QToolButton::mouseReleaseEvent(e);
}

void TMOSpeedButton::Repeat() {
    if (FRepeatTimer) FRepeatTimer->setInterval(kRepeatIntervalMs);
    if (!FDown || !FCaptured) return;
    try {
        emit clicked(false);
    } catch (...) {
        // A failing step must not keep firing; the failure goes on to the application.
        if (FRepeatTimer) FRepeatTimer->stop();
        throw;
    }
}

}  // namespace krv
