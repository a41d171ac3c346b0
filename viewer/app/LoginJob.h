#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "KRVComm.h"
#include "MenuFile.h"
#include "RegionFile.h"

namespace krv {

// Removes characters below code 33 at both ends, as the login does with its texts.
std::string TrimLogin(std::string_view text);

// Steps of the login's worker, for the progress text.
enum class TLoginPhase { lpDownloading, lpUnpacking, lpRegistering };

// What the worker of a login brings back to the window.
struct TLoginResult {
    int status = dsNoReply;  // of the download
    std::string error;       // not empty: the login failed and shows this
    std::vector<int32_t> auth;
    std::string projectDir;
    TMenuFile menu;
    TRegionList regions;
    // The kept region registration; null when the project lists no region.
    std::unique_ptr<TKRVComm> regiComm;
};

// The part of a login that may take long, run off the window's thread with the login
// values already stored (gServer, gProject, ...): the project download into projectsDir
// and its update rule, the menu file's header and entries, the region file, and the
// region registration (999999 and dropped at once when there are no regions). cancel,
// when set, ends its network waits; net holds the time-outs and budgets of its exchanges.
TLoginResult RunLoginJob(const std::string& projectsDir, const std::string& projectId,
                         const std::atomic<bool>* cancel,
                         const std::function<void(TLoginPhase)>& progress = {},
                         const TNetLimits& net = {});

// The number the registration sends when the project lists no region.
constexpr int32_t kNoRegion = 999999;

}  // namespace krv
