#pragma once

#include <string>

#include "UniqueFd.h"

namespace krv {

// The user's private folder for lock files: $XDG_RUNTIME_DIR, else /tmp/krv-<uid>, which
// is created with mode 0700 and used only while the user owns it and nobody else may
// enter it. Empty when neither is usable.
std::string RuntimeDir();

// Opens, creating it with mode 0600 when missing, a lock file of the runtime folder;
// never follows a link. Invalid when there is no runtime folder or the open fails.
TUniqueFd OpenLockFile(const std::string& name);

}  // namespace krv
