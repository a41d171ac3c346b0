#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace krv {

class TKRVComm;

// Asks the server for its trend catalogue on a thread of its own, one request at a time.
// Done runs on that thread with the lines (empty when the server did not answer); it must
// not call Request itself (it hands the lines on). The destructor cancels a running
// exchange and joins the thread.
class TCatalogueFetcher {
public:
    using TGet = std::function<bool(std::vector<std::string>&)>;
    using TDone = std::function<void(std::vector<std::string>)>;

    // get runs the exchange (default: TKRVComm::GetTrend on a client of its own).
    explicit TCatalogueFetcher(TDone done, TGet get = nullptr);
    ~TCatalogueFetcher();
    TCatalogueFetcher(const TCatalogueFetcher&) = delete;
    TCatalogueFetcher& operator=(const TCatalogueFetcher&) = delete;

    // Starts a request; false (nothing started) while one runs.
    bool Request();
    bool Busy() const { return fBusy.load(); }

private:
    TDone fDone;
    TGet fGet;
    std::unique_ptr<TKRVComm> fComm;  // touched by the worker only
    std::atomic<bool> fBusy{false};
    std::atomic<bool> fCancel{false};
    std::thread fThread;
};

}  // namespace krv
