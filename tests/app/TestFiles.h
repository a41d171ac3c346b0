/*
 * Read-back helpers for the archive tests: ReadAll gives a file's bytes, Tree gives a folder's
 * layout as a sorted set of relative names so two layouts compare with one equality, and SetMTime
 * and MTime write and read a modification time in whole seconds.
 */
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace krv {

inline std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every path below root, relative, folders with a trailing "/".
inline std::set<std::string> Tree(const std::filesystem::path& root) {
    std::set<std::string> out;
    // With an error code, a missing root makes the constructor return the end iterator, so Tree
    // gives an empty set rather than throwing.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::string rel = std::filesystem::relative(it->path(), root).string();
        if (it->is_directory() && !it->is_symlink()) rel += "/";
        out.insert(rel);
    }
    return out;
}

inline void SetMTime(const std::filesystem::path& p, int64_t seconds) {
    const struct timespec t[2] = {{static_cast<time_t>(seconds), 0},
                                  {static_cast<time_t>(seconds), 0}};
    ::utimensat(AT_FDCWD, p.c_str(), t, 0);
}

inline int64_t MTime(const std::filesystem::path& p) {
    struct stat st {};
    // -1 when stat fails, such as for a missing file.
    return ::stat(p.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtime) : -1;
}

}  // namespace krv
