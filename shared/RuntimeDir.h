#pragma once

#include <string>

#include "UniqueFd.h"

namespace krv {

// The user's private folder for the shared block and lock files: $XDG_RUNTIME_DIR when it
// is a folder of the user's that nobody else may enter, else $XDG_CACHE_HOME/krv/run
// (default ~/.cache/krv/run), created with mode 0700 and used only while it is a real
// folder (not a link) of the user's with no access for others. Never a world-writable
// place such as /tmp, where another user could plant the names first. Empty when neither
// is usable.
std::string RuntimeDir();

// Whether path is a folder (not a link) owned by the user, with no access for others.
bool IsPrivateFolder(const std::string& path);

// Opens, creating it with mode 0600 when missing, a lock file of the runtime folder;
// never follows a link, and refuses a file that is not the user's own regular file.
// Invalid when there is no runtime folder or the open fails.
TUniqueFd OpenLockFile(const std::string& name);

}  // namespace krv
