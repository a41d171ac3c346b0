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
#include "RecordedRequest.h"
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

private:
    struct TConnection {
        TFd socket;  // closed by its own thread, under connectionsMutex_
        std::thread thread;
        bool done = false;
    };
    class TChannel;

    void AcceptLoop();
    void Serve(TConnection& conn);
    TReply Answer(const TRecordedRequest& req);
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
};

}  // namespace krv::test
