#include "TaskKeeper.h"

#include <QTimer>
#include <algorithm>
#include <vector>

#include "BackgroundTask.h"

namespace krv {

namespace {

// Never destroyed: a job still running when the program leaves is not torn down under it.
std::vector<std::unique_ptr<TBackgroundTask>>& Kept() {
    static auto* const kept = new std::vector<std::unique_ptr<TBackgroundTask>>;
    return *kept;
}

}  // namespace

void KeepUntilFinished(std::unique_ptr<TBackgroundTask> task) {
    if (!task || !task->Running()) return;
    TBackgroundTask* t = task.get();
    Kept().push_back(std::move(task));
    QObject::connect(t, &TBackgroundTask::finished, t, [t] {
        // Ended later, not inside its own signal.
        QTimer::singleShot(0, [t] {
            auto& kept = Kept();
            kept.erase(std::remove_if(kept.begin(), kept.end(),
                                      [t](const auto& k) { return k.get() == t; }),
                       kept.end());
        });
    });
}

bool KeptTasksRemain() {
    return !Kept().empty();
}

}  // namespace krv
