#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Faults.h"
#include "KeptConnections.h"
#include "RecordedRequest.h"
#include "ReplyPacing.h"
#include "ServerData.h"
#include "ServerReply.h"
#include "Socket.h"

namespace krv::test {

// In-process double of the monitoring server on a loopback port. Every accepted
// connection gets its own thread that serves requests one after another until the
// client closes it. Stop() and the destructor shut every socket down and join
// every thread.
class TTestServer {
public:
    using THandler = std::function<std::vector<uint8_t>(const TRecordedRequest&)>;
    using TSessionHandler = std::function<TReply(const TRecordedRequest&)>;

    explicit TTestServer(TServerData data = {});
    ~TTestServer();
    TTestServer(const TTestServer&) = delete;
    TTestServer& operator=(const TTestServer&) = delete;

    // port 0 picks a free port. False when the address is invalid or bind fails.
    bool Start(int port = 0, const std::string& bindAddr = "127.0.0.1");
    int Port() const { return port_; }
    void Stop();

    // Set before or between exchanges; UpdateData() also while clients are busy.
    TServerData& Data();
    void UpdateData(const std::function<void(TServerData&)>& change);

    void SetFaults(const TFaults& faults);
    // Held and trickled replies (ReplyPacing.h), from the next request on.
    void SetPacing(const TReplyPacing& pacing) { pacer_.Set(pacing); }
    // Lets the requests held now be carried out and answered.
    void ReleaseHeld() { pacer_.ReleaseHeld(); }
    size_t HeldCount() const { return pacer_.HeldCount(); }
    // Scripted answers; they take precedence over the built-in commands.
    void SetReply(uint32_t command, std::vector<uint8_t> rawReply);
    void SetHandler(uint32_t command, THandler handler);
    // A handler that may keep the connection (TReply::takeOver) for pushed frames.
    void SetSessionHandler(uint32_t command, TSessionHandler handler);
    void ClearScripts();

    std::vector<TRecordedRequest> Requests() const;
    size_t RequestCount() const;
    bool WaitForRequests(size_t n, std::chrono::milliseconds timeout) const;
    size_t ConnectionCount() const { return connectionCount_; }
    std::vector<TWrite> Writes() const;
    // Forgets recorded requests and writes.
    void ClearRecords();

    // Live values (subscription 0x6000). SetLive stores a value and pushes a frame
    // to every subscriber of the key; the map form sends one frame per subscriber
    // for all of its keys in it.
    void SetLive(const std::string& key, TValue value);
    void SetLive(const std::map<std::string, TValue>& values);
    // Sends these bytes as they are on every kept subscription.
    void PushRaw(std::vector<uint8_t> bytes);
    size_t SubscriberCount() const;
    // Until at least n subscriptions are kept; n = 0 waits until none is.
    bool WaitForSubscribers(size_t n, std::chrono::milliseconds timeout) const;
    void DropSubscribers();
    // While set, nothing is pushed on subscriptions (they stay open); new ones
    // still get their first frame.
    void SetSubscriptionSilent(bool silent);
    // While set, every subscription gets, behind its first frame, a frame that never ends
    // (TTrickle); clearing it closes the subscriptions that got one.
    void SetSubscriptionTrickle(std::optional<TTrickle> trickle);

    // Region registrations (0x4500).
    void NotifyRegion(int32_t region);
    void PushRegionRaw(std::vector<uint8_t> bytes);
    size_t RegionConnectionCount() const;
    // Until at least n registrations are kept; n = 0 waits until none is.
    bool WaitForRegionConnections(size_t n, std::chrono::milliseconds timeout) const;
    void DropRegionConnections();

private:
    struct TConnection {
        TFd socket;  // closed by its own thread, under connectionsMutex_
        std::thread thread;
        bool done = false;
    };
    class TChannel;
    struct TAnswer {
        TReply reply;
        std::shared_ptr<TKeptConnections::TEntry> kept;  // built-in kept connection
    };

    void AcceptLoop();
    void Serve(TConnection& conn);
    TAnswer Answer(const TRecordedRequest& req, int fd);
    // The reply as the pacing or the faults shape it; false when the connection must end.
    bool SendPaced(int fd, uint32_t command, std::vector<uint8_t> frame, const TFaults& faults);
    TAnswer Subscribe(const TRecordedRequest& req, int fd);
    TAnswer RegisterRegions(const TRecordedRequest& req, int fd);
    // Under dataMutex_: stores the values and pushes them to their subscribers.
    void StoreLive(const std::map<std::string, TValue>& values);
    void Record(const TRecordedRequest& req);
    bool Wait(std::chrono::milliseconds timeout);
    void ReapFinished();

    int port_ = 0;
    TFd listener_;
    TFd wakeRead_, wakeWrite_;
    std::thread acceptThread_;
    std::atomic<bool> stopping_{false};
    std::atomic<size_t> connectionCount_{0};

    std::mutex stopMutex_;
    std::condition_variable stopCv_;

    std::mutex connectionsMutex_;
    std::list<std::unique_ptr<TConnection>> connections_;

    mutable std::mutex dataMutex_;
    TServerData data_;
    std::vector<TWrite> writes_;

    mutable std::mutex scriptMutex_;
    TFaults faults_;
    std::map<uint32_t, TSessionHandler> scripts_;

    mutable std::mutex recordMutex_;
    mutable std::condition_variable recordCv_;
    std::vector<TRecordedRequest> requests_;

    TKeptConnections kept_;
    TPacer pacer_;
};

}  // namespace krv::test
