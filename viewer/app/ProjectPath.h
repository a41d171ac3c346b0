#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// A project id names its folder and archive: it must be a plain file name (not empty,
// not "." or "..", no "/", "\", ":" or control characters).
bool IsPlainFileName(std::string_view name);

// The components of a relative name inside a folder: "\" counts as "/", empty and "."
// components are dropped. nullopt when the name could leave the folder or names nothing:
// a leading separator, a drive prefix or any ":", "..", control characters, or no
// component at all.
std::optional<std::vector<std::string>> RelativeComponents(std::string_view name);

// A project file name as commands write it (made on a case-insensitive system): each
// component is matched inside projectDir, exactly when such an entry exists, else in any
// letter case (the first such entry in name order); components without a match are kept
// as written. Empty when the name is not a safe relative name or runs through a link.
std::string ResolveProjectPath(const std::string& projectDir, std::string_view name);

}  // namespace krv
