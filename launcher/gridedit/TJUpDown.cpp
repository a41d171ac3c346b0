/*
 * A vertical pair of arrow buttons that never take the focus and auto-repeat while held. Each
 * click, the first and each repeat, calls OnUpClick or OnDownClick when it is set, so the handlers
 * can be set after construction. resizeEvent splits the height between the two buttons.
 */
#include "TJUpDown.h"

#include <QToolButton>

#include "PopupPlacement.h"

namespace krv {

TJUpDown::TJUpDown(QWidget* parent)
    : QWidget(parent), FUp(new QToolButton(this)), FDown(new QToolButton(this)) {
    setFocusPolicy(Qt::NoFocus);
    FUp->setObjectName("UpButton");
    FDown->setObjectName("DownButton");
    FUp->setArrowType(Qt::UpArrow);
    FDown->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {FUp, FDown}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(kRepeatFirstDelayMs);
        b->setAutoRepeatInterval(kRepeatIntervalMs);
    }
    connect(FUp, &QToolButton::clicked, this, [this] {
        if (OnUpClick) OnUpClick();
    });
    connect(FDown, &QToolButton::clicked, this, [this] {
        if (OnDownClick) OnDownClick();
    });
}

void TJUpDown::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Integer halving gives the lower button any odd pixel: a height of 21 gives 10 above and 11
    // below.
    int half = height() / 2;
    FUp->setGeometry(0, 0, width(), half);
    FDown->setGeometry(0, half, width(), height() - half);
}

}  // namespace krv
