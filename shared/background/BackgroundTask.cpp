/*
 * Start launches the job on a new thread; when the job returns, a queued call runs on the object's
 * own thread to join that thread, clear the running flag and emit finished.
 */
#include "BackgroundTask.h"

namespace krv {

TBackgroundTask::~TBackgroundTask() {
    if (fThread.joinable()) fThread.join();
}

bool TBackgroundTask::Start(std::function<void()> job) {
    if (fRunning) return false;
    if (fThread.joinable()) fThread.join();
    fRunning = true;
    fThread = std::thread([this, job = std::move(job)] {
        job();
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (fThread.joinable()) fThread.join();
                fRunning = false;
                emit finished();
            },
            Qt::QueuedConnection);
    });
    return true;
}

}  // namespace krv
