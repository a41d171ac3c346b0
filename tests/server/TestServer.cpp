/*
 * Runs the server double: an accept thread polls the listener and a wake pipe, and each accepted
 * socket gets a thread that reads length-bounded requests, records them, lets the pacer and the
 * faults shape the exchange, and answers from scripts first, then subscriptions, region
 * registrations and built-in commands. Subscriptions and registrations are handed to kept_, which
 * later pushes frames such as values stored by SetLive or by built-in writes. Separate mutexes
 * guard scripts and faults, data and writes, recorded requests, and the connection list. Stop()
 * sets stopping_, wakes every waiter, joins the accept thread, then shuts down and joins the
 * connections.
 */
#include "TestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "BuiltinCommands.h"
#include "CommandCodes.h"
#include "Frame.h"
#include "LiveFrame.h"
#include "RegionRegistration.h"
#include "ReplySender.h"

namespace krv::test {

namespace {

// Bounds on the length field, which counts the whole frame including its own four bytes; a length
// outside them closes the connection before anything is allocated.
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
    // The frame keeps its length field at the front: for a length of 20, the four head bytes are
    // copied in and the remaining 16 are received after them.
    std::vector<uint8_t> frame(static_cast<size_t>(length));
    std::memcpy(frame.data(), head, sizeof head);
    if (!RecvExact(fd, std::span(frame).subspan(sizeof head))) return std::nullopt;
    return frame;
}

// A write names a tag as the screen stores it, a subscription as the expression
// wrote it: "PUMP_1" and "[!PUMP_1]" are the same tag.
std::string TwinKey(const std::string& key) {
    // A bracketed key loses two leading and one trailing character, "[!PUMP_1]" (9) becoming
    // "PUMP_1" (9 - 3 = 6); "[!]" is too short and, like any bare key, gets wrapped instead.
    if (key.size() > 3 && key.starts_with("[!") && key.ends_with("]")) {
        return key.substr(2, key.size() - 3);
    }
    return "[!" + key + "]";
}

}  // namespace

class TTestServer::TChannel : public TPushChannel {
public:
    TChannel(TTestServer& server, int fd) : server_(server), fd_(fd) {}
    bool Send(std::span<const uint8_t> frame) override {
        // Once Stop has begun, a take-over can no longer send even while the socket still works.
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
    // A second Start while the accept thread runs is refused; after Stop the thread is joined, so
    // the server can start again.
    if (acceptThread_.joinable() || port < 0 || port > 65535) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    // inet_pton accepts only a numeric IPv4 address, so a host name such as "localhost" fails
    // here.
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
    // Reads back the bound address so that with port 0, Port() reports the port the system picked.
    if (::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        return false;
    }
    // Stop writes one byte into this pipe to end the indefinite poll in AcceptLoop.
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) return false;
    wakeRead_ = TFd(wake[0]);
    wakeWrite_ = TFd(wake[1]);

    port_ = ntohs(addr.sin_port);
    listener_ = std::move(listener);
    // Reset before the thread starts, so a server started again after Stop does not quit at once.
    stopping_ = false;
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return true;
}

void TTestServer::Stop() {
    stopping_ = true;
    { std::lock_guard lock(stopMutex_); }
    stopCv_.notify_all();
    pacer_.WakeAll();
    if (wakeWrite_.Valid()) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeWrite_.Get(), &byte, 1);
    }
    // Joined before the connection list is taken, so no connection can be added after the swap.
    if (acceptThread_.joinable()) acceptThread_.join();

    std::list<std::unique_ptr<TConnection>> connections;
    {
        std::lock_guard lock(connectionsMutex_);
        // Shutdown, not Close: the serving thread owns closing, and a shut-down socket makes its
        // blocking receive return so ReadRequest ends its loop.
        for (auto& c : connections_) c->socket.Shutdown();
        // Joining happens outside connectionsMutex_, because each Serve takes that mutex before it
        // returns.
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
        // The wake pipe wins even when a connection is pending too; no POLLIN on the listener,
        // such as only POLLERR, also ends the loop.
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) return;
        TFd socket(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!socket.Valid()) {
            Wait(std::chrono::milliseconds(10));  // e.g. out of descriptors: do not spin
            continue;
        }
        // Finished connections are joined and freed only here and in Stop, so their entries stay
        // listed until the next client arrives.
        ReapFinished();

        // The thread starts while this lock is held and Serve takes it before setting done, so
        // ReapFinished never sees done on an entry whose thread member is unassigned.
        std::lock_guard lock(connectionsMutex_);
        auto conn = std::make_unique<TConnection>();
        conn->socket = std::move(socket);
        // The TConnection lives on the heap behind unique_ptr, so the reference given to the
        // thread stays valid while the list changes.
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
    while (!stopping_) {
        auto frame = ReadRequest(fd);
        if (!frame) break;
        const TRecordedRequest req = ParseRequest(std::move(*frame));
        // Recorded before pacing and faults, so held, stalled or dropped requests still appear in
        // Requests().
        Record(req);
        if (!pacer_.Hold(req.command, stopping_)) break;
        TFaults faults;
        {
            std::lock_guard lock(scriptMutex_);
            // Copied under the lock, so SetFaults during an exchange affects the next request,
            // never half of this one.
            faults = faults_;
        }
        if (faults.closeWithoutReply) break;
        // A stalled request is read and recorded but unanswered, and the loop waits for the next
        // one.
        if (faults.stall) continue;
        TAnswer answer = Answer(req, fd);
        const bool sent = SendPaced(fd, req.command, std::move(answer.reply.frame), faults);
        // A subscription or region registration hands this thread to kept_.Run once its first
        // frame went out; if that frame failed, the entry is removed instead. Either way the
        // connection then ends.
        if (answer.kept) {
            if (sent)
                kept_.Run(*answer.kept);
            else
                kept_.Remove(*answer.kept);
            break;
        }
        if (!sent) break;
        if (answer.reply.takeOver) {
            TChannel channel(*this, fd);
            answer.reply.takeOver(channel);
            break;
        }
    }
    // Closing under connectionsMutex_ keeps Stop from shutting down a descriptor number already
    // closed and reused; done is set in the same step for ReapFinished.
    std::lock_guard lock(connectionsMutex_);
    conn.socket.Close();
    conn.done = true;
}

bool TTestServer::SendPaced(int fd, uint32_t command, std::vector<uint8_t> frame,
                            const TFaults& faults) {
    // Both senders pause through Wait, so their pauses end as soon as Stop begins; when trickling
    // applies to the command, the faults are not used.
    auto wait = [this](std::chrono::milliseconds t) { return Wait(t); };
    const TReplyPacing pacing = pacer_.Get();
    if (pacing.trickleBytes > 0 && pacing.AppliesTo(command))
        return SendTrickled(fd, frame, pacing.trickleBytes, pacing.trickleEvery, wait);
    return SendReply(fd, std::move(frame), faults, wait);
}

// Precedence: a scripted handler, then subscription, then region registration, then the built-in
// answer.
TTestServer::TAnswer TTestServer::Answer(const TRecordedRequest& req, int fd) {
    TSessionHandler script;
    {
        std::lock_guard lock(scriptMutex_);
        // The handler is copied and called after the lock is released, so it may itself call
        // SetReply or SetFaults without deadlock.
        if (auto it = scripts_.find(req.command); it != scripts_.end()) script = it->second;
    }
    if (script) return {script(req), nullptr};
    if (req.command == kCmdSubscribe) return Subscribe(req, fd);
    if (req.command == kCmdRegion) return RegisterRegions(req, fd);

    // Held until the return, covering the built-in answer, the writes it appends and StoreLive.
    std::lock_guard lock(dataMutex_);
    const size_t before = writes_.size();
    TAnswer answer{TReply{AnswerBuiltin(req, data_, writes_), {}}, nullptr};
    // A written value comes back to the subscribers, as on a real server.
    std::map<std::string, TValue> written;
    for (size_t i = before; i < writes_.size(); ++i) {
        const TWrite& w = writes_[i];
        written[w.key] = w.value;
        // Each write updates both spellings: a write to "PUMP_1" sets "PUMP_1" and "[!PUMP_1]". An
        // empty key is stored only as itself, and a later write to a key in the same request
        // overwrites an earlier one.
        if (!w.key.empty()) written[TwinKey(w.key)] = w.value;
    }
    if (!written.empty()) StoreLive(written);
    return answer;
}

TTestServer::TAnswer TTestServer::Subscribe(const TRecordedRequest& req, int fd) {
    std::vector<TSubscribedTag> tags = DecodeSubscription(req.body);
    // First frame and registration under one lock: a change lands in one or the other.
    std::lock_guard lock(dataMutex_);
    std::vector<TLiveItem> items;
    for (const TSubscribedTag& tag : tags) {
        auto it = data_.live.find(tag.key);
        // A tag without a live value goes in with a null pointer; LiveFrame decides how that is
        // encoded.
        items.push_back({tag.index, it != data_.live.end() ? &it->second : nullptr});
    }
    TAnswer answer;
    answer.reply.frame = LiveFrame(items);
    answer.kept = kept_.Add({TKeptKind::Subscription, fd, std::move(tags), {}, {}});
    return answer;
}

TTestServer::TAnswer TTestServer::RegisterRegions(const TRecordedRequest& req, int fd) {
    TRegionRegistration reg = DecodeRegionRegistration(req.body);
    std::chrono::milliseconds keepAlive;
    {
        std::lock_guard lock(dataMutex_);
        // A negative keep-alive in the data is clamped, so -5 becomes 0 ms.
        keepAlive = std::chrono::milliseconds(std::max(0, data_.keepAliveMs));
    }
    TAnswer answer;
    answer.reply.frame = StatusFrame("KR00", 0);
    answer.kept = kept_.Add({TKeptKind::Region, fd, {}, std::move(reg.regions), keepAlive});
    return answer;
}

void TTestServer::StoreLive(const std::map<std::string, TValue>& values) {
    // All values are stored first; then each subscription gets one frame with just its tags among
    // them. For values {[!A], [!B]}, a subscriber of [!B] and [!C] receives only [!B], and one
    // with no match receives nothing.
    for (const auto& [key, value] : values) data_.live[key] = value;
    kept_.Push(TKeptKind::Subscription,
               [&values](const TKeptInfo& info) -> std::optional<std::vector<uint8_t>> {
                   std::vector<TLiveItem> items;
                   for (const TSubscribedTag& tag : info.tags) {
                       auto it = values.find(tag.key);
                       if (it != values.end()) items.push_back({tag.index, &it->second});
                   }
                   if (items.empty()) return std::nullopt;
                   return LiveFrame(items);
               });
}

void TTestServer::SetLive(const std::string& key, TValue value) {
    SetLive(std::map<std::string, TValue>{{key, std::move(value)}});
}

void TTestServer::SetLive(const std::map<std::string, TValue>& values) {
    std::lock_guard lock(dataMutex_);
    StoreLive(values);
}

void TTestServer::PushRaw(std::vector<uint8_t> bytes) {
    kept_.Push(TKeptKind::Subscription, [&bytes](const TKeptInfo&) { return bytes; });
}

size_t TTestServer::SubscriberCount() const {
    return kept_.Count(TKeptKind::Subscription);
}

bool TTestServer::WaitForSubscribers(size_t n, std::chrono::milliseconds timeout) const {
    return kept_.WaitForCount(TKeptKind::Subscription, n, timeout);
}

void TTestServer::DropSubscribers() {
    kept_.Drop(TKeptKind::Subscription);
}

void TTestServer::SetSubscriptionSilent(bool silent) {
    kept_.SetSubscriptionSilent(silent);
}

void TTestServer::SetSubscriptionTrickle(std::optional<TTrickle> trickle) {
    kept_.SetSubscriptionTrickle(trickle);
}

void TTestServer::NotifyRegion(int32_t region) {
    kept_.Push(TKeptKind::Region,
               [region](const TKeptInfo& info) -> std::optional<std::vector<uint8_t>> {
                   // Only registrations listing the region are notified: one for {2, 7} gets
                   // nothing from NotifyRegion(3).
                   if (std::ranges::find(info.regions, region) == info.regions.end()) {
                       return std::nullopt;
                   }
                   return RegionNotification(region);
               });
}

void TTestServer::PushRegionRaw(std::vector<uint8_t> bytes) {
    kept_.Push(TKeptKind::Region, [&bytes](const TKeptInfo&) { return bytes; });
}

size_t TTestServer::RegionConnectionCount() const {
    return kept_.Count(TKeptKind::Region);
}

bool TTestServer::WaitForRegionConnections(size_t n, std::chrono::milliseconds timeout) const {
    return kept_.WaitForCount(TKeptKind::Region, n, timeout);
}

void TTestServer::DropRegionConnections() {
    kept_.Drop(TKeptKind::Region);
}

bool TTestServer::Wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(stopMutex_);
    // True when the timeout passed without a stop; false once stopping_ is set, at once if it
    // already was.
    return !stopCv_.wait_for(lock, timeout, [this] { return stopping_.load(); });
}

TServerData& TTestServer::Data() {
    // Orders the caller after every exchange that already ended.
    std::lock_guard lock(dataMutex_);
    // The lock ends on return, so the reference itself is unguarded; changes while clients are
    // busy belong in UpdateData.
    return data_;
}

void TTestServer::UpdateData(const std::function<void(TServerData&)>& change) {
    std::lock_guard lock(dataMutex_);
    // The change runs under dataMutex_, so it cannot interleave with an answer, a first
    // subscription frame or SetLive.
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
    // Replaces any earlier script for the command; the built-in answer returns only after
    // ClearScripts.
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
    // Counts every request recorded since the last ClearRecords; n = 0 returns true at once.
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
