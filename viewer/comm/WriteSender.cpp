/*
 * Sends writes from a queue on its own thread, each on a fresh connection, and reports how each
 * ended through the report callback. Post adds jobs under the mutex; Run takes them one at a time
 * and marks itself busy while sending. Stop first ends only the waits for replies and lets the
 * queue drain for the grace time, then aborts connecting and sending and joins the thread.
 */
#include "WriteSender.h"

#include "DebugLog.h"
#include "Globals.h"
#include "KRVComm.h"

namespace krv {

namespace {

std::atomic<TWriteSender*> gWriteSender{nullptr};

}  // namespace

TWriteSender::TWriteSender(TReportProc report, const TNetLimits& limits)
    : fReport(std::move(report)), fOut(limits), fIn(limits) {
    // Two cancel flags: fAbort ends connecting and sending, fNoReplies only the wait for a reply,
    // so a stop can cut reply waits short while writes still go out.
    fOut.cancel = &fAbort;
    fOut.wakeFd = fAbortWake.Fd();
    fIn.cancel = &fNoReplies;
    fIn.wakeFd = fNoRepliesWake.Fd();
    fThread = std::thread([this] { Run(); });
}

TWriteSender::~TWriteSender() {
    Stop(kWriteExitGrace);
}

bool TWriteSender::Post(std::vector<uint8_t> frame, std::string targets, std::string host) {
    {
        std::lock_guard lock(fMutex);
        if (fStopping) return false;
        fQueue.push_back({std::move(frame), std::move(targets), std::move(host)});
    }
    fCv.notify_all();
    return true;
}

void TWriteSender::Stop(std::chrono::milliseconds grace) {
    if (!fThread.joinable()) return;
    {
        std::lock_guard lock(fMutex);
        fStopping = true;
    }
    fNoReplies = true;
    fNoRepliesWake.Raise();
    fCv.notify_all();
    {
        std::unique_lock lock(fMutex);
        // Jobs still sent in the grace time end as NoReply at once and are not reported, since
        // fStopping is set.
        fCv.wait_for(lock, grace, [this] { return fQueue.empty() && !fBusy; });
    }
    fAbort = true;
    fAbortWake.Raise();
    fCv.notify_all();
    if (fThread.joinable()) fThread.join();
}

bool TWriteSender::WaitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(fMutex);
    return fCv.wait_for(lock, timeout, [this] { return fQueue.empty() && !fBusy; });
}

void TWriteSender::Run() {
    for (;;) {
        TJob job;
        {
            std::unique_lock lock(fMutex);
            fCv.wait(lock, [this] { return !fQueue.empty() || fStopping; });
            // Once aborted, or stopping with nothing queued, the thread ends; jobs still queued
            // then are dropped unsent and unreported.
            if (fQueue.empty() || fAbort) return;
            job = std::move(fQueue.front());
            fQueue.pop_front();
            fBusy = true;
        }
        TWriteReport report;
        try {
            report = Send(job);
        } catch (const std::exception& e) {
            DebugLog("write to %s: %s", job.targets.c_str(), e.what());
            report = {TWriteEnd::Failed, job.targets, {}};
        }
        bool tell = false;
        {
            std::lock_guard lock(fMutex);
            tell = !fStopping;
        }
        if (tell && fReport) {
            try {
                fReport(report);
            } catch (...) {
                DebugLog("write report failed");
            }
        }
        {
            std::lock_guard lock(fMutex);
            fBusy = false;
        }
        fCv.notify_all();
    }
}

TWriteReport TWriteSender::Send(const TJob& job) {
    TWriteReport r{TWriteEnd::Failed, job.targets, {}};
    TKRVComm comm;
    comm.fNet = fOut;
    // A fresh client with the send limits makes the connection; on failure the report takes
    // gLastError's text as its reason.
    TSocket sock = comm.DoConnect(job.host);
    if (!sock.Valid()) {
        r.why = gLastError.Get();
        return r;
    }
    // A frame that did not go out whole is not carried out: the server reads whole frames.
    if (!SendAll(sock, job.frame.data(), job.frame.size(), fOut)) return r;
    // From here on the server may carry the write out, whatever becomes of the reply. The
    // reply is tiny: a server that trickles it is not waited for past the reply time-out.
    r.end = RecvReply(sock, WithBudget(fIn, fIn.replyTimeoutMs)) ? TWriteEnd::Answered
                                                                 : TWriteEnd::NoReply;
    return r;
}

TWriteSender* ProcessWriteSender() {
    return gWriteSender.load();
}

// Installs sender as the one ProcessWriteSender returns and restores the previous one on
// destruction, so scopes nest.
TWriteSenderScope::TWriteSenderScope(TWriteSender& sender)
    : fPrevious(gWriteSender.exchange(&sender)) {}

TWriteSenderScope::~TWriteSenderScope() {
    gWriteSender.store(fPrevious);
}

}  // namespace krv
