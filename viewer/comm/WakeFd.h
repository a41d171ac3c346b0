#pragma once

namespace krv {

// An event descriptor a thread's poll waits on beside its socket, so that a stop request
// ends the wait at once instead of at the end of a poll slice. Fd() is -1 when none could
// be made: waits then end at their slices as before.
class TWakeFd {
public:
    TWakeFd();
    ~TWakeFd();
    TWakeFd(const TWakeFd&) = delete;
    TWakeFd& operator=(const TWakeFd&) = delete;

    // Makes the descriptor readable for good.
    void Raise();
    int Fd() const { return fFd; }

private:
    int fFd;
};

}  // namespace krv
