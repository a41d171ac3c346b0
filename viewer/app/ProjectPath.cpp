/*
 * Checks and resolves names of files inside a project folder. RelativeComponents splits a name
 * into its components and refuses any name that could leave the folder. ResolveProjectPath walks
 * those components from projectDir, matching each one against the folder's real entries, exactly
 * when possible and otherwise by folded case. A path that runs through a matched link comes back
 * empty.
 */
#include "ProjectPath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "CaseFold.h"

namespace krv {

namespace {

bool HasControl(std::string_view s) {
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// The entry of dir that matches name: exactly, else by case; empty when none does.
std::string MatchEntry(const std::string& dir, const std::string& name) {
    struct stat st {};
    // lstat is used so that a link named exactly like this component counts as present, and the
    // caller then refuses it.
    if (::lstat((dir + "/" + name).c_str(), &st) == 0) return name;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return {};
    const std::string folded = FoldCase(name);
    std::string best;
    while (const dirent* e = ::readdir(d)) {
        const std::string entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        // Among case variants such as "Data" and "DATA", the byte-wise smallest name wins, so the
        // result does not depend on readdir order.
        if (FoldCase(entry) == folded && (best.empty() || entry < best)) best = entry;
    }
    ::closedir(d);
    return best;
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\:") == std::string_view::npos && !HasControl(name);
}

std::optional<std::vector<std::string>> RelativeComponents(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\' || HasControl(name) ||
        name.find(':') != std::string_view::npos) {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    // Running on to i == size treats the end of the name as a last separator, so "a\\b" yields "a"
    // and "b" without losing the final component.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '/' && name[i] != '\\') continue;
        const std::string_view part = name.substr(start, i - start);
        start = i + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return std::nullopt;
        parts.emplace_back(part);
    }
    if (parts.empty()) return std::nullopt;
    return parts;
}

std::string ResolveProjectPath(const std::string& projectDir, std::string_view name) {
    const auto parts = RelativeComponents(name);
    if (!parts) return {};
    std::string path = projectDir;
    bool found = true;
    for (size_t i = 0; i < parts->size(); ++i) {
        const std::string& part = (*parts)[i];
        // Once one component has no match, its children cannot exist, so lookups stop and the
        // remaining components are appended as written.
        std::string entry = found ? MatchEntry(path, part) : std::string();
        found = !entry.empty();
        path += "/" + (found ? entry : part);
        struct stat st {};
        // Only matched components are checked, since an unmatched one does not exist on disk.
        if (found && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return {};
    }
    return path;
}

}  // namespace krv
