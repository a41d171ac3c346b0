#include "RegionWorker.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "Backoff.h"
#include "DebugLog.h"

namespace krv {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPollMs = 50;

int32_t Le32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) |
                                (static_cast<uint32_t>(p[3]) << 24));
}

}  // namespace

bool TRegionFrameCutter::Feed(const uint8_t* data, size_t size, std::atomic<bool>& alarm) {
    while (size > 0) {
        if (fSkip > 0) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(fSkip, size));
            fSkip -= n;
            data += n;
            size -= n;
            if (fSkip == 0) alarm = true;  // the long notification is complete
            continue;
        }
        const size_t take = std::min(size, kBufferSize - fBuf.size());
        fBuf.insert(fBuf.end(), data, data + take);
        data += take;
        size -= take;
        // The complete frames are cut off together: one at a time moved the rest of the
        // buffer once per frame (a thousand times per buffer of empty frames).
        size_t at = 0;
        while (fBuf.size() - at >= 4) {
            const int32_t len = Le32(fBuf.data() + at);
            if (len < 4) return false;
            const auto ulen = static_cast<size_t>(len);
            if (ulen > kBufferSize) {
                fSkip = ulen - (fBuf.size() - at);
                fBuf.clear();
                at = 0;
                if (fSkip == 0) alarm = true;
                break;
            }
            if (fBuf.size() - at < ulen) break;
            if (ulen > 4) alarm = true;
            at += ulen;
        }
        fBuf.erase(fBuf.begin(), fBuf.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return true;
}

void TRegionFrameCutter::Reset() {
    fBuf.clear();
    fSkip = 0;
}

TRegionWorker::TRegionWorker(std::atomic<bool>& alarm, TSocket sock, TMemStream request,
                             std::vector<uint8_t> pending, std::string server,
                             const TNetLimits& limits, int silenceMs, TBackoffTimes backoff)
    : fbool(alarm),
      fSock0(std::move(sock)),
      fmem(std::move(request)),
      fPending(std::move(pending)),
      fServer(std::move(server)),
      fLimits(limits),
      fSilenceMs(silenceMs),
      fBackoffTimes(backoff) {
    fLimits.cancel = &fStop.Flag();
    fThread = std::thread([this] { Execute(); });
}

TRegionWorker::~TRegionWorker() {
    fStop.Stop();
    if (fThread.joinable()) fThread.join();
}

bool TRegionWorker::Register() {
    const auto reply = ConnectAndExchange(fSock0, fServer, fmem, fLimits);
    if (!reply) return false;
    // Notifications may arrive right behind the registration reply.
    size_t frameLen = 0;
    FrameComplete(*reply, frameLen);
    fPending.assign(reply->Data() + frameLen, reply->Data() + reply->Size());
    return true;
}

void TRegionWorker::Execute() {
    try {
        std::vector<uint8_t> chunk(4096);
        auto last = Clock::now();
        // The registration's own connection was answered; so is every Register() that
        // succeeds, and the loss of an answered link is retried at once.
        TBackoff backoff(fBackoffTimes);
        while (!fStop.Stopped()) {
            if (!fSock0.Valid()) {
                const auto due = backoff.NextAttempt(Clock::now());
                if (due > Clock::now() && !fStop.WaitUntil(due)) break;
                const bool answered = Register();
                last = Clock::now();
                if (!answered) continue;
                backoff.Answered();
            }
            if (!fPending.empty()) {
                const bool ok = fCutter.Feed(fPending.data(), fPending.size(), fbool);
                fPending.clear();
                if (!ok) {
                    DebugLog("Woker error bad region frame");
                    fSock0.Close();
                    fCutter.Reset();
                    continue;
                }
            }
            pollfd p{fSock0.Fd(), POLLIN, 0};
            const int r = ::poll(&p, 1, kPollMs);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) {
                if (r < 0 ||
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last)
                            .count() >= fSilenceMs) {
                    DebugLog("Woker END1");
                    fSock0.Close();
                    fCutter.Reset();
                }
                continue;
            }
            const ssize_t n = ::recv(fSock0.Fd(), chunk.data(), chunk.size(), 0);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
            if (n <= 0) {
                DebugLog("Woker error1 %d %d", errno, static_cast<int>(n));
                fSock0.Close();
                fCutter.Reset();
                continue;
            }
            last = Clock::now();
            fPending.assign(chunk.data(), chunk.data() + n);
        }
    } catch (...) {
        DebugLog("region thread ended by an exception");
    }
}

}  // namespace krv
