#include "TestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "BuiltinCommands.h"
#include "ReplySender.h"

namespace krv::test {

namespace {

constexpr int32_t kMinRequest = 12;
constexpr int32_t kMaxRequest = 64 * 1024 * 1024;

int32_t LittleI32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}

// One request frame, bounded by its length field; nullopt closes the connection.
std::optional<std::vector<uint8_t>> ReadRequest(int fd) {
    uint8_t head[4];
    if (!RecvExact(fd, head)) return std::nullopt;
    const int32_t length = LittleI32(head);
    if (length < kMinRequest || length > kMaxRequest) return std::nullopt;
    std::vector<uint8_t> frame(static_cast<size_t>(length));
    std::memcpy(frame.data(), head, sizeof head);
    if (!RecvExact(fd, std::span(frame).subspan(sizeof head))) return std::nullopt;
    return frame;
}

}  // namespace

class TTestServer::TChannel : public TPushChannel {
public:
    TChannel(TTestServer& server, int fd) : server_(server), fd_(fd) {}
    bool Send(std::span<const uint8_t> frame) override {
        return !server_.stopping_ && SendAll(fd_, frame);
    }
    bool Wait(std::chrono::milliseconds timeout) override { return server_.Wait(timeout); }

private:
    TTestServer& server_;
    int fd_;
};

TTestServer::TTestServer(TServerData data) : data_(std::move(data)) {}

TTestServer::~TTestServer() {
    Stop();
}

bool TTestServer::Start(int port, const std::string& bindAddr) {
    if (acceptThread_.joinable() || port < 0 || port > 65535) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, bindAddr.c_str(), &addr.sin_addr) != 1) return false;

    TFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener.Valid()) return false;
    const int one = 1;
    ::setsockopt(listener.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(listener.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener.Get(), SOMAXCONN) != 0) {
        return false;
    }
    socklen_t len = sizeof addr;
    if (::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        return false;
    }
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) return false;
    wakeRead_ = TFd(wake[0]);
    wakeWrite_ = TFd(wake[1]);

    port_ = ntohs(addr.sin_port);
    listener_ = std::move(listener);
    stopping_ = false;
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return true;
}

void TTestServer::Stop() {
    stopping_ = true;
    { std::lock_guard lock(stopMutex_); }
    stopCv_.notify_all();
    if (wakeWrite_.Valid()) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeWrite_.Get(), &byte, 1);
    }
    if (acceptThread_.joinable()) acceptThread_.join();

    std::list<std::unique_ptr<TConnection>> connections;
    {
        std::lock_guard lock(connectionsMutex_);
        for (auto& c : connections_) c->socket.Shutdown();
        connections.swap(connections_);
    }
    for (auto& c : connections) {
        if (c->thread.joinable()) c->thread.join();
    }
    listener_.Close();
    wakeRead_.Close();
    wakeWrite_.Close();
}

void TTestServer::AcceptLoop() {
    while (!stopping_) {
        pollfd fds[2] = {{listener_.Get(), POLLIN, 0}, {wakeRead_.Get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) return;
        TFd socket(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!socket.Valid()) {
            Wait(std::chrono::milliseconds(10));  // e.g. out of descriptors: do not spin
            continue;
        }
        ReapFinished();

        std::lock_guard lock(connectionsMutex_);
        auto conn = std::make_unique<TConnection>();
        conn->socket = std::move(socket);
        TConnection& ref = *conn;
        connections_.push_back(std::move(conn));
        ++connectionCount_;
        ref.thread = std::thread([this, &ref] { Serve(ref); });
    }
}

void TTestServer::ReapFinished() {
    std::lock_guard lock(connectionsMutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

void TTestServer::Serve(TConnection& conn) {
    // The descriptor stays open until this thread closes it below.
    const int fd = conn.socket.Get();
    auto wait = [this](std::chrono::milliseconds t) { return Wait(t); };
    while (!stopping_) {
        auto frame = ReadRequest(fd);
        if (!frame) break;
        const TRecordedRequest req = ParseRequest(std::move(*frame));
        Record(req);
        TFaults faults;
        {
            std::lock_guard lock(scriptMutex_);
            faults = faults_;
        }
        if (faults.closeWithoutReply) break;
        if (faults.stall) continue;
        TReply reply = Answer(req);
        if (!SendReply(fd, std::move(reply.frame), faults, wait)) break;
        if (reply.takeOver) {
            TChannel channel(*this, fd);
            reply.takeOver(channel);
            break;
        }
    }
    std::lock_guard lock(connectionsMutex_);
    conn.socket.Close();
    conn.done = true;
}

TReply TTestServer::Answer(const TRecordedRequest& req) {
    TSessionHandler script;
    {
        std::lock_guard lock(scriptMutex_);
        if (auto it = scripts_.find(req.command); it != scripts_.end()) script = it->second;
    }
    if (script) return script(req);
    std::lock_guard lock(dataMutex_);
    return TReply{AnswerBuiltin(req, data_, writes_), {}};
}

bool TTestServer::Wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(stopMutex_);
    return !stopCv_.wait_for(lock, timeout, [this] { return stopping_.load(); });
}

TServerData& TTestServer::Data() {
    // Orders the caller after every exchange that already ended.
    std::lock_guard lock(dataMutex_);
    return data_;
}

void TTestServer::UpdateData(const std::function<void(TServerData&)>& change) {
    std::lock_guard lock(dataMutex_);
    change(data_);
}

void TTestServer::SetFaults(const TFaults& faults) {
    std::lock_guard lock(scriptMutex_);
    faults_ = faults;
}

void TTestServer::SetReply(uint32_t command, std::vector<uint8_t> rawReply) {
    SetSessionHandler(command, [raw = std::move(rawReply)](const TRecordedRequest&) {
        return TReply{raw, {}};
    });
}

void TTestServer::SetHandler(uint32_t command, THandler handler) {
    SetSessionHandler(command, [h = std::move(handler)](const TRecordedRequest& req) {
        return TReply{h(req), {}};
    });
}

void TTestServer::SetSessionHandler(uint32_t command, TSessionHandler handler) {
    std::lock_guard lock(scriptMutex_);
    scripts_[command] = std::move(handler);
}

void TTestServer::ClearScripts() {
    std::lock_guard lock(scriptMutex_);
    scripts_.clear();
}

void TTestServer::Record(const TRecordedRequest& req) {
    {
        std::lock_guard lock(recordMutex_);
        requests_.push_back(req);
    }
    recordCv_.notify_all();
}

std::vector<TRecordedRequest> TTestServer::Requests() const {
    std::lock_guard lock(recordMutex_);
    return requests_;
}

size_t TTestServer::RequestCount() const {
    std::lock_guard lock(recordMutex_);
    return requests_.size();
}

bool TTestServer::WaitForRequests(size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(recordMutex_);
    return recordCv_.wait_for(lock, timeout, [&] { return requests_.size() >= n; });
}

std::vector<TWrite> TTestServer::Writes() const {
    std::lock_guard lock(dataMutex_);
    return writes_;
}

void TTestServer::ClearRecords() {
    {
        std::lock_guard lock(recordMutex_);
        requests_.clear();
    }
    std::lock_guard lock(dataMutex_);
    writes_.clear();
}

}  // namespace krv::test
