#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace krv {

// Tells a thread to stop, and lets it wait for a deadline that a stop cuts short. The
// wait sleeps on a condition variable up to an absolute time: it wakes at the deadline
// however long the thread was kept from running, and a stop set before or during the
// wait is never missed.
class TStopSignal {
public:
    using Clock = std::chrono::steady_clock;

    void Stop() {
        {
            std::lock_guard lock(fMutex);
            fStopped = true;
        }
        fFlag = true;
        fCv.notify_all();
    }
    bool Stopped() const { return fFlag.load(); }
    // For waits that poll a flag (the socket functions' cancel).
    const std::atomic<bool>& Flag() const { return fFlag; }
    // Waits until deadline; false when the stop came first.
    bool WaitUntil(Clock::time_point deadline) {
        std::unique_lock lock(fMutex);
        return !fCv.wait_until(lock, deadline, [this] { return fStopped; });
    }

private:
    std::mutex fMutex;
    std::condition_variable fCv;
    bool fStopped = false;  // under fMutex
    std::atomic<bool> fFlag{false};
};

}  // namespace krv
