/*
 * Keeps subscription and region connections open after their first reply and feeds them frames.
 * Any thread may Push, Drop or change the subscription mode under mutex_, queueing frames in an
 * entry's outbox and signalling its eventfd; the connection's own thread, in Run, polls the socket
 * and the eventfd, drains the outbox, sends keep-alives and, for subscriptions while a trickle is
 * set, the endless frame. countCv_ is notified whenever an entry starts running, is dropped or is
 * removed, which is what WaitForCount waits on.
 */
#include "KeptConnections.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "RegionRegistration.h"

namespace krv::test {

class TKeptConnections::TEntry {
public:
    // Run checks wake.Valid() before its loop, so an entry whose eventfd could not be made ends at
    // once.
    explicit TEntry(TKeptInfo i) : info(std::move(i)), wake(::eventfd(0, EFD_CLOEXEC)) {}

    void Wake() const {
        // Adds one to the eventfd counter; several wakes before a read collapse into a single
        // readiness.
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake.Get(), &one, sizeof one);
    }

    const TKeptInfo info;
    const TFd wake;
    // Guarded by the registry's mutex.
    std::deque<std::vector<uint8_t>> outbox;
    // Set in Run; an entry is counted only from then on.
    bool running = false;
    bool dropped = false;
    // On the connection's thread: bytes of an endless frame sent so far (0: none begun).
    int64_t trickled = 0;
};

std::shared_ptr<TKeptConnections::TEntry> TKeptConnections::Add(TKeptInfo info) {
    auto entry = std::make_shared<TEntry>(std::move(info));
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
    return entry;
}

void TKeptConnections::Remove(TEntry& entry) {
    {
        std::lock_guard lock(mutex_);
        // Entries are matched by address; the caller's shared_ptr keeps this one alive while it is
        // removed.
        entries_.remove_if([&](const auto& e) { return e.get() == &entry; });
    }
    countCv_.notify_all();
}

void TKeptConnections::Run(TEntry& entry) {
    using Clock = std::chrono::steady_clock;
    {
        std::lock_guard lock(mutex_);
        // An entry dropped before its thread reached Run is never counted as running.
        entry.running = !entry.dropped;
    }
    countCv_.notify_all();

    const int fd = entry.info.fd;
    const auto keepAlive = entry.info.keepAlive;
    auto nextKeepAlive = Clock::now() + keepAlive;
    auto nextTrickle = Clock::time_point::max();
    bool open = entry.wake.Valid();
    while (open) {
        auto until = Clock::time_point::max();
        // A keepAlive of 0 disables keep-alives; with no other deadline poll waits without a
        // timeout.
        if (keepAlive.count() > 0) until = nextKeepAlive;
        if (entry.info.kind == TKeptKind::Subscription) {
            // Trickle may send the frame head or a byte before the poll; false ends the
            // connection.
            open = Trickle(entry, nextTrickle);
            if (!open) break;
            until = std::min(until, nextTrickle);
        }
        int timeout = -1;
        if (until != Clock::time_point::max()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
            // Rounded up so poll does not wake just before the deadline (1.2 ms left gives 2), and
            // capped at 60 s, after which the loop computes the timeout again.
            timeout = static_cast<int>(std::clamp<int64_t>(left.count(), 0, 60000));
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {entry.wake.Get(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents != 0) {
            // Bytes from the client are not requests here; end of stream closes.
            uint8_t ignored[256];
            const ssize_t n = ::recv(fd, ignored, sizeof ignored, 0);
            // EINTR and EAGAIN keep the connection; 0 means the peer closed.
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) break;
        }
        if (fds[1].revents != 0) {
            uint64_t count;
            // Reading resets the eventfd counter, so the next wake makes it readable again.
            [[maybe_unused]] ssize_t n = ::read(entry.wake.Get(), &count, sizeof count);
            std::deque<std::vector<uint8_t>> frames;
            bool dropped;
            {
                std::lock_guard lock(mutex_);
                // The outbox is taken under the lock and sent outside it, so a slow send never
                // blocks Push.
                frames.swap(entry.outbox);
                dropped = entry.dropped;
            }
            for (const auto& frame : frames) {
                if (!SendAll(fd, frame)) {
                    open = false;
                    break;
                }
            }
            // Frames pushed before the drop went out first.
            if (dropped) break;
        }
        // After a failed send open is already false and no keep-alive is tried.
        if (open && keepAlive.count() > 0 && Clock::now() >= nextKeepAlive) {
            open = SendAll(fd, KeepAliveFrame());
            nextKeepAlive = Clock::now() + keepAlive;
        }
    }
    // Remove also notifies count waiters, so WaitForCount with n = 0 sees the entry go.
    Remove(entry);
}

bool TKeptConnections::Trickle(TEntry& entry, std::chrono::steady_clock::time_point& next) {
    using Clock = std::chrono::steady_clock;
    std::optional<TTrickle> trickle;
    {
        std::lock_guard lock(mutex_);
        trickle = trickle_;
    }
    // Without a trickle, an entry that already began an endless frame returns false: its stream
    // can carry no frame any more.
    if (!trickle) {
        next = Clock::time_point::max();
        return entry.trickled == 0;
    }
    const auto now = Clock::now();
    if (entry.trickled == 0) {
        // The head is only the length field, lowest byte first; its 4 bytes start the trickled
        // count.
        const auto length = static_cast<uint32_t>(trickle->length);
        const std::vector<uint8_t> head = {
            static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
            static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
        if (!SendAll(entry.info.fd, head)) return false;
        entry.trickled = 4;
        next = now + trickle->every;
        return true;
    }
    if (now < next) return true;
    // One byte short of the announced length at most: the frame never completes.
    if (entry.trickled + 1 < trickle->length) {
        const std::vector<uint8_t> byte = {0};
        if (!SendAll(entry.info.fd, byte)) return false;
        ++entry.trickled;
    }
    next = now + trickle->every;
    return true;
}

void TKeptConnections::SetSubscriptionTrickle(std::optional<TTrickle> trickle) {
    std::lock_guard lock(mutex_);
    trickle_ = trickle;
    // Waking lets each subscription's thread call Trickle at once, to begin the frame or, after
    // clearing, to close.
    for (const auto& entry : entries_) {
        if (entry->info.kind == TKeptKind::Subscription) entry->Wake();
    }
}

void TKeptConnections::Push(TKeptKind kind, const TFrameFor& frameFor) {
    std::lock_guard lock(mutex_);
    // A frame cutting into an endless one would end it.
    if (kind == TKeptKind::Subscription && (subscriptionSilent_ || trickle_)) return;
    for (const auto& entry : entries_) {
        if (entry->info.kind != kind || entry->dropped) continue;
        // frameFor runs under mutex_, so it must not call back into this registry.
        if (auto frame = frameFor(entry->info)) {
            entry->outbox.push_back(std::move(*frame));
            entry->Wake();
        }
    }
}

void TKeptConnections::Drop(TKeptKind kind) {
    {
        std::lock_guard lock(mutex_);
        for (const auto& entry : entries_) {
            if (entry->info.kind != kind || entry->dropped) continue;
            // From here on the entry is neither pushed to nor counted; its thread closes after
            // sending what is already queued.
            entry->dropped = true;
            entry->Wake();
        }
    }
    countCv_.notify_all();
}

void TKeptConnections::SetSubscriptionSilent(bool silent) {
    std::lock_guard lock(mutex_);
    subscriptionSilent_ = silent;
}

size_t TKeptConnections::CountLocked(TKeptKind kind) const {
    return std::ranges::count_if(entries_, [kind](const auto& e) {
        return e->info.kind == kind && e->running && !e->dropped;
    });
}

size_t TKeptConnections::Count(TKeptKind kind) const {
    std::lock_guard lock(mutex_);
    return CountLocked(kind);
}

bool TKeptConnections::WaitForCount(TKeptKind kind, size_t n,
                                    std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return countCv_.wait_for(lock, timeout, [&] {
        const size_t count = CountLocked(kind);
        // Returns false when the timeout passes first; waiting relies on the notifications from
        // Run, Remove and Drop.
        return n == 0 ? count == 0 : count >= n;
    });
}

}  // namespace krv::test
