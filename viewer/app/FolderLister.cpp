/*
 * Runs each server folder listing on a thread of its own and hands the result back through a
 * queued call to Finished on the lister's thread. At most one job runs and one request waits in
 * fNext; each job owns the cancel flag and wake descriptor that its copied limits point at.
 */
#include "FolderLister.h"

#include "DebugLog.h"
#include "Globals.h"

namespace krv {

TServerListing ListServerFolder(const std::string& path, const TNetLimits& limits) {
    TServerListing r;
    TKRVComm comm;
    comm.fNet = limits;
    comm.GetServerDir(path, r.dirs, r.files, &r.listed);
    if (!r.listed) {
        // A connection that failed says why; a server that did not answer in time does not.
        r.why = gLastError.Get();
        if (r.why.empty()) r.why = "no reply from the server";
    }
    return r;
}

TFolderLister::~TFolderLister() {
    fNext.reset();
    if (!fRunning) return;
    fRunning->cancel = true;
    fRunning->wake.Raise();
    if (fRunning->thread.joinable()) fRunning->thread.join();
}

void TFolderLister::Start(std::string path, TDone done) {
    if (!fRunning) {
        Launch(std::move(path), std::move(done));
        return;
    }
    // The running one ends soon (its waits are cut); this one follows it.
    Cancel();
    // Finished launches this once the cancelled job's thread ends; a second Start before then
    // replaces it, and the replaced done never runs.
    fNext.emplace(std::move(path), std::move(done));
}

void TFolderLister::Cancel() {
    fNext.reset();
    if (!fRunning) return;
    fRunning->cancel = true;
    fRunning->wake.Raise();
}

void TFolderLister::Launch(std::string path, TDone done) {
    fRunning = std::make_unique<TJob>();
    TJob& job = *fRunning;
    job.done = std::move(done);
    // The limits and fList are copied, so later changes to fNet or fList never reach a running
    // job; cancel and wakeFd point into the job, which is joined before it is freed.
    TNetLimits limits = fNet;
    limits.cancel = &job.cancel;
    limits.wakeFd = job.wake.Fd();
    const TServerLister list = fList;
    job.thread = std::thread([this, path = std::move(path), limits, list] {
        auto listing = std::make_shared<TServerListing>();
        try {
            *listing = list ? list(path, limits) : ListServerFolder(path, limits);
        } catch (const std::exception& e) {
            DebugLog("folder listing of %s: %s", path.c_str(), e.what());
            *listing = {};
            listing->why = e.what();
        }
        // Queued onto the lister's thread, so Finished and done run there, never on the worker.
        QMetaObject::invokeMethod(
            this, [this, listing] { Finished(listing); }, Qt::QueuedConnection);
    });
}

void TFolderLister::Finished(std::shared_ptr<TServerListing> listing) {
    if (!fRunning) return;
    // The thread has handed its listing over and is ending.
    if (fRunning->thread.joinable()) fRunning->thread.join();
    std::unique_ptr<TJob> job = std::move(fRunning);
    if (fNext) {
        auto next = std::move(*fNext);
        fNext.reset();
        // The next job is launched before done runs, so a Start or Cancel made inside done acts on
        // that new job.
        Launch(std::move(next.first), std::move(next.second));
    }
    if (!job->cancel && job->done) job->done(std::move(*listing));
}

}  // namespace krv
