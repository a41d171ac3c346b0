/*
 * Reads and writes whole files through POSIX calls, and turns each failure into a message naming
 * the action, the path and the system error text. ReadTextFile reads in 64 KiB chunks up to a size
 * limit. WriteFileAtomic writes through a temporary file and a rename.
 */
#include "TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "UniqueFd.h"

namespace krv {

namespace {

std::string Failure(const std::string& what, const std::string& path, int err) {
    return what + " \"" + path + "\": " + std::strerror(err);
}

// Loops because write may store fewer bytes than asked or be interrupted; a signal retries, and
// any other error returns false.
bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool ReadTextFile(const std::string& path, std::string& bytes, std::string& error,
                  size_t maxBytes) {
    TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) {
        error = Failure("Cannot open file", path, errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        error = Failure("Cannot open file", path, errno);
        return false;
    }
    // A folder or device is refused, and it is reported as EISDIR whatever it is.
    if (!S_ISREG(st.st_mode)) {
        error = Failure("Cannot open file", path, EISDIR);
        return false;
    }
    bytes.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = Failure("Cannot read file", path, errno);
            return false;
        }
        if (n == 0) break;
        // Checked before appending, so a file of exactly maxBytes passes and one byte more fails
        // with EFBIG.
        if (bytes.size() + static_cast<size_t>(n) > maxBytes) {
            error = Failure("Cannot read file", path, EFBIG);
            return false;
        }
        bytes.append(buf, static_cast<size_t>(n));
    }
    return true;
}

bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string& error) {
    std::string tmp = path + ".XXXXXX";
    // mkostemp fills in the XXXXXX of tmp and creates the file with mode 0600.
    TUniqueFd fd(::mkostemp(tmp.data(), O_CLOEXEC));
    if (!fd.Valid()) {
        error = Failure("Cannot create file", path, errno);
        return false;
    }
    struct stat st {};
    // A new file stays private to the user (it may hold passwords); a file that exists
    // keeps its mode.
    const bool keepMode = ::stat(path.c_str(), &st) == 0;
    const bool ok = (!keepMode || ::fchmod(fd.Get(), st.st_mode & 07777) == 0) &&
                    WriteAll(fd.Get(), bytes) && ::fsync(fd.Get()) == 0;
    // Saved before closing, since close may change errno.
    const int err = errno;
    fd.Reset();
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        // When the writes succeeded, the failure was the rename, and errno is still its own.
        const int e = ok ? errno : err;
        ::unlink(tmp.c_str());
        error = Failure("Cannot write file", path, e);
        return false;
    }
    return true;
}

}  // namespace krv
