#pragma once

#include <string>

#include "UniqueFd.h"

namespace krv {

// The lock that lets one launcher run per user: a non-blocking flock on a file of the
// runtime folder, held while this object lives; the kernel drops it when the process ends.
class TSingleInstance {
public:
    explicit TSingleInstance(const std::string& lockName = "KRVMultiViewer.lock");

    // False when another launcher holds the lock. Without a runtime folder the launcher
    // runs unguarded rather than not at all.
    bool Acquired() const { return fAcquired; }

private:
    TUniqueFd fFd;
    bool fAcquired = false;
};

}  // namespace krv
