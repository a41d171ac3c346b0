/*
 * Runs the work on its own std::thread and queues the done part back onto the task's thread.
 */
#include "AlarmTask.h"

namespace krv {

TAlarmTask::~TAlarmTask() {
    fCancel = true;
    if (fThread.joinable()) fThread.join();
}

bool TAlarmTask::Start(std::function<void()> work, std::function<void()> done) {
    if (fRunning) return false;
    // A thread still joinable must be joined before fThread is reassigned, or std::thread's
    // assignment terminates the program.
    if (fThread.joinable()) fThread.join();
    fRunning = true;
    fThread = std::thread([this, work = std::move(work), done = std::move(done)] {
        work();
        QMetaObject::invokeMethod(
            this,
            [this, done] {
                if (fThread.joinable()) fThread.join();
                fRunning = false;
                done();
            },
            Qt::QueuedConnection);
    });
    return true;
}

}  // namespace krv
