#pragma once

#include <QFrame>

namespace krv {

// The calendar's drop-down window: a top-level frame with a thin border that is shown without
// taking the activation, so the editor under it keeps the keyboard focus.
class TMOPopupPanel : public QFrame {
    Q_OBJECT
public:
    explicit TMOPopupPanel(QWidget* parent = nullptr);
};

}  // namespace krv
