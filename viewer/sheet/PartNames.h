#pragma once

#include <string>
#include <string_view>

namespace krv {

// Names of the parts of a workbook package.

// The part a relationship's target leads to from a folder ("" for the package's root, else
// ending in "/"): "." and empty segments dropped, ".." going up, "/" first meaning the root.
std::string ResolveTarget(const std::string& folder, const std::string& target);
// The form under which two part names are the same part: the package format compares them
// without regard to ASCII letter case.
std::string PartKey(std::string_view name);

}  // namespace krv
