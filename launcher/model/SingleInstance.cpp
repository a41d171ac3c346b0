/*
 * Tries the per-user launcher lock once without waiting.
 */
#include "SingleInstance.h"

#include <sys/file.h>

#include <cerrno>

#include "RuntimeDir.h"

namespace krv {

TSingleInstance::TSingleInstance(const std::string& lockName) : fFd(OpenLockFile(lockName)) {
    if (!fFd.Valid()) {
        fAcquired = true;
        return;
    }
    int rc;
    do {
        rc = ::flock(fFd.Get(), LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    // Only EWOULDBLOCK means another launcher holds it; any other error lets this one run.
    fAcquired = rc == 0 || errno != EWOULDBLOCK;
}

}  // namespace krv
