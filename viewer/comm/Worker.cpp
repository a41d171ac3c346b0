#include "Worker.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "Backoff.h"
#include "DebugLog.h"
#include "KRVComm.h"

namespace krv {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPollMs = 50;

long long MsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

long long MsUntil(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
}

}  // namespace

bool LiveFramesOk(const TMemStream& buf, size_t& checked) {
    while (buf.Size() >= checked + 4) {
        const int32_t len = buf.PeekInt32At(checked);
        if (len < 8 || len > kMaxLiveFrame) return false;
        if (buf.Size() - checked < static_cast<size_t>(len)) break;
        checked += static_cast<size_t>(len);
    }
    return true;
}

TWorker::TWorker(TKRVComm& comm, std::string host, const TNetLimits& limits, int silenceMs,
                 TBackoffTimes backoff)
    : fComm(comm),
      fHost(std::move(host)),
      fLimits(limits),
      fSilenceMs(silenceMs),
      fBackoffTimes(backoff) {
    fLimits.cancel = &fStop.Flag();
    fLimits.wakeFd = fWake.Fd();
    fLimits.maxReply = static_cast<size_t>(kMaxLiveFrame);
    fThread = std::thread([this] { Execute(); });
}

TWorker::~TWorker() {
    fStop.Stop();
    fWake.Raise();
    if (fThread.joinable()) fThread.join();
}

bool TWorker::Append(const uint8_t* data, size_t size) {
    std::lock_guard lock(fComm.fMutex);
    auto& buf = fComm.frecv0;
    buf.SetPosition(buf.Size());
    buf.Write(data, size);
    return LiveFramesOk(buf, fComm.fLiveChecked) && buf.Size() <= kMaxLiveBuffer;
}

void TWorker::Drop(TSocket& sock) {
    sock.Close();
    fComm.fLinked = false;
    std::lock_guard lock(fComm.fMutex);
    fComm.frecv0.Clear();
    fComm.fLiveChecked = 0;
}

bool TWorker::Subscribe(TSocket& sock) {
    TMemStream req;
    {
        std::lock_guard lock(fComm.fMutex);
        req = fComm.fSubscribeReq;
    }
    const auto reply = ConnectAndExchange(sock, fHost, req, fLimits);
    if (!reply) return false;
    // The first frame and anything behind it go to the buffer like any pushed frame.
    fComm.fResubscribe = false;
    if (!Append(reply->Data(), reply->Size())) {
        DebugLog("Woker bad first frame");
        Drop(sock);
        return false;
    }
    fComm.fLinked = true;
    return true;
}

void TWorker::Execute() {
    DebugLog("Woker start %p thread=%d", static_cast<void*>(this), static_cast<int>(gettid()));
    try {
        TSocket sock;
        std::vector<uint8_t> chunk(kRecvChunk);
        auto last = Clock::now();
        TBackoff backoff(fBackoffTimes);
        while (!fStop.Stopped()) {
            if (!sock.Valid()) {
                const auto due = backoff.NextAttempt(Clock::now());
                if (due > Clock::now()) {
                    DebugLog("Woker Reconnect in %d ms", static_cast<int>(MsUntil(due)));
                    if (!fStop.WaitUntil(due)) break;
                }
                // The reply to the request is the answer: the link is healthy from here
                // on, and its loss, however soon, is retried at once.
                if (Subscribe(sock)) backoff.Answered();
                last = Clock::now();
                continue;
            }
            if (fComm.fResubscribe.exchange(false)) {
                DebugLog("Woker END1 bad frame");
                Drop(sock);
                continue;
            }
            pollfd p[2] = {{sock.Fd(), POLLIN, 0}, {fWake.Fd(), POLLIN, 0}};
            int r = ::poll(p, fWake.Fd() >= 0 ? 2 : 1, kPollMs);
            if (fStop.Stopped()) break;
            if (r > 0 && p[0].revents == 0) r = 0;
            if (r < 0 && errno != EINTR) {
                Drop(sock);
                continue;
            }
            if (r <= 0) {
                if (MsSince(last) >= fSilenceMs) {
                    DebugLog("Woker END1 silent");
                    Drop(sock);
                }
                continue;
            }
            const ssize_t n = ::recv(sock.Fd(), chunk.data(), chunk.size(), 0);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
            if (n <= 0) {
                DebugLog("Woker error1 %d %d", errno, static_cast<int>(n));
                Drop(sock);
                continue;
            }
            DebugLog("Woker recv %d ", static_cast<int>(n));
            last = Clock::now();
            if (!Append(chunk.data(), static_cast<size_t>(n))) {
                DebugLog("Woker END1 bad frame length");
                Drop(sock);
            }
        }
        fComm.fLinked = false;
    } catch (...) {
        fComm.fLinked = false;
        DebugLog("Woker ended by an exception");
    }
    DebugLog("Woker term0 %p", static_cast<void*>(this));
}

}  // namespace krv
