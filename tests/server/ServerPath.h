#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace krv::test {

// Resolves a client's server path ("/" or "\" separated, any letter case) inside
// root; leading separators are dropped, so "/a" is "a". Refused (nullopt): drive
// prefixes, "." and ".." components, symbolic links, and anything that does not
// exist. The empty path is the root itself.
std::optional<std::filesystem::path> ResolveServerPath(const std::filesystem::path& root,
                                                       std::string_view text);

}  // namespace krv::test
