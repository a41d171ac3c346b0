/*
 * Opens IPv4 TCP connections to the server on non-blocking sockets, sends requests and receives
 * length-prefixed reply frames. Every wait goes through WaitFor, which polls in slices of at most
 * 50 ms and stops at the call's time-out, the limits' deadline or the cancel flag, or at once when
 * the wake descriptor turns readable. ConnectAndExchange chains ConnectHost, SendAll and
 * RecvReply. Connect failures leave their text in gLastError.
 */
#include "Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>

#include "DebugLog.h"
#include "Globals.h"

namespace krv {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSliceMs = 50;

bool Cancelled(const TNetLimits& l) {
    return l.cancel && l.cancel->load();
}

int ElapsedMs(Clock::time_point since) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// Milliseconds until the limits' deadline (INT_MAX without one).
int DeadlineLeftMs(const TNetLimits& l) {
    if (l.deadline == Clock::time_point::max()) return INT_MAX;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(l.deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// Waits for events on fd in slices; 1 ready, 0 time-out, deadline or cancel, -1 error.
int WaitFor(int fd, short events, int timeoutMs, const TNetLimits& l) {
    const auto start = Clock::now();
    for (;;) {
        if (Cancelled(l)) return 0;
        // The wait ends at the nearer of the two limits: with timeoutMs 60000 and the deadline 120
        // ms away, polls of 50, 50 and 20 ms follow and the next pass returns 0.
        const int left = std::min(timeoutMs - ElapsedMs(start), DeadlineLeftMs(l));
        if (left <= 0) return 0;
        pollfd p[2] = {{fd, events, 0}, {l.wakeFd, POLLIN, 0}};
        const int r = ::poll(p, l.wakeFd >= 0 ? 2 : 1, left < kSliceMs ? left : kSliceMs);
        // poll reports POLLERR and POLLHUP on fd even when not asked for, so an error on the
        // socket also counts as ready; the caller learns of it from its next call on the socket.
        if (r > 0 && p[0].revents != 0) return 1;
        if (r > 0) continue;  // woken: the cancel check above ends the wait
        if (r < 0 && errno != EINTR) return -1;
    }
}

// Replaces every character outside ASCII by '?'.
std::string AsciiHost(const std::string& host) {
    std::string out;
    for (size_t i = 0; i < host.size(); ++i) {
        const auto c = static_cast<unsigned char>(host[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c & 0xC0) != 0x80) {
            out += '?';
        }
    }
    return out;
}

void SetConnectError(const std::string& host, int err) {
    char text[600];
    std::snprintf(text, sizeof text, "can not connect host \"%s\" err=%d", host.c_str(), err);
    gLastError.Set(text);
}

}  // namespace

TSocket& TSocket::operator=(TSocket&& o) noexcept {
    if (this != &o) {
        Close();
        fFd = o.Release();
    }
    return *this;
}

void TSocket::Close() {
    if (fFd >= 0) ::close(fFd);
    fFd = -1;
}

int TSocket::Release() {
    const int fd = fFd;
    fFd = -1;
    return fd;
}

void TSocket::Shutdown() const {
    if (fFd >= 0) ::shutdown(fFd, SHUT_RDWR);
}

TSocket ConnectHost(const std::string& host, const TNetLimits& limits) {
    gLastError.Clear();
    if (host.empty()) return {};
    const std::string ascii = AsciiHost(host);

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(ServerPort()));
    // A dotted address is used as given; anything else is resolved by name, and the first IPv4
    // result is taken.
    if (::inet_pton(AF_INET, ascii.c_str(), &addr.sin_addr) != 1) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* res = nullptr;
        if (::getaddrinfo(ascii.c_str(), nullptr, &hints, &res) != 0 || !res) {
            gLastError.Set("host \"" + host + "\" unkown");
            return {};
        }
        addr.sin_addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
        ::freeaddrinfo(res);
    }

    TSocket sock(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!sock.Valid()) {
        SetConnectError(host, errno);
        return {};
    }
    int err = 0;
    if (::connect(sock.Fd(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        err = errno;
        if (err == EINPROGRESS) {
            const int w = WaitFor(sock.Fd(), POLLOUT, limits.connectTimeoutMs, limits);
            if (w <= 0) {
                // A wait that ended without readiness, by cancel or deadline as well, is reported
                // as ETIMEDOUT; a failed poll keeps its errno.
                err = w == 0 ? ETIMEDOUT : errno;
            } else {
                socklen_t len = sizeof err;
                // Writability only says the attempt finished; SO_ERROR holds its result, 0 for a
                // connection made.
                if (::getsockopt(sock.Fd(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
            }
        }
    }
    if (err != 0) {
        SetConnectError(host, err);
        return {};
    }
    return sock;
}

bool SendAll(const TSocket& sock, const uint8_t* data, size_t size, const TNetLimits& limits) {
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(sock.Fd(), data + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            // A full send buffer waits until writable again; a wait that times out, is cancelled
            // or fails falls through to the failure below, as does a send that returned 0.
            if (WaitFor(sock.Fd(), POLLOUT, limits.replyTimeoutMs, limits) == 1) continue;
        }
        DebugLog("send failed sent=%zu of %zu errno=%d", sent, size, errno);
        return false;
    }
    return true;
}

std::unique_ptr<TMemStream> ConnectAndExchange(TSocket& sock, const std::string& host,
                                               const TMemStream& request,
                                               const TNetLimits& limits) {
    sock = ConnectHost(host, limits);
    if (!sock.Valid()) return nullptr;
    std::unique_ptr<TMemStream> reply;
    if (SendAll(sock, request.Data(), request.Size(), limits)) reply = RecvReply(sock, limits);
    // On any failure after connecting the socket is closed here, so the caller holds an open
    // socket only together with a reply.
    if (!reply) sock.Close();
    return reply;
}

bool FrameComplete(const TMemStream& buf, size_t& frameLen) {
    if (buf.Size() < 4) return false;
    const int32_t len = buf.PeekInt32At(0);
    // Lengths below 4 count as 4, so the header alone makes a frame: a length of 0 or -5 completes
    // at 4 bytes, while a length of 10 with 8 bytes present is not complete.
    frameLen = len < 4 ? 4 : static_cast<size_t>(len);
    return buf.Size() >= frameLen;
}

std::unique_ptr<TMemStream> RecvReply(const TSocket& sock, const TNetLimits& limits) {
    auto reply = std::make_unique<TMemStream>();
    std::vector<uint8_t> chunk(kRecvChunk);
    // Bytes received in the current progress window, which opens with the first byte (the
    // wait for that one is the silence timer's).
    auto windowStart = Clock::now();
    size_t windowBytes = 0;
    for (;;) {
        size_t frameLen = 0;
        if (FrameComplete(*reply, frameLen)) return reply;
        // frameLen is set only once the 4-byte header is in, hence the size check; the limit
        // refuses an oversized frame before its bytes arrive.
        if (reply->Size() >= 4 && frameLen > limits.maxReply) {
            DebugLog("reply length %zu over the limit", frameLen);
            return nullptr;
        }
        // With minProgressBytes 1024 and a window of 60000 ms, 900 bytes in the first minute end
        // the reply and 2000 bytes open a new window counting from zero. The check runs once per
        // pass.
        if (limits.minProgressBytes > 0 && reply->Size() > 0 &&
            ElapsedMs(windowStart) >= limits.progressWindowMs) {
            if (windowBytes < limits.minProgressBytes) {
                DebugLog("reply too slow: %zu bytes in %d ms", windowBytes,
                         limits.progressWindowMs);
                return nullptr;
            }
            windowStart = Clock::now();
            windowBytes = 0;
        }
        const int w = WaitFor(sock.Fd(), POLLIN, limits.replyTimeoutMs, limits);
        if (w != 1) {
            DebugLog(w == 0 ? "reply timed out or cancelled" : "poll failed errno=%d", errno);
            return nullptr;
        }
        const ssize_t n = ::recv(sock.Fd(), chunk.data(), chunk.size(), 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
        // 0 means the peer closed before the frame was complete.
        if (n <= 0) return nullptr;
        if (reply->Size() == 0) windowStart = Clock::now();
        reply->Write(chunk.data(), static_cast<size_t>(n));
        windowBytes += static_cast<size_t>(n);
    }
}

}  // namespace krv
