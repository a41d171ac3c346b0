/*
 * Runs the live-subscription receive thread: it connects, sends the subscription request copied
 * from the client, and appends every received chunk to the client's buffer under the client's
 * mutex, checking each frame's length as it goes. The link flag and the buffer's checked offset
 * are shared with the client; a resubscribe request, a bad frame, a socket error or too long
 * without a complete frame drops the connection, and the backoff then decides when the next
 * attempt may begin. Stopping sets the stop signal and raises the wake descriptor, which ends
 * every wait at once.
 */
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

long long MsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

long long MsUntil(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
}

}  // namespace

// Walks the headers from checked on: a buffer of 20 bytes holding a 12-byte frame and then a
// header of 16 moves checked to 12 and stops, since only 8 bytes of the second frame are in; the
// next call resumes at 12.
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
                 TBackoffTimes backoff, int pollMs)
    : fComm(comm),
      fHost(std::move(host)),
      fLimits(limits),
      fSilenceMs(silenceMs),
      fBackoffTimes(backoff),
      fPollMs(pollMs) {
    // The connect and send waits end on the stop flag and the wake descriptor; both are set before
    // the thread starts below.
    fLimits.cancel = &fStop.Flag();
    fLimits.wakeFd = fWake.Fd();
    fThread = std::thread([this] { Execute(); });
}

TWorker::~TWorker() {
    fStop.Stop();
    // The flag is set before the wake is raised, so a woken wait finds it set.
    fWake.Raise();
    if (fThread.joinable()) fThread.join();
}

TWorker::TAppended TWorker::Append(const uint8_t* data, size_t size) {
    std::lock_guard lock(fComm.fMutex);
    auto& buf = fComm.frecv0;
    // Writes at the end whatever position the client's reads left behind.
    buf.SetPosition(buf.Size());
    buf.Write(data, size);
    size_t& checked = fComm.fLiveChecked;
    const size_t before = checked;
    TAppended a;
    a.bad = !LiveFramesOk(buf, checked) || buf.Size() > kMaxLiveBuffer;
    a.completed = checked > before;
    return a;
}

void TWorker::Drop(TSocket& sock, TBackoff& backoff) {
    sock.Close();
    fComm.fLinked = false;
    backoff.Lost(Clock::now());
    std::lock_guard lock(fComm.fMutex);
    // The buffer is cleared under the client's lock, so no part of a frame from the lost
    // connection is joined to the next one's bytes.
    fComm.frecv0.Clear();
    fComm.fLiveChecked = 0;
}

bool TWorker::Open(TSocket& sock) {
    TMemStream req;
    {
        std::lock_guard lock(fComm.fMutex);
        // The request is copied under the lock and sent from the copy, so the client may replace
        // it while the connect is under way.
        req = fComm.fSubscribeReq;
        fComm.frecv0.Clear();
        fComm.fLiveChecked = 0;
    }
    sock = ConnectHost(fHost, fLimits);
    if (!sock.Valid()) return false;
    fComm.fResubscribe = false;
    if (!SendAll(sock, req.Data(), req.Size(), fLimits)) {
        sock.Close();
        return false;
    }
    return true;
}

void TWorker::Execute() {
    DebugLog("Woker start %p thread=%d", static_cast<void*>(this), static_cast<int>(gettid()));
    try {
        TSocket sock;
        std::vector<uint8_t> chunk(kRecvChunk);
        TBackoff backoff(fBackoffTimes);
        // When the last frame was completed, or the request sent: a stream that completes
        // none within the silence time is renewed, however many bytes trickle in.
        auto lastFrame = Clock::now();
        bool answered = false;
        while (!fStop.Stopped()) {
            if (!sock.Valid()) {
                const auto due = backoff.NextAttempt(Clock::now());
                if (due > Clock::now()) {
                    DebugLog("Woker Reconnect in %d ms", static_cast<int>(MsUntil(due)));
                    // A stop during the wait ends the thread instead of connecting.
                    if (!fStop.WaitUntil(due)) break;
                }
                backoff.Began(Clock::now());
                DebugLog("Woker Reconnect");
                answered = false;
                // On success the silence time counts from the sent request; on failure the socket
                // stays invalid and the next pass waits for the backoff.
                if (Open(sock)) lastFrame = Clock::now();
                continue;
            }
            if (fComm.fResubscribe.exchange(false)) {
                DebugLog("Woker END1 bad frame");
                Drop(sock, backoff);
                continue;
            }
            // Checked whether bytes come or not: a trickle never lets the poll time out.
            if (MsSince(lastFrame) >= fSilenceMs) {
                DebugLog("Woker END1 silent");
                Drop(sock, backoff);
                continue;
            }
            pollfd p[2] = {{sock.Fd(), POLLIN, 0}, {fWake.Fd(), POLLIN, 0}};
            int r = ::poll(p, fWake.Fd() >= 0 ? 2 : 1, fPollMs);
            if (fStop.Stopped()) break;
            // Readiness of the wake descriptor alone counts as no data.
            if (r > 0 && p[0].revents == 0) r = 0;
            if (r < 0 && errno != EINTR) {
                Drop(sock, backoff);
                continue;
            }
            if (r <= 0) continue;
            const ssize_t n = ::recv(sock.Fd(), chunk.data(), chunk.size(), 0);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
            if (n <= 0) {
                DebugLog("Woker error1 %d %d", errno, static_cast<int>(n));
                Drop(sock, backoff);
                continue;
            }
            DebugLog("Woker recv %d ", static_cast<int>(n));
            const TAppended a = Append(chunk.data(), static_cast<size_t>(n));
            if (a.completed) {
                lastFrame = Clock::now();
                // The first frame is the reply to the request: the link is up. It was
                // answered also when a bad frame came right behind, in the same bytes.
                if (!answered) backoff.Answered(lastFrame);
            }
            if (a.bad) {
                DebugLog("Woker END1 bad frame length");
                Drop(sock, backoff);
                continue;
            }
            if (a.completed && !answered) {
                answered = true;
                fComm.fLinked = true;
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
