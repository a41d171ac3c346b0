/*
 * Reads a whole file into memory under a size cap, telling a missing file from other failures and
 * leaving the reason in errno.
 */
#include "FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "UniqueFd.h"

namespace krv {

TReadStatus ReadFileBytes(const std::string& path, std::string& out, size_t maxBytes) {
    out.clear();
    TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // errno from open is still intact here, so only ENOENT becomes rsMissing.
    if (!fd.Valid()) return errno == ENOENT ? TReadStatus::rsMissing : TReadStatus::rsFailed;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) return TReadStatus::rsFailed;
    // A directory can be opened read-only, so it is refused here, with errno set for
    // OpenErrorText.
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return TReadStatus::rsFailed;
    }
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd.Get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return TReadStatus::rsFailed;
        if (n == 0) return TReadStatus::rsOk;
        // The cap is checked before appending: with maxBytes 100 and 64 bytes held, a further read
        // of 40 stops with EFBIG and out keeps the 64.
        if (out.size() + static_cast<size_t>(n) > maxBytes) {
            errno = EFBIG;
            return TReadStatus::rsTooLarge;
        }
        out.append(buf, static_cast<size_t>(n));
    }
}

std::string OpenErrorText(const std::string& path, int err) {
    return "Cannot open file \"" + path + "\". " + std::strerror(err);
}

}  // namespace krv
