/*
 * Combines a recursive in-process mutex with an flock on a lock file. The thread lock is always
 * taken first. Only a process's outermost take (depth 0 to 1) takes the file lock, and only the
 * last release drops it. Without a lock file it serialises threads only.
 */
#include "ViewerMutex.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "DebugLog.h"
#include "RuntimeDir.h"

namespace krv {

namespace {

bool Flock(int fd, int op) {
    // An interrupted flock is retried. Any other error returns false, with errno kept for the
    // caller's log.
    while (::flock(fd, op) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

}  // namespace

TViewerMutex::TViewerMutex(const std::string& lockPath) {
    if (lockPath.empty()) {
        fFd = OpenLockFile("KRVVIEW_MUTEX2018.lock");
    } else {
        fFd = TUniqueFd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    }
    if (!fFd.Valid()) DebugLog("viewer mutex: no lock file, errno=%d", errno);
}

void TViewerMutex::Lock() {
    fThreads.lock();
    // A failed flock is only logged. The take still counts, so a later Unlock stays balanced.
    if (fDepth == 0 && fFd.Valid() && !Flock(fFd.Get(), LOCK_EX)) {
        DebugLog("viewer mutex: flock failed errno=%d", errno);
    }
    ++fDepth;
}

bool TViewerMutex::TryLock() {
    if (!fThreads.try_lock()) return false;
    if (fDepth == 0 && fFd.Valid() && !Flock(fFd.Get(), LOCK_EX | LOCK_NB)) {
        if (errno == EWOULDBLOCK) {
            fThreads.unlock();
            return false;
        }
        DebugLog("viewer mutex: flock failed errno=%d", errno);
    }
    ++fDepth;
    return true;
}

void TViewerMutex::Unlock() {
    if (--fDepth == 0 && fFd.Valid()) Flock(fFd.Get(), LOCK_UN);
    fThreads.unlock();
}

TViewerMutex& ViewerMutex() {
    static TViewerMutex instance;
    return instance;
}

}  // namespace krv
