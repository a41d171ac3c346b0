#include "YResetButton.h"

#include <QPainter>

#include "PenIcons.h"

namespace krv {

TYResetButton::TYResetButton(QWidget* parent) : QToolButton(parent) {}

void TYResetButton::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);  // the frame; the button has no icon of its own
    QPainter p(this);
    p.drawImage(0, 0, YResetImage(palette().color(QPalette::ButtonText), size()));
}

}  // namespace krv
