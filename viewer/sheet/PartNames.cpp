/*
 * Resolves relationship targets to package part paths and folds part names into a key that ignores
 * ASCII letter case.
 */
#include "PartNames.h"

#include <vector>

namespace krv {

std::string ResolveTarget(const std::string& folder, const std::string& target) {
    // A leading "/" is taken from the root, anything else follows folder: "xl/worksheets/" with
    // "../media/a.png" gives "xl/media/a.png".
    std::string path = target.empty() || target[0] != '/' ? folder + target : target.substr(1);
    std::vector<std::string> parts;
    size_t start = 0;
    // The <= reads the last segment too; ".." above the root is dropped.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string seg = path.substr(start, end - start);
        if (seg == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(seg);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

std::string PartKey(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace krv
