/*
 * Reads file modification stamps, the newest one in a folder tree, and a zone-shifted wall clock.
 */
#include "Stamps.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <system_error>

namespace krv::test {

namespace fs = std::filesystem;

int64_t FileStamp(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return 0;
    return static_cast<int64_t>(st.st_mtime);
}

int64_t NewestStamp(const fs::path& folder) {
    int64_t newest = 0;
    std::error_code ec;
    // Any iteration error ends the walk quietly and keeps the newest stamp found so far.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) newest = std::max(newest, FileStamp(it->path()));
    }
    return newest;
}

int64_t LocalWallClockNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is the offset east of UTC, so a zone one hour ahead adds 3600 seconds.
    return static_cast<int64_t>(now) + local.tm_gmtoff;
}

}  // namespace krv::test
