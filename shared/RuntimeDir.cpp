/*
 * Finds the per-user runtime folder and opens lock files in it. It prefers $XDG_RUNTIME_DIR and
 * falls back to a folder made under the cache folder. Each candidate folder is used only after
 * IsPrivateFolder accepts it, and each lock file is checked again after opening.
 */
#include "RuntimeDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace krv {

namespace {

// Creates dir with mode 0700 unless it exists.
bool MakeFolder(const std::string& dir) {
    // An existing entry counts as success whatever it is; the caller checks the final folder.
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string CacheRuntimeDir() {
    std::string cache;
    // Only absolute paths are used; an empty or relative value falls through to the next choice.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') {
        cache = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
        cache = std::string(home) + "/.cache";
    } else {
        return {};
    }
    const std::string krv = cache + "/krv";
    const std::string run = krv + "/run";
    if (!MakeFolder(cache) || !MakeFolder(krv) || !MakeFolder(run)) return {};
    return IsPrivateFolder(run) ? run : std::string();
}

}  // namespace

bool IsPrivateFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

std::string RuntimeDir() {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg == '/') {
        if (IsPrivateFolder(xdg)) return xdg;
    }
    return CacheRuntimeDir();
}

TUniqueFd OpenLockFile(const std::string& name) {
    const std::string dir = RuntimeDir();
    if (dir.empty()) return {};
    const std::string path = dir + "/" + name;
    TUniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    struct stat st {};
    // A failed check closes fd, so the caller gets an invalid one.
    if (fd.Valid() &&
        (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())) {
        fd.Reset();
    }
    return fd;
}

}  // namespace krv
