#pragma once

#include <memory>

namespace krv {

class TBackgroundTask;

// A task whose owner ends while its job still runs (a document still being read when its
// view closes): the owner does not wait for the job. The task is kept until its job has
// ended, then ended on the window's thread, its thread joined. The job must not refer to
// its former owner. A task without a running job is ended at once.
void KeepUntilFinished(std::unique_ptr<TBackgroundTask> task);
// Some kept task's job still runs. The program leaves without its final clean-up then
// (nothing may be torn down under a job).
bool KeptTasksRemain();

}  // namespace krv
