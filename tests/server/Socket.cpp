/*
 * Owns descriptors move-only and sends or receives whole buffers, resuming after partial transfers
 * and interrupted calls; any other failure ends the loop with false.
 */
#include "Socket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace krv::test {

TFd& TFd::operator=(TFd&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void TFd::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void TFd::Shutdown() const {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

bool SendAll(int fd, std::span<const uint8_t> data) {
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would
        // end the process.
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data = data.subspan(static_cast<size_t>(n));
    }
    return true;
}

bool RecvExact(int fd, std::span<uint8_t> out) {
    while (!out.empty()) {
        const ssize_t n = ::recv(fd, out.data(), out.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        // Zero from recv means the peer closed before out was full, so a short stream also fails.
        if (n <= 0) return false;
        out = out.subspan(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace krv::test
