#pragma once

#include <QObject>
#include <functional>
#include <thread>

namespace krv {

// Runs one job at a time on a thread it owns and reports the end on its own (the
// window's) thread, so the window keeps processing events meanwhile. Destroying it
// waits for the job.
class TBackgroundTask : public QObject {
    Q_OBJECT
public:
    explicit TBackgroundTask(QObject* parent = nullptr) : QObject(parent) {}
    ~TBackgroundTask() override;

    bool Running() const { return fRunning; }
    // False while a job runs. The job must not throw.
    bool Start(std::function<void()> job);

signals:
    void finished();

private:
    std::thread fThread;
    bool fRunning = false;
};

}  // namespace krv
