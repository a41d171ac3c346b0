#pragma once

#include <QApplication>

namespace krv {

// The application object: no exception leaves an event handler through the event loop;
// it is shown in a message box instead.
class TKRVApplication : public QApplication {
    Q_OBJECT
public:
    TKRVApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows an error text in a message box that does not block the caller.
void ShowErrorBox(QWidget* parent, const QString& text);

}  // namespace krv
