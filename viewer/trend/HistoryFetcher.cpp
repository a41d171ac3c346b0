/*
 * Runs history fetches on one worker thread that the constructor starts. Request puts a job into a
 * single pending slot under the mutex, replacing any job still waiting, and wakes the worker. Run
 * takes that job, marks itself running, calls the exchange and hands the finished job to the done
 * callback. The destructor sets stop, drops the pending job, raises the cancel flag and joins the
 * thread.
 */
#include "HistoryFetcher.h"

#include "DebugLog.h"

namespace krv {

THistoryFetcher::THistoryFetcher(TDone done, TGetHist get)
    : fDone(std::move(done)), fGet(std::move(get)) {
    if (!fGet) {
        // The default exchange creates its client lazily on the worker thread and points the
        // client's network cancel flag at fCancel, which the destructor raises.
        fGet = [this](std::vector<THistTag>& tags, double from, double to) {
            if (!fComm) {
                fComm = std::make_unique<TKRVComm>();
                fComm->fNet.cancel = &fCancel;
            }
            return fComm->GetHist(tags, from, to, false);
        };
    }
    // The thread starts last, so fDone and fGet are already set before Run can read them.
    fThread = std::thread([this] { Run(); });
}

THistoryFetcher::~THistoryFetcher() {
    {
        std::lock_guard lock(fMutex);
        fStop = true;
        fPending.reset();
    }
    fCancel = true;
    fWake.notify_all();
    fThread.join();
}

uint64_t THistoryFetcher::Request(const std::vector<std::string>& tags, TTimeWindow window) {
    TFetchJob job;
    job.window = window;
    job.tags.reserve(tags.size());
    for (const std::string& t : tags) job.tags.push_back(THistTag{t, nullptr});
    uint64_t id = 0;
    {
        std::lock_guard lock(fMutex);
        // Ids start at 1 and rise with each request, so a replaced pending job's id can never
        // equal Latest() again.
        id = ++fLatest;
        job.id = id;
        fPending = std::move(job);
    }
    fWake.notify_all();
    return id;
}

uint64_t THistoryFetcher::Latest() const {
    std::lock_guard lock(fMutex);
    return fLatest;
}

bool THistoryFetcher::Busy() const {
    std::lock_guard lock(fMutex);
    return fRunning || fPending.has_value();
}

void THistoryFetcher::Run() {
    for (;;) {
        TFetchJob job;
        {
            std::unique_lock lock(fMutex);
            // The predicate guards against spurious wakeups, and fStop is checked first, so a job
            // still pending at shutdown is never run.
            fWake.wait(lock, [this] { return fStop || fPending.has_value(); });
            if (fStop) return;
            job = std::move(*fPending);
            fPending.reset();
            // fRunning is set under the same lock that empties fPending, so Busy() never sees a
            // gap between waiting and running.
            fRunning = true;
        }
        try {
            job.answered = fGet(job.tags, job.window.start, job.window.end);
        } catch (const std::exception& e) {
            // Nothing came: the job stays unanswered.
            DebugLog("history fetch failed: %s", e.what());
        } catch (...) {
        }
        // A failed or unanswered exchange leaves no points behind, so a job whose answered is
        // false carries no partial data.
        if (!job.answered) {
            for (THistTag& t : job.tags) t.hist.reset();
        }
        try {
            // fDone runs without the lock held, so it may call Request or Latest without
            // deadlocking.
            if (fDone) fDone(std::move(job));
        } catch (...) {
            DebugLog("history fetch: the receiver failed");
        }
        // fRunning is cleared only after fDone returns, so Busy() stays true while the receiver
        // handles the job.
        std::lock_guard lock(fMutex);
        fRunning = false;
    }
}

}  // namespace krv
