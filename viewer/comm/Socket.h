#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "MemStream.h"

namespace krv {

// Owns one socket descriptor; closes it when destroyed.
class TSocket {
public:
    TSocket() = default;
    explicit TSocket(int fd) : fFd(fd) {}
    ~TSocket() { Close(); }
    TSocket(TSocket&& o) noexcept : fFd(o.Release()) {}
    TSocket& operator=(TSocket&& o) noexcept;
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;

    int Fd() const { return fFd; }
    bool Valid() const { return fFd >= 0; }
    void Close();
    int Release();
    // Wakes a thread blocked on this socket without closing the descriptor.
    void Shutdown() const;

private:
    int fFd = -1;
};

inline constexpr size_t kMaxReplyBytes = size_t{64} << 20;
inline constexpr size_t kMaxDownloadBytes = size_t{1} << 30;
inline constexpr size_t kRecvChunk = 16385;

// Time-outs and limits of one exchange. Every wait runs in short slices so that a
// set cancel flag ends it within about 50 ms.
struct TNetLimits {
    int connectTimeoutMs = 10000;
    int replyTimeoutMs = 60000;
    size_t maxReply = kMaxReplyBytes;
    const std::atomic<bool>* cancel = nullptr;
    // Readable once cancel is set (-1: none): waits end at once rather than at a slice.
    int wakeFd = -1;

    // Every wait ends by this time, however often the silence timer restarts (max: none).
    // An exchange with a budget sets it from the budget just before it starts.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    // A reply that brings fewer bytes than this in a window of progressWindowMs ends as no
    // reply (0: no rule): a trickle cannot hold an exchange for as long as it likes.
    size_t minProgressBytes = 0;
    int progressWindowMs = 60000;
    // Budgets of the exchanges that have one: a folder listing from connect to the reply's
    // end; a project or file download, and the progress it must make per window.
    int listDeadlineMs = 30000;
    int downloadDeadlineMs = 15 * 60000;
    size_t downloadMinBytes = 1024;
};

// Limits for an exchange that must end within budgetMs from now.
inline TNetLimits WithBudget(TNetLimits limits, int budgetMs) {
    limits.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
    return limits;
}

// Connects to host (dotted IPv4 or a name) at ServerPort(). Clears gLastError first and
// sets it to the failure text; an empty host fails at once without a text.
TSocket ConnectHost(const std::string& host, const TNetLimits& limits = {});
// Sends all bytes; false on error, time-out or cancel.
bool SendAll(const TSocket& sock, const uint8_t* data, size_t size, const TNetLimits& limits);
// Receives one reply frame (length at offset 0; a length below 4 completes at 4 bytes).
// Bytes behind the frame stay in the stream, which is positioned at its end.
// nullptr when the peer closes, errs, stays silent past the time-out, passes the deadline,
// makes less progress than the limits ask, or announces a frame larger than limits.maxReply.
std::unique_ptr<TMemStream> RecvReply(const TSocket& sock, const TNetLimits& limits);
// Connects anew to host, sends request and receives one reply; the connection stays open
// in sock. nullptr, with sock closed, when any step fails.
std::unique_ptr<TMemStream> ConnectAndExchange(TSocket& sock, const std::string& host,
                                               const TMemStream& request, const TNetLimits& limits);
// Whether a buffer holds a complete frame; its length in frameLen (at least 4).
bool FrameComplete(const TMemStream& buf, size_t& frameLen);

}  // namespace krv
