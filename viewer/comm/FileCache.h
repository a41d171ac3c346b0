#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// The local name of a server file: its last path component ("/", "\" or ":" separate).
// "" when that component is "", "." or "..", which must never name a cache file.
std::string CacheFileName(std::string_view serverPath);
// The cache folder: "FileCache" in the Documents folder.
std::string CacheDir();
// Writes a file through a temporary file and a rename, so a reader never sees half of it.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size);
// Creates a folder and its missing parents.
bool MakeDirs(const std::string& dir);
// Last-write time in seconds as stored (no time-zone shift); 0 when it cannot be read.
int64_t FileStamp(const std::string& path);
bool SetFileStamp(const std::string& path, int64_t seconds);
// Comma-separated authority numbers; pieces that are not integers are skipped.
std::vector<int32_t> ParseAuthorityText(std::string_view text);

}  // namespace krv
