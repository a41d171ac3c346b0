#pragma once

#include <QLabel>
#include <functional>

namespace krv {

// Status line of the calendar drop-down: today's date after a red ring like the one that
// circles today in the calendar. A double click goes to today.
class TMOStatusPanel : public QLabel {
    Q_OBJECT
public:
    explicit TMOStatusPanel(QWidget* parent = nullptr);

    std::function<void()> OnDblClick;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

}  // namespace krv
