#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Socket.h"
#include "WakeFd.h"
#include "WriteReport.h"

namespace krv {

// How long a closing program lets the writes still queued leave.
inline constexpr std::chrono::milliseconds kWriteExitGrace{2000};

// Sends tag writes for the whole process on a thread it owns, one after another in the order
// they were queued, each on a connection of its own. A write outlives the client and the
// screen that queued it (a jump replaces both at once), and nobody waits for it: its end is
// reported from the sender's thread.
class TWriteSender {
public:
    using TReportProc = std::function<void(const TWriteReport&)>;

    // report runs on the sender's thread when a write has ended, until Stop.
    explicit TWriteSender(TReportProc report, const TNetLimits& limits = {});
    // Stop(kWriteExitGrace).
    ~TWriteSender();
    TWriteSender(const TWriteSender&) = delete;
    TWriteSender& operator=(const TWriteSender&) = delete;

    // Queues a whole write request for host (empty: the login server); false once stopped.
    bool Post(std::vector<uint8_t> frame, std::string targets, std::string host);
    // Ends the sender: no write waits for its reply any more, the writes not sent yet may
    // still leave until grace has passed, then every wait is cut and the thread joined.
    // Nothing is reported from then on.
    void Stop(std::chrono::milliseconds grace);
    // Until every queued write has ended and been reported; false when timeout came first.
    // For programs and tests that may wait; never for a window.
    bool WaitIdle(std::chrono::milliseconds timeout);

private:
    struct TJob {
        std::vector<uint8_t> frame;
        std::string targets;
        std::string host;
    };

    void Run();
    TWriteReport Send(const TJob& job);

    TReportProc fReport;
    // Connect and send: cut when the grace of Stop has passed.
    TNetLimits fOut;
    // The reply: cut as soon as Stop is called.
    TNetLimits fIn;
    std::atomic<bool> fAbort{false};
    std::atomic<bool> fNoReplies{false};
    TWakeFd fAbortWake;
    TWakeFd fNoRepliesWake;

    std::mutex fMutex;
    std::condition_variable fCv;
    std::deque<TJob> fQueue;  // under fMutex, as the two below
    bool fBusy = false;
    bool fStopping = false;
    std::thread fThread;  // last: starts once everything above is set
};

// The sender that TKRVComm::ExecWrite hands writes to; null while none is installed.
TWriteSender* ProcessWriteSender();

// Makes a sender the process's for the scope's life, then restores the one before.
class TWriteSenderScope {
public:
    explicit TWriteSenderScope(TWriteSender& sender);
    ~TWriteSenderScope();
    TWriteSenderScope(const TWriteSenderScope&) = delete;
    TWriteSenderScope& operator=(const TWriteSenderScope&) = delete;

private:
    TWriteSender* fPrevious;
};

}  // namespace krv
