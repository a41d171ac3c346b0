#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace krv::test {

// A ZIP archive, built in memory, of every regular file below folder; entry names
// are relative with "/" separators, in sorted order. nullopt when libzip fails.
std::optional<std::vector<uint8_t>> ZipFolder(const std::filesystem::path& folder);

}  // namespace krv::test
