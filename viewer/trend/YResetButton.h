#pragma once

#include <QToolButton>

namespace krv {

// The Y-reset button: its glyph in the colour of the button's text, fitted into the whole
// button inset by 4 on every side, whatever size the header gives it.
class TYResetButton : public QToolButton {
    Q_OBJECT
public:
    explicit TYResetButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace krv
