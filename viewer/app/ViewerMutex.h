#pragma once

#include <mutex>
#include <string>

#include "UniqueFd.h"

namespace krv {

// The mutex that serialises the viewer processes of a user: the settings file, the whole
// login and the history step of document loading. Across processes it is an flock on a
// lock file, which the kernel releases when a process dies; within a process the thread
// that holds it may take it again, and it is released when every take was released.
class TViewerMutex {
public:
    // lockPath empty: the lock file of the runtime folder, "KRVVIEW_MUTEX2018.lock".
    explicit TViewerMutex(const std::string& lockPath = {});
    TViewerMutex(const TViewerMutex&) = delete;
    TViewerMutex& operator=(const TViewerMutex&) = delete;

    void Lock();
    // Takes it only when that needs no wait.
    bool TryLock();
    void Unlock();
    // Takes held by the calling thread's process (0 when free here).
    int Depth() const { return fDepth; }

private:
    std::recursive_mutex fThreads;
    int fDepth = 0;  // changed only by the thread that holds fThreads
    TUniqueFd fFd;   // invalid when no lock file could be opened: in-process only
};

// The process-wide instance, made at program start.
TViewerMutex& ViewerMutex();

// Holds the mutex for a scope.
class TViewerMutexLock {
public:
    explicit TViewerMutexLock(TViewerMutex& m) : fMutex(m) { fMutex.Lock(); }
    // Takes over a take the caller already holds (a successful TryLock).
    TViewerMutexLock(TViewerMutex& m, std::adopt_lock_t) : fMutex(m) {}
    ~TViewerMutexLock() { Unlock(); }
    TViewerMutexLock(const TViewerMutexLock&) = delete;
    TViewerMutexLock& operator=(const TViewerMutexLock&) = delete;

    // Releases the take before the scope ends.
    void Unlock() {
        if (!fHeld) return;
        fHeld = false;
        fMutex.Unlock();
    }

private:
    TViewerMutex& fMutex;
    bool fHeld = true;
};

}  // namespace krv
