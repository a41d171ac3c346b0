#pragma once

#include <QToolButton>
#include <memory>

class QTimer;

namespace krv {

// A navigation button that repeats its click while it is held: first after 500 ms, then
// every 100 ms. The release over the button clicks once more, as any button does.
class TMOSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TMOSpeedButton(QWidget* parent = nullptr);
    ~TMOSpeedButton() override;

    // The glyph is drawn with the colour of its bottom-left pixel transparent.
    void SetGlyph(const QPixmap& glyph);

    bool AllowTimer() const { return FAllowTimer; }
    void SetAllowTimer(bool v) { FAllowTimer = v; }
    bool Held() const { return FDown; }
    bool Repeating() const { return FRepeatTimer != nullptr; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void Repeat();

    bool FAllowTimer = true;
    bool FDown = false;
    bool FCaptured = false;  // held by the left button, which keeps the pointer to the button
    std::unique_ptr<QTimer> FRepeatTimer;  // only while the button is held
};

}  // namespace krv
