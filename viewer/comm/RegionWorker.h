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
    // length is below 4: the stream cannot be cut any more.
    bool Feed(const uint8_t* data, size_t size, std::atomic<bool>& alarm);
    void Reset();
    size_t Held() const { return fBuf.size(); }

private:
    std::vector<uint8_t> fBuf;
    uint64_t fSkip = 0;  // bytes of an over-long notification still to come
};

// Thread that keeps the alarm-region registration: it listens on the registration
// connection and, after a loss, a bad frame or a minute of silence, registers again
// with the same request. Destroying it stops and joins the thread.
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
    bool Register();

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
