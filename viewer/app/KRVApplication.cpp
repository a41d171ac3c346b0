/*
 * Wraps QApplication::notify in a try block, so an exception that escapes an event handler becomes
 * a non-modal error box over the active window.
 */
#include "KRVApplication.h"

#include <QMessageBox>
#include <exception>

namespace krv {

void ShowErrorBox(QWidget* parent, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("KRVViewer"), text,
                                QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("ErrorBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool TKRVApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowErrorBox(activeWindow(), QString::fromUtf8(e.what()));
    } catch (...) {
        ShowErrorBox(activeWindow(), QStringLiteral("Unknown error"));
    }
    // After an exception, the event counts as not handled.
    return false;
}

}  // namespace krv
