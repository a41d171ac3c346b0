#include "WakeFd.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace krv {

TWakeFd::TWakeFd() : fFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

TWakeFd::~TWakeFd() {
    if (fFd >= 0) ::close(fFd);
}

void TWakeFd::Raise() {
    if (fFd < 0) return;
    const uint64_t one = 1;
    // Nothing reads it: the counter stays non-zero and every later poll returns at once.
    [[maybe_unused]] const ssize_t n = ::write(fFd, &one, sizeof one);
}

}  // namespace krv
