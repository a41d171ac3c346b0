#pragma once

#include <chrono>
#include <mutex>
#include <vector>

#include "WriteSender.h"

namespace krv {

// The process's write sender while a test runs, with every report it made.
class TTestWrites {
public:
    explicit TTestWrites(const TNetLimits& limits = {})
        : fSender(
              [this](const TWriteReport& r) {
                  std::lock_guard lock(fMutex);
                  fReports.push_back(r);
              },
              limits),
          fInstalled(fSender) {}

    // Until every queued write has ended and been reported.
    bool WaitIdle(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return fSender.WaitIdle(timeout);
    }
    std::vector<TWriteReport> Reports() const {
        std::lock_guard lock(fMutex);
        return fReports;
    }
    TWriteSender& Sender() { return fSender; }

private:
    mutable std::mutex fMutex;
    std::vector<TWriteReport> fReports;
    TWriteSender fSender;
    TWriteSenderScope fInstalled;
};

}  // namespace krv
