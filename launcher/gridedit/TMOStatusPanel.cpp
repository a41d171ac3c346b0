/*
 * A centred label that never takes the focus. It paints a red ring, filled with the window colour,
 * over its upper-left corner after the label's own drawing, and calls OnDblClick, when set, after
 * each double click.
 */
#include "TMOStatusPanel.h"

#include <QMouseEvent>
#include <QPainter>

namespace krv {

TMOStatusPanel::TMOStatusPanel(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
}

void TMOStatusPanel::paintEvent(QPaintEvent* e) {
    QLabel::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::red, 2));
    p.setBrush(palette().window());
    p.drawEllipse(QRect(QPoint(2, 2), QPoint(18, 11)));
}

void TMOStatusPanel::mouseDoubleClickEvent(QMouseEvent* e) {
    QLabel::mouseDoubleClickEvent(e);
    if (OnDblClick) OnDblClick();
}

}  // namespace krv
