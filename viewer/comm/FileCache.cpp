/*
 * Supports a local file cache: a cache file name from a server path, the folder chain, files
 * written through a temporary copy and a rename, modification times, and comma lists of integers.
 * Failures come back as false, 0 or an empty result.
 */
#include "FileCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>

#include "DebugLog.h"
#include "Globals.h"

namespace krv {

std::string CacheFileName(std::string_view serverPath) {
    // Example: "a\\b:c/d.txt" is cut after its last '/', giving "d.txt"; a path ending in a
    // separator gives "".
    const size_t cut = serverPath.find_last_of("/\\:");
    const std::string_view name =
        cut == std::string_view::npos ? serverPath : serverPath.substr(cut + 1);
    if (name.empty() || name == "." || name == "..") return {};
    return std::string(name);
}

std::string CacheDir() {
    return DocumentsDir() + "/FileCache";
}

bool MakeDirs(const std::string& dir) {
    if (dir.empty()) return false;
    // Each prefix that ends before a '/' is created in turn; the search starts at 1 so a leading
    // '/' yields no empty prefix, making "/a" then "/a/b" for "/a/b". EEXIST is accepted, so the
    // final stat checks for a folder.
    for (size_t pos = 1;; ++pos) {
        pos = dir.find('/', pos);
        const std::string part = dir.substr(0, pos);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (pos == std::string::npos) break;
    }
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteFileAtomic(const std::string& path, const void* data, size_t size) {
    std::string tmp = path + ".XXXXXX";
    // mkostemp replaces the XXXXXX suffix in place, so tmp then names the file to rename or
    // unlink.
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        DebugLog("cannot create a file beside %s: errno=%d", path.c_str(), errno);
        return false;
    }
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    bool ok = true;
    while (done < size) {
        const ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // These run even after a failed write so the descriptor is always closed; fsync comes before
    // the rename that puts the new name in place.
    ok = ::fchmod(fd, 0644) == 0 && ok;
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        DebugLog("cannot write %s: errno=%d", path.c_str(), errno);
        ::unlink(tmp.c_str());
    }
    return ok;
}

int64_t FileStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return static_cast<int64_t>(st.st_mtime);
}

bool SetFileStamp(const std::string& path, int64_t seconds) {
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

std::vector<int32_t> ParseAuthorityText(std::string_view text) {
    std::vector<int32_t> out;
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (true) {
        const size_t comma = text.find(',');
        std::string_view piece = text.substr(0, comma);
        while (!piece.empty() && blank(piece.front())) piece.remove_prefix(1);
        while (!piece.empty() && blank(piece.back())) piece.remove_suffix(1);
        if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
        int32_t v = 0;
        const auto res = std::from_chars(piece.data(), piece.data() + piece.size(), v);
        // A piece counts only when from_chars reads all of it, so "12x" or an out-of-range value
        // is dropped.
        if (!piece.empty() && res.ec == std::errc() && res.ptr == piece.data() + piece.size()) {
            out.push_back(v);
        }
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return out;
}

}  // namespace krv
