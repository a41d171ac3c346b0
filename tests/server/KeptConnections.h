#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "LiveFrame.h"
#include "Socket.h"

namespace krv::test {

enum class TKeptKind { Subscription, Region };

// What the server knows of a connection it keeps after the first reply.
struct TKeptInfo {
    TKeptKind kind = TKeptKind::Subscription;
    int fd = -1;                             // the connection's socket, open while registered
    std::vector<TSubscribedTag> tags;        // subscription
    std::vector<int32_t> regions;            // region registration
    std::chrono::milliseconds keepAlive{0};  // 0: no keep-alives
};

// A live frame that never ends: its length field, then one byte every `every`, never
// as many as the length announces.
struct TTrickle {
    int32_t length = 16 << 20;
    std::chrono::milliseconds every{1000};
};

// Registry of the kept connections. Frames are pushed into a connection's outbox
// from any thread; only the connection's own thread sends them, so they never
// interleave with its first reply or with each other.
class TKeptConnections {
public:
    class TEntry;
    // Builds the frame for one connection, or nothing when it has no part in it.
    using TFrameFor = std::function<std::optional<std::vector<uint8_t>>(const TKeptInfo&)>;

    // Registers a connection. Frames pushed from now on are queued for it; it is
    // counted from Run() on.
    std::shared_ptr<TEntry> Add(TKeptInfo info);
    // On the connection's thread once the first reply went out: sends pushed frames
    // and keep-alives until the peer closes, the connection is dropped or its socket
    // is shut down. The entry is forgotten when it returns.
    void Run(TEntry& entry);
    // Forgets an entry whose first reply could not be sent.
    void Remove(TEntry& entry);

    void Push(TKeptKind kind, const TFrameFor& frameFor);
    // Closes every connection of this kind after the frames already pushed to it.
    // They are no longer counted or pushed to from here on.
    void Drop(TKeptKind kind);
    // While set, nothing is pushed on subscriptions.
    void SetSubscriptionSilent(bool silent);
    // While set, every subscription, once its first frame went out, gets a frame that never
    // ends, and nothing else is pushed on it. Clearing it closes the subscriptions that
    // got one: their stream can carry no frame any more.
    void SetSubscriptionTrickle(std::optional<TTrickle> trickle);

    size_t Count(TKeptKind kind) const;
    // Until at least n are counted; n = 0 waits until none is.
    bool WaitForCount(TKeptKind kind, size_t n, std::chrono::milliseconds timeout) const;

private:
    size_t CountLocked(TKeptKind kind) const;
    // On a subscription's thread: sends what of the endless frame is due; false when the
    // connection must end. next is when the next byte is due.
    bool Trickle(TEntry& entry, std::chrono::steady_clock::time_point& next);

    mutable std::mutex mutex_;
    mutable std::condition_variable countCv_;
    std::list<std::shared_ptr<TEntry>> entries_;
    bool subscriptionSilent_ = false;
    std::optional<TTrickle> trickle_;
};

}  // namespace krv::test
