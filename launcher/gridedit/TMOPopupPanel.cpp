/*
 * A frameless tooltip-style top-level frame with a one-pixel box, shown without activation and
 * never taking the focus.
 */
#include "TMOPopupPanel.h"

namespace krv {

TMOPopupPanel::TMOPopupPanel(QWidget* parent)
    : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
}

}  // namespace krv
