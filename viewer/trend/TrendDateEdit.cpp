#include "TrendDateEdit.h"

#include <QCalendarWidget>
#include <QEvent>

namespace krv {

TTrendDateEdit::TTrendDateEdit(QWidget* parent) : QDateEdit(parent) {
    setCalendarPopup(true);
    // The picker is a window of its own around the calendar: its showing and hiding tell
    // when it is open. Kept: the filter compares with it and never asks the edit again.
    fPicker = calendarWidget()->window();
    fPicker->installEventFilter(this);
}

void TTrendDateEdit::focusOutEvent(QFocusEvent* event) {
    if (fbShowing) return;
    QDateEdit::focusOutEvent(event);
}

bool TTrendDateEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fPicker) {
        if (event->type() == QEvent::Show) {
            fbShowing = true;
        } else if (event->type() == QEvent::Hide && fbShowing) {
            // Once the picker has put back or taken its date: one change, not two.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    fbShowing = false;
                    emit pickerClosed();
                },
                Qt::QueuedConnection);
        }
    }
    return QDateEdit::eventFilter(watched, event);
}

}  // namespace krv
