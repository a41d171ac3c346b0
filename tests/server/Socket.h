#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace krv::test {

// Owns one file descriptor (socket or pipe end) and closes it.
class TFd {
public:
    TFd() = default;
    explicit TFd(int fd) : fd_(fd) {}
    ~TFd() { Close(); }
    TFd(TFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    TFd& operator=(TFd&& other) noexcept;
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    void Close();
    // Wakes any thread blocked on the socket without closing the descriptor.
    void Shutdown() const;

private:
    int fd_ = -1;
};

// Sends all bytes; false when the peer is gone.
bool SendAll(int fd, std::span<const uint8_t> data);
// Receives exactly out.size() bytes; false on end of stream or error.
bool RecvExact(int fd, std::span<uint8_t> out);

}  // namespace krv::test
