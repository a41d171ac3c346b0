/*
 * Keeps a notification stream alive on its own thread and turns it into an alarm flag. The thread
 * reads the socket in chunks and hands each one to a TRegionFrameCutter, which splits it into
 * length-prefixed frames. The cutter sets the shared alarm on any frame longer than a keep-alive,
 * unless that frame is the registration's reply. A lost connection, a stream that cannot be cut,
 * or fSilenceMs without a completed frame closes the socket; the thread then reconnects and
 * resends the stored request when the backoff allows. The stop signal that the destructor raises
 * is also handed to connects and sends through fLimits.cancel.
 */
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
// Poll timeout: bounds how long a stop request or the silence check waits while no bytes arrive.
constexpr int kPollMs = 50;

// Reads a frame's length prefix, least significant byte first, so 04 00 00 00 is 4.
int32_t Le32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) |
                                (static_cast<uint32_t>(p[3]) << 24));
}

}  // namespace

// Counts every frame. The first frame after Reset(true) is the reply and raises nothing, a 4-byte
// keep-alive raises nothing either, and any longer frame sets alarm.
void TRegionFrameCutter::Completed(size_t len, std::atomic<bool>& alarm) {
    ++fFrames;
    if (fReplyPending) {
        fReplyPending = false;
    } else if (len > 4) {
        alarm = true;
    }
}

bool TRegionFrameCutter::Feed(const uint8_t* data, size_t size, std::atomic<bool>& alarm) {
    while (size > 0) {
        if (fSkip > 0) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(fSkip, size));
            fSkip -= n;
            data += n;
            size -= n;
            // The length only has to exceed 4, so that a skipped notification still raises the
            // alarm.
            if (fSkip == 0) Completed(kBufferSize + 1, alarm);  // the long frame is complete
            continue;
        }
        // fBuf never grows past kBufferSize. A full buffer always holds a whole frame, a bad
        // length or the head of an over-long frame, so the loop below always removes something and
        // the next pass can take more bytes.
        const size_t take = std::min(size, kBufferSize - fBuf.size());
        fBuf.insert(fBuf.end(), data, data + take);
        data += take;
        size -= take;
        // The complete frames are cut off together: one at a time moved the rest of the
        // buffer once per frame (a thousand times per buffer of empty frames).
        size_t at = 0;
        // Example: 10 bytes held, a keep-alive 04 00 00 00 followed by 6 bytes of an 8-byte frame.
        // The keep-alive is cut (at = 4), the second frame waits, and the erase below keeps its 6
        // bytes.
        while (fBuf.size() - at >= 4) {
            const int32_t len = Le32(fBuf.data() + at);
            if (len < 4) return false;
            const auto ulen = static_cast<size_t>(len);
            if (ulen > kBufferSize) {
                if (fReplyPending) return false;  // the registration's reply is 12 bytes
                // Everything from at onward is the start of this frame. Its remaining bytes are
                // counted off in the skip branch, which the outer loop reaches with the bytes
                // still left in data.
                fSkip = ulen - (fBuf.size() - at);
                fBuf.clear();
                at = 0;
                if (fSkip == 0) Completed(ulen, alarm);
                break;
            }
            if (fBuf.size() - at < ulen) break;
            Completed(ulen, alarm);
            at += ulen;
        }
        fBuf.erase(fBuf.begin(), fBuf.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return true;
}

// fFrames is kept, so Execute's before-and-after comparison still works across a reconnect.
void TRegionFrameCutter::Reset(bool replyFirst) {
    fBuf.clear();
    fSkip = 0;
    fReplyPending = replyFirst;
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
    // The stop signal also reaches ConnectHost and SendAll through the limits, not only the loop
    // below.
    fLimits.cancel = &fStop.Flag();
    fThread = std::thread([this] { Execute(); });
}

TRegionWorker::~TRegionWorker() {
    fStop.Stop();
    if (fThread.joinable()) fThread.join();
}

bool TRegionWorker::Open() {
    fSock0 = ConnectHost(fServer, fLimits);
    if (!fSock0.Valid()) return false;
    if (!SendAll(fSock0, fmem.Data(), fmem.Size(), fLimits)) {
        fSock0.Close();
        return false;
    }
    // The first frame on this connection is the reply. It must not raise the alarm, and Execute
    // reports it to the backoff as an answer.
    fCutter.Reset(true);
    return true;
}

void TRegionWorker::Drop(TBackoff& backoff) {
    fSock0.Close();
    fCutter.Reset();
    backoff.Lost(Clock::now());
}

void TRegionWorker::Execute() {
    try {
        std::vector<uint8_t> chunk(4096);
        TBackoff backoff(fBackoffTimes);
        // The registration's own exchange was the first attempt of the sequence.
        auto lastFrame = Clock::now();
        backoff.NextAttempt(lastFrame);
        if (fSock0.Valid()) backoff.Answered(lastFrame);
        while (!fStop.Stopped()) {
            if (!fSock0.Valid()) {
                const auto due = backoff.NextAttempt(Clock::now());
                // A false result from WaitUntil ends the loop before the next attempt.
                if (due > Clock::now() && !fStop.WaitUntil(due)) break;
                backoff.Began(Clock::now());
                if (Open()) lastFrame = Clock::now();
                continue;
            }
            if (!fPending.empty()) {
                // Captured before feeding: the reply counts as an answer only if this feed
                // completed it.
                const bool pendingReply = fCutter.ReplyPending();
                const uint64_t frames = fCutter.Frames();
                const bool ok = fCutter.Feed(fPending.data(), fPending.size(), fbool);
                fPending.clear();
                if (!ok) {
                    DebugLog("Woker error bad region frame");
                    Drop(backoff);
                    continue;
                }
                if (fCutter.Frames() != frames) {
                    // A stream that completes no frame within the silence time is renewed,
                    // however many bytes come.
                    lastFrame = Clock::now();
                    if (pendingReply) backoff.Answered(lastFrame);
                }
            }
            // Checked whether bytes come or not: a trickle never lets the poll time out.
            if (std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastFrame)
                    .count() >= fSilenceMs) {
                DebugLog("Woker END1");
                Drop(backoff);
                continue;
            }
            pollfd p{fSock0.Fd(), POLLIN, 0};
            const int r = ::poll(&p, 1, kPollMs);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) {
                Drop(backoff);
                continue;
            }
            if (r == 0) continue;
            const ssize_t n = ::recv(fSock0.Fd(), chunk.data(), chunk.size(), 0);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
            if (n <= 0) {
                DebugLog("Woker error1 %d %d", errno, static_cast<int>(n));
                Drop(backoff);
                continue;
            }
            // Kept for the next pass, which feeds it to the cutter once the socket check has
            // passed.
            fPending.assign(chunk.data(), chunk.data() + n);
        }
    } catch (...) {
        DebugLog("region thread ended by an exception");
    }
}

}  // namespace krv
