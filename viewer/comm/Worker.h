#pragma once

#include <string>
#include <thread>

#include "Backoff.h"
#include "Socket.h"
#include "StopSignal.h"
#include "WakeFd.h"

namespace krv {

class TKRVComm;

// Receive thread of a live subscription. It owns the kept connection: it connects,
// sends the client's prepared subscription request, appends every received byte to
// the client's buffer, and connects again after a loss, a bad frame or a minute without
// a complete frame (bytes that never make one up do not count). The first complete frame
// is the answer: the link is up from then on. Destroying it stops and joins the thread.
class TWorker {
public:
    // pollMs: the longest wait in one poll between looks at the silence time.
    TWorker(TKRVComm& comm, std::string host, const TNetLimits& limits, int silenceMs,
            TBackoffTimes backoff = {}, int pollMs = 50);
    ~TWorker();
    TWorker(const TWorker&) = delete;
    TWorker& operator=(const TWorker&) = delete;

private:
    void Execute();
    // Connects and sends the subscription request; the answer comes with the stream.
    bool Open(TSocket& sock);
    void Drop(TSocket& sock, TBackoff& backoff);
    struct TAppended {
        bool completed = false;  // the bytes completed a frame
        bool bad = false;        // a frame length is impossible, or the buffer is full
    };
    // Appends under the client's lock.
    TAppended Append(const uint8_t* data, size_t size);

    TKRVComm& fComm;
    const std::string fHost;
    TNetLimits fLimits;
    const int fSilenceMs;
    const TBackoffTimes fBackoffTimes;
    const int fPollMs;
    TStopSignal fStop;
    TWakeFd fWake;        // raised with fStop: the thread's socket waits end at once
    std::thread fThread;  // last: starts once everything above is set
};

// Largest live-value frame accepted, and the most bytes the buffer may hold
// before the connection is renewed instead.
inline constexpr int32_t kMaxLiveFrame = 16 << 20;
inline constexpr size_t kMaxLiveBuffer = size_t{64} << 20;

// Checks the length of every frame header in buf from offset checked on, which it moves
// past each complete frame; false as soon as one length is impossible.
bool LiveFramesOk(const TMemStream& buf, size_t& checked);

}  // namespace krv
