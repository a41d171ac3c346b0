#pragma once

#include <QDateEdit>

namespace krv {

// The trend charts' date edit. While its calendar picker is open (fbShowing) a focus loss
// leaves the edit alone and the chart ignores its changes; once the picker has closed,
// pickerClosed reports the date then shown as one change the user made.
class TTrendDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit TTrendDateEdit(QWidget* parent = nullptr);

    bool Showing() const { return fbShowing; }

signals:
    void pickerClosed();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool fbShowing = false;
    QWidget* fPicker = nullptr;
};

}  // namespace krv
