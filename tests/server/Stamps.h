#pragma once

#include <cstdint>
#include <filesystem>

namespace krv::test {

// Modification time of a file in seconds; 0 when it cannot be read. The value is
// sent as is, so a client gets the same stamp back at every request.
int64_t FileStamp(const std::filesystem::path& file);

// Newest FileStamp of any regular file below folder; 0 for none.
int64_t NewestStamp(const std::filesystem::path& folder);

// Seconds since 1970 of the local wall clock, read as if it were UTC.
int64_t LocalWallClockNow();

}  // namespace krv::test
