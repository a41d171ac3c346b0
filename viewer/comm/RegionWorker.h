#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Backoff.h"
#include "MemStream.h"
#include "Socket.h"
#include "StopSignal.h"

namespace krv {

// Cuts the notification connection's byte stream into frames. A 4-byte frame is a
// keep-alive, a longer one a notification; frames longer than the buffer are skipped
// by counting, so no frame can overflow it.
class TRegionFrameCutter {
public:
    static constexpr size_t kBufferSize = 4097;
    // Feeds received bytes; sets alarm on a completed notification. False when a frame
    // length is below 4, or a reply's is over the buffer: the stream cannot be cut any more.
    bool Feed(const uint8_t* data, size_t size, std::atomic<bool>& alarm);
    // Forgets what is held. With replyFirst the next frame is the registration's reply, no
    // notification, and a reply longer than the buffer cannot be one.
    void Reset(bool replyFirst = false);
    size_t Held() const { return fBuf.size(); }
    // Frames completed so far, the reply, keep-alives and notifications alike.
    uint64_t Frames() const { return fFrames; }
    bool ReplyPending() const { return fReplyPending; }

private:
    void Completed(size_t len, std::atomic<bool>& alarm);

    std::vector<uint8_t> fBuf;
    uint64_t fSkip = 0;  // bytes of an over-long notification still to come
    uint64_t fFrames = 0;
    bool fReplyPending = false;
};

// Thread that keeps the alarm-region registration: it listens on the registration
// connection and, after a loss, a bad frame or a minute without a complete frame,
// registers again with the same request. Destroying it stops and joins the thread.
class TRegionWorker {
public:
    TRegionWorker(std::atomic<bool>& alarm, TSocket sock, TMemStream request,
                  std::vector<uint8_t> pending, std::string server, const TNetLimits& limits,
                  int silenceMs, TBackoffTimes backoff = {});
    ~TRegionWorker();
    TRegionWorker(const TRegionWorker&) = delete;
    TRegionWorker& operator=(const TRegionWorker&) = delete;

private:
    void Execute();
    // Connects and sends the registration; its reply comes with the stream.
    bool Open();
    void Drop(TBackoff& backoff);

    std::atomic<bool>& fbool;
    TSocket fSock0;
    const TMemStream fmem;
    std::vector<uint8_t> fPending;
    const std::string fServer;
    TNetLimits fLimits;
    const int fSilenceMs;
    const TBackoffTimes fBackoffTimes;
    TRegionFrameCutter fCutter;
    TStopSignal fStop;
    std::thread fThread;  // last: starts once everything above is set
};

}  // namespace krv
