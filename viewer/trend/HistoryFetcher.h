#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "KRVComm.h"
#include "TrendWindow.h"

namespace krv {

// A history request of one chart and, once done, its answer.
struct TFetchJob {
    uint64_t id = 0;
    std::vector<THistTag> tags;  // names; the points once fetched
    TTimeWindow window;
    bool answered = false;  // the server replied (else the points are all missing)
};

// Fetches histories on its own thread, one request at a time. A request made while
// another runs waits; a newer one replaces a waiting one, so only the latest is fetched
// next. Done runs on the worker thread with each finished job; the receiver drops every
// job whose id is not Latest(). The destructor cancels a running exchange (a stalled
// server must not hold the window) and joins the thread.
class THistoryFetcher {
public:
    // Runs one exchange; true when the server replied.
    using TGetHist = std::function<bool(std::vector<THistTag>&, double, double)>;
    using TDone = std::function<void(TFetchJob)>;

    // get runs the exchange (default: a client of the fetcher's own, made on first use).
    explicit THistoryFetcher(TDone done, TGetHist get = nullptr);
    ~THistoryFetcher();
    THistoryFetcher(const THistoryFetcher&) = delete;
    THistoryFetcher& operator=(const THistoryFetcher&) = delete;

    // Queues a fetch of these tags over the window; returns its id.
    uint64_t Request(const std::vector<std::string>& tags, TTimeWindow window);
    // Id of the newest request.
    uint64_t Latest() const;
    // A request is waiting or running.
    bool Busy() const;

private:
    void Run();

    TDone fDone;
    TGetHist fGet;
    std::unique_ptr<TKRVComm> fComm;  // touched by the worker only
    std::atomic<bool> fCancel{false};
    mutable std::mutex fMutex;
    std::condition_variable fWake;
    std::optional<TFetchJob> fPending;
    uint64_t fLatest = 0;
    bool fRunning = false;
    bool fStop = false;
    std::thread fThread;
};

}  // namespace krv
