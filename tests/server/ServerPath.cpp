#include "ServerPath.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace krv::test {

namespace fs = std::filesystem;

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
        auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
        return lower(x) == lower(y);
    });
}

std::vector<std::string_view> SplitComponents(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '/' || text[i] == '\\') {
            if (i > start) parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// The entry of dir named like name: exactly, else the first one equal in any case.
std::optional<fs::path> FindEntry(const fs::path& dir, std::string_view name) {
    std::error_code ec;
    fs::path exact = dir / std::string(name);
    if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec) return exact;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (SameIgnoringCase(it->path().filename().string(), name)) return it->path();
    }
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> ResolveServerPath(const fs::path& root, std::string_view text) {
    if (root.empty()) return std::nullopt;
    // The viewer sends both "/menu" and "docs/a.pdf": a leading separator means the root.
    while (!text.empty() && (text.front() == '/' || text.front() == '\\')) text.remove_prefix(1);
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    fs::path current = root;
    for (std::string_view part : SplitComponents(text)) {
        // A colon would be a drive or stream on the systems these paths come from.
        if (part == "." || part == ".." || part.find(':') != std::string_view::npos) {
            return std::nullopt;
        }
        std::error_code ec;
        if (!fs::is_directory(fs::symlink_status(current, ec))) return std::nullopt;
        auto next = FindEntry(current, part);
        if (!next || fs::is_symlink(fs::symlink_status(*next, ec))) return std::nullopt;
        current = *next;
    }
    std::error_code ec;
    if (!fs::exists(current, ec)) return std::nullopt;
    return current;
}

}  // namespace krv::test
