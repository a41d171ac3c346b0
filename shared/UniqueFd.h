/*
 * A move-only owner of one descriptor, with -1 meaning none: moving hands the descriptor over and
 * leaves the source empty, and Reset or destruction closes it once.
 */
#pragma once

#include <unistd.h>

#include <utility>

namespace krv {

// Owns a file descriptor and closes it.
class TUniqueFd {
public:
    TUniqueFd() = default;
    explicit TUniqueFd(int fd) : fFd(fd) {}
    ~TUniqueFd() { Reset(); }
    TUniqueFd(TUniqueFd&& other) noexcept : fFd(std::exchange(other.fFd, -1)) {}
    TUniqueFd& operator=(TUniqueFd&& other) noexcept {
        // Without this check a self-move would close the descriptor it keeps.
        if (this != &other) {
            Reset();
            fFd = std::exchange(other.fFd, -1);
        }
        return *this;
    }
    TUniqueFd(const TUniqueFd&) = delete;
    TUniqueFd& operator=(const TUniqueFd&) = delete;

    int Get() const { return fFd; }
    bool Valid() const { return fFd >= 0; }
    void Reset() {
        if (fFd >= 0) ::close(fFd);
        fFd = -1;
    }

private:
    int fFd = -1;
};

}  // namespace krv
