#pragma once

#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace krv::test {

// Where a worker waits, at the call the test names, until the test lets it on: while it
// waits, the test sees the window run for as long as it likes. The window's own thread
// (the one that made the gate) is never held: that the work reached the gate there is
// noted and it passes, so the test fails at once rather than after a stand-still.
class TGate {
public:
    enum TCall { gNone, gOpen, gRender, gClose };
    std::atomic<TCall> at{gNone};

    void Pass(TCall call) {
        if (call != at) return;
        if (std::this_thread::get_id() == fWindow) {
            fOnWindow = true;
            return;
        }
        std::unique_lock<std::mutex> lock(fMutex);
        ++fWaiting;
        fChanged.notify_all();
        // Opened by the test; the safety time-out only ends a test that never opens it.
        if (!fChanged.wait_for(lock, std::chrono::seconds(120), [this] { return fOpen; }))
            fTimedOut = true;
        --fWaiting;
    }
    // A worker waits at the gate.
    bool Held() {
        const std::lock_guard<std::mutex> lock(fMutex);
        return fWaiting > 0;
    }
    // Until a worker waits at the gate, while the window's events go on.
    bool WaitHeld() {
        return QTest::qWaitFor([this] { return Held(); }, 120000);
    }
    void Open() {
        const std::lock_guard<std::mutex> lock(fMutex);
        fOpen = true;
        fChanged.notify_all();
    }
    bool TimedOut() {
        const std::lock_guard<std::mutex> lock(fMutex);
        return fTimedOut;
    }
    // The call came on the window's thread.
    bool OnWindow() const { return fOnWindow; }

private:
    const std::thread::id fWindow = std::this_thread::get_id();
    std::atomic<bool> fOnWindow{false};
    std::mutex fMutex;
    std::condition_variable fChanged;
    int fWaiting = 0;
    bool fOpen = false;
    bool fTimedOut = false;
};

}  // namespace krv::test
