#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace krv {

// Turns SIGTERM into a call on the event loop (through a pipe written by the handler).
class TTermSignal : public QObject {
    Q_OBJECT
public:
    explicit TTermSignal(std::function<void()> onTerm, QObject* parent = nullptr);
    ~TTermSignal() override;

private:
    std::function<void()> fOnTerm;
    QSocketNotifier* fNotifier = nullptr;
};

}  // namespace krv
