#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace krv::test {

using TFields = std::vector<std::string>;

// The lines of a UTF-8 tab-separated file, each split at tabs. Blank lines and
// lines starting with "#" are left out; CR before LF is dropped. At most the first
// 16 MiB are read; a missing file gives no lines.
std::vector<TFields> ReadTsv(const std::filesystem::path& file);

// Locale-independent parsers of whole fields.
std::optional<int64_t> ParseInt64(std::string_view text);
std::optional<int32_t> ParseInt32(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);
// Seconds since 1970, or a wall-clock "YYYY-MM-DD HH:MM:SS" read as UTC.
std::optional<int64_t> ParseTime(std::string_view text);
// As ParseTime, and also "now", "now - N" or "now + N" (N seconds) relative to now.
std::optional<int64_t> ParseTimeAt(std::string_view text, int64_t now);

}  // namespace krv::test
