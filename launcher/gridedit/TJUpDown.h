#pragma once

#include <QWidget>
#include <functional>

class QToolButton;

namespace krv {

// Spin button of the spin editor: an upper and a lower arrow that repeat while held. It never
// takes the keyboard focus, so typing goes on in the editor.
class TJUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TJUpDown(QWidget* parent = nullptr);

    QToolButton* UpButton() const { return FUp; }
    QToolButton* DownButton() const { return FDown; }

    std::function<void()> OnUpClick;
    std::function<void()> OnDownClick;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QToolButton* FUp;
    QToolButton* FDown;
};

}  // namespace krv
