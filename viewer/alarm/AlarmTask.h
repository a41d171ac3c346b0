#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <thread>

namespace krv {

// Runs one job at a time on a thread it owns; the job's done part runs on the owner's
// (the window's) thread afterwards. Destroying the task waits for the job.
class TAlarmTask : public QObject {
    Q_OBJECT
public:
    explicit TAlarmTask(QObject* parent = nullptr) : QObject(parent) {}
    ~TAlarmTask() override;

    bool Running() const { return fRunning; }
    // Set when the task is destroyed: a job's exchanges take it as their cancel, so that
    // the window that destroys the task never waits for a server that does not answer.
    const std::atomic<bool>* CancelFlag() const { return &fCancel; }
    // False while a job runs. Neither part may throw.
    bool Start(std::function<void()> work, std::function<void()> done);

private:
    std::thread fThread;
    bool fRunning = false;
    std::atomic<bool> fCancel{false};
};

}  // namespace krv
