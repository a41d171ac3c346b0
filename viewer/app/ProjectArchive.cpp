#include "ProjectArchive.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "CaseFold.h"
#include "EntryName.h"
#include "FileCache.h"
#include "ProjectPath.h"
#include "UniqueFd.h"
#include "Utf8.h"

namespace krv {

namespace {

constexpr uint64_t kMaxUnpackedBytes = uint64_t{8} << 30;
constexpr zip_int64_t kMaxEntries = 100000;
// Longer entry names are refused before they are decoded or split.
constexpr size_t kMaxNameBytes = 1024;
// Names in messages are cut to this many characters.
constexpr size_t kShownNameChars = 200;
constexpr const char* kStagingMark = ".unpack-";

// A failure of the update, with the text the user sees.
class TUpdateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return u;
}

// A name as messages show it: quoted, cut after kShownNameChars characters.
std::string Shown(std::string_view name) {
    size_t chars = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;
        if (chars++ == kShownNameChars) return "\"" + std::string(name.substr(0, i)) + "...\"";
    }
    return "\"" + std::string(name) + "\"";
}

std::string Errno() {
    return std::strerror(errno);
}

struct TZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using TZip = std::unique_ptr<zip_t, TZipDiscard>;

struct TZipFileClose {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using TZipFile = std::unique_ptr<zip_file_t, TZipFileClose>;

// The folder that holds the project folder and its archive.
std::string ParentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The staging folders of a project: ".<project>.unpack-XXXXXX" beside it.
std::string StagingPrefix(const std::string& projectDir) {
    return "." + BaseOf(projectDir) + kStagingMark;
}

// Staging folders that a killed viewer left behind. Updates run one at a time (the
// login holds the viewer mutex), so every such folder is stale.
std::vector<std::string> StaleStaging(const std::string& projectDir) {
    const std::string parent = ParentOf(projectDir);
    const std::string prefix = StagingPrefix(projectDir);
    std::vector<std::string> stale;
    if (DIR* d = ::opendir(parent.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name.starts_with(prefix)) stale.push_back(parent + "/" + name);
        }
        ::closedir(d);
    }
    return stale;
}

// An update killed between moving the old tree aside and moving the new one in left no
// project folder: the old tree goes back in its place.
void RestoreMovedAside(const std::string& projectDir) {
    struct stat st {};
    if (::lstat(projectDir.c_str(), &st) == 0 || errno != ENOENT) return;
    for (const std::string& staging : StaleStaging(projectDir)) {
        const std::string old = staging + "/old";
        if (::lstat(old.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
            ::rename(old.c_str(), projectDir.c_str()) == 0) {
            return;
        }
    }
}

void RemoveStaleStaging(const std::string& projectDir) {
    for (const std::string& path : StaleStaging(projectDir)) {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
}

// The folder to update: where the project folder's link points when it is a link to a
// folder (the user put the project elsewhere), else the folder itself.
std::string UpdatedFolder(const std::string& projectDir) {
    struct stat st {};
    if (::lstat(projectDir.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return projectDir;
    std::error_code ec;
    const auto target = std::filesystem::canonical(projectDir, ec);
    if (ec || !std::filesystem::is_directory(target, ec)) return projectDir;
    return target.string();
}

// A private folder beside the project folder, removed with its contents: "tree" is
// built into the new project folder, "archive" becomes the new archive.
class TStagingDir {
public:
    explicit TStagingDir(const std::string& projectDir) {
        std::string pattern = ParentOf(projectDir) + "/" + StagingPrefix(projectDir) + "XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            throw TUpdateError("cannot create a folder in " + ParentOf(projectDir) + ": " +
                               Errno());
        }
        fPath = pattern;
        if (::mkdir(Tree().c_str(), 0755) != 0) {
            throw TUpdateError("cannot create a folder in " + fPath + ": " + Errno());
        }
    }
    ~TStagingDir() {
        std::error_code ec;
        std::filesystem::remove_all(fPath, ec);
    }
    TStagingDir(const TStagingDir&) = delete;
    TStagingDir& operator=(const TStagingDir&) = delete;
    std::string Tree() const { return fPath + "/tree"; }
    std::string Archive() const { return fPath + "/archive"; }
    std::string Old() const { return fPath + "/old"; }

private:
    std::string fPath;
};

struct TEntry {
    zip_uint64_t index;
    std::string name;  // decoded, components joined with "/"
    std::vector<std::string> parts;
    bool dir;
    uint64_t size;  // declared
};

std::string Join(const std::vector<std::string>& parts, size_t count) {
    std::string s;
    for (size_t i = 0; i < count; ++i) s += (i ? "/" : "") + parts[i];
    return s;
}

// Every path the archive makes (entries and the folders above them), by its name
// folded to one letter case.
struct TArchivePath {
    std::string exact;
    bool dir;
};
using TArchivePaths = std::unordered_map<std::string, TArchivePath>;

// Creates the first `count` components below root as folders; never through a link.
void MakeFolders(const std::string& root, const std::vector<std::string>& parts, size_t count) {
    std::string path = root;
    for (size_t i = 0; i < count; ++i) {
        path += "/" + parts[i];
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                throw TUpdateError(Shown(Join(parts, i + 1)) + " is not a folder");
            continue;
        }
        if (::mkdir(path.c_str(), 0755) != 0) {
            throw TUpdateError("cannot create " + Shown(Join(parts, i + 1)) + ": " + Errno());
        }
    }
}

TZip OpenArchive(const uint8_t* data, size_t size) {
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* src = zip_source_buffer_create(data, size, 0, &ze);
    zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze) : nullptr;
    if (!za) {
        if (src) zip_source_free(src);
        const std::string why = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw TUpdateError("not a readable ZIP archive: " + why);
    }
    zip_error_fini(&ze);
    return TZip(za);
}

// Every entry checked before anything is written.
std::vector<TEntry> PlanEntries(zip_t* za) {
    const zip_int64_t n = zip_get_num_entries(za, 0);
    if (n < 0 || n > kMaxEntries) throw TUpdateError("too many entries");
    std::vector<TEntry> plan;
    uint64_t declared = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(n); ++i) {
        const char* raw = zip_get_name(za, i, ZIP_FL_ENC_RAW);
        if (!raw) throw TUpdateError("unreadable entry name");
        if (std::strlen(raw) > kMaxNameBytes) {
            throw TUpdateError("entry name too long: " + Shown(raw));
        }
        const auto name = DecodeEntryName(raw);
        if (!name) throw TUpdateError("entry name in an unknown encoding");
        const auto parts = RelativeComponents(*name);
        if (!parts) throw TUpdateError("unsafe entry name " + Shown(*name));

        zip_uint8_t opsys = 0;
        zip_uint32_t attr = 0;
        bool dir = name->back() == '/' || name->back() == '\\';
        if (zip_file_get_external_attributes(za, i, 0, &opsys, &attr) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            const mode_t type = (attr >> 16) & S_IFMT;
            if (type == S_IFDIR) dir = true;
            if (type != 0 && type != S_IFREG && type != S_IFDIR) {
                throw TUpdateError(Shown(*name) + " is a link or a special file");
            }
        }
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, i, 0, &st) != 0) {
            throw TUpdateError("unreadable entry " + Shown(*name));
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
            throw TUpdateError(Shown(*name) + " is encrypted");
        }
        uint64_t size = 0;
        if (!dir) {
            if (!(st.valid & ZIP_STAT_SIZE)) throw TUpdateError(Shown(*name) + " has no size");
            size = st.size;
            declared += std::min<uint64_t>(size, kMaxUnpackedBytes + 1);
            if (declared > kMaxUnpackedBytes) {
                throw TUpdateError("the archive unpacks to too many bytes");
            }
        }
        plan.push_back({i, Join(*parts, parts->size()), *parts, dir, size});
    }
    return plan;
}

// The paths the entries make. Names that differ only in letter case would make the
// project's case-insensitive look-ups ambiguous, and a name that is both a file and a
// folder cannot be unpacked: either refuses the archive.
TArchivePaths ArchivePaths(const std::vector<TEntry>& plan) {
    TArchivePaths paths;
    for (const TEntry& e : plan) {
        for (size_t k = 1; k <= e.parts.size(); ++k) {
            const std::string path = Join(e.parts, k);
            const bool dir = k < e.parts.size() || e.dir;
            const auto [it, added] = paths.try_emplace(FoldCase(path), TArchivePath{path, dir});
            if (added) continue;
            if (it->second.exact != path) {
                throw TUpdateError("entry names differ only in letter case: " +
                                   Shown(it->second.exact) + " and " + Shown(path));
            }
            if (it->second.dir != dir) {
                throw TUpdateError(Shown(path) + " is both a file and a folder");
            }
        }
    }
    return paths;
}

std::optional<uint64_t> FileSystemFreeSpace(const std::string& dir) {
    struct statvfs vfs {};
    if (::statvfs(dir.c_str(), &vfs) != 0) return std::nullopt;
    return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

// Refuses an archive whose declared contents do not fit the target's free space.
void CheckFreeSpace(const std::string& dir, const std::vector<TEntry>& plan, size_t archiveSize,
                    const TFreeSpace& freeSpace) {
    uint64_t need = archiveSize;
    for (const TEntry& e : plan) need += e.size;
    const std::optional<uint64_t> free = freeSpace ? freeSpace(dir) : FileSystemFreeSpace(dir);
    if (free && need > *free) throw TUpdateError("not enough free space to unpack the archive");
}

// Puts an old file into the new tree without copying its bytes where the file system
// allows: a hard link, so the old tree stays as it was until the swap.
void CarryFile(const std::string& from, const std::string& to, const struct stat& st) {
    std::error_code ec;
    if (S_ISLNK(st.st_mode)) {
        std::filesystem::copy_symlink(from, to, ec);
    } else if (S_ISREG(st.st_mode) && ::link(from.c_str(), to.c_str()) != 0 && errno != EEXIST) {
        std::filesystem::copy_file(from, to, ec);
    }
    // EEXIST: an old name that differs only in letter case came first; it stays.
    if (ec && ec != std::errc::file_exists) {
        throw TUpdateError("cannot keep " + Shown(from) + ": " + ec.message());
    }
}

std::vector<std::string> FolderNames(const std::string& dir, const std::string& rel) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) throw TUpdateError("cannot read " + Shown(rel) + ": " + Errno());
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
    return names;
}

void CarryFolder(const std::string& from, const std::string& to, const std::string& rel,
                 const TArchivePaths& paths);

// Carries one old entry into the new tree folder `to` (whose path is parentRel, as the
// archive spells it). The archive's entry wins over an old one at the same path in any
// letter case; an old folder that the archive also has is merged into the archive's
// spelling of it.
void CarryEntry(const std::string& from, const std::string& to, const std::string& parentRel,
                const std::string& name, const TArchivePaths& paths) {
    struct stat st {};
    if (::lstat((from + "/" + name).c_str(), &st) != 0) return;
    std::string rel = parentRel.empty() ? name : parentRel + "/" + name;
    std::string target = name;
    const auto it = paths.find(FoldCase(rel));
    if (!S_ISDIR(st.st_mode)) {
        if (it == paths.end()) CarryFile(from + "/" + name, to + "/" + name, st);
        return;
    }
    if (it != paths.end()) {
        if (!it->second.dir) return;
        rel = it->second.exact;
        target = rel.substr(rel.find_last_of('/') + 1);  // npos + 1 is 0
    }
    CarryFolder(from + "/" + name, to + "/" + target, rel, paths);
}

void CarryFolder(const std::string& from, const std::string& to, const std::string& rel,
                 const TArchivePaths& paths) {
    if (::mkdir(to.c_str(), 0755) != 0 && errno != EEXIST) {
        throw TUpdateError("cannot create " + Shown(rel) + ": " + Errno());
    }
    for (const std::string& name : FolderNames(from, rel)) CarryEntry(from, to, rel, name, paths);
}

// The old project's sub-folders and the user's trend files, carried into the new tree;
// other top-level files are left behind.
void CarryOldTree(const std::string& projectDir, const std::string& tree,
                  const TArchivePaths& paths) {
    struct stat st {};
    if (::lstat(projectDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    for (const std::string& name : FolderNames(projectDir, BaseOf(projectDir))) {
        if (::lstat((projectDir + "/" + name).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            CarryEntry(projectDir, tree, "", name, paths);
        } else if (IsSparedTrendFile(name)) {
            CarryFile(projectDir + "/" + name, tree + "/" + name, st);
        }
    }
}

std::vector<std::string> SparedFiles(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        struct stat st {};
        if (name == "." || name == ".." || ::lstat((dir + "/" + name).c_str(), &st) != 0) continue;
        if (!S_ISDIR(st.st_mode) && IsSparedTrendFile(name)) names.push_back(name);
    }
    ::closedir(d);
    return names;
}

// Reads the entry to its end, so libzip checks its CRC, into a new file.
uint64_t Extract(zip_t* za, const TEntry& e, const std::string& path, uint64_t budget) {
    // A new file, never one that an old tree's hard link still shares.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        throw TUpdateError("cannot write " + Shown(e.name) + ": " + Errno());
    }
    TUniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd.Valid()) throw TUpdateError("cannot write " + Shown(e.name) + ": " + Errno());
    TZipFile zf(zip_fopen_index(za, e.index, 0));
    if (!zf) throw TUpdateError(Shown(e.name) + ": " + zip_strerror(za));
    uint64_t total = 0;
    std::vector<char> buf(1 << 16);
    while (true) {
        const zip_int64_t n = zip_fread(zf.get(), buf.data(), buf.size());
        if (n < 0) throw TUpdateError(Shown(e.name) + ": " + zip_file_strerror(zf.get()));
        if (n == 0) break;
        total += static_cast<uint64_t>(n);
        if (total > e.size) throw TUpdateError(Shown(e.name) + ": longer than declared");
        if (total > budget) throw TUpdateError("the archive unpacks to too many bytes");
        for (zip_int64_t done = 0; done < n;) {
            const ssize_t w = ::write(fd.Get(), buf.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) throw TUpdateError("cannot write " + Shown(e.name) + ": " + Errno());
            done += w;
        }
    }
    if (total != e.size) throw TUpdateError(Shown(e.name) + ": short entry");
    if (zip_fclose(zf.release()) != 0) throw TUpdateError(Shown(e.name) + ": read error");
    return total;
}

// Writes the archive beside its place, with the server's stamp, ready to be renamed in.
void StageArchive(const std::string& path, const uint8_t* data, size_t size, int64_t stamp) {
    TUniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    bool ok = fd.Valid();
    for (size_t done = 0; ok && done < size;) {
        const ssize_t w = ::write(fd.Get(), data + done, size - done);
        if (w < 0 && errno == EINTR) continue;
        ok = w > 0;
        if (ok) done += static_cast<size_t>(w);
    }
    ok = ok && ::fsync(fd.Get()) == 0;
    fd.Reset();
    if (!ok || !SetFileStamp(path, stamp))
        throw TUpdateError("cannot write the archive: " + Errno());
}

// Puts the new tree in the project folder's place in one step where the file system
// can exchange two names, else by two renames with the old one put back on failure.
void SwapIn(const std::string& tree, const std::string& projectDir, const std::string& old) {
    struct stat st {};
    if (::lstat(projectDir.c_str(), &st) != 0) {
        if (::rename(tree.c_str(), projectDir.c_str()) != 0) {
            throw TUpdateError("cannot create " + projectDir + ": " + Errno());
        }
        return;
    }
    if (::renameat2(AT_FDCWD, tree.c_str(), AT_FDCWD, projectDir.c_str(), RENAME_EXCHANGE) == 0) {
        return;
    }
    if (::rename(projectDir.c_str(), old.c_str()) != 0) {
        throw TUpdateError("cannot replace " + projectDir + ": " + Errno());
    }
    if (::rename(tree.c_str(), projectDir.c_str()) != 0) {
        const std::string why = Errno();
        ::rename(old.c_str(), projectDir.c_str());
        throw TUpdateError("cannot replace " + projectDir + ": " + why);
    }
}

void Update(const std::string& projectFolder, const std::string& archivePath, const uint8_t* data,
            size_t size, int64_t stamp, const TFreeSpace& freeSpace) {
    const std::string projectDir = UpdatedFolder(projectFolder);
    RestoreMovedAside(projectDir);
    if (size == 0) throw TUpdateError("the download brought no archive");
    TZip za = OpenArchive(data, size);
    const std::vector<TEntry> plan = PlanEntries(za.get());
    const TArchivePaths paths = ArchivePaths(plan);

    const std::vector<std::string> spared = SparedFiles(projectDir);
    auto isSpared = [&](const TEntry& e) {
        if (e.dir || e.parts.size() != 1) return false;
        for (const std::string& s : spared) {
            if (SameFileName(s, e.name)) return true;
        }
        return false;
    };

    const std::string parent = ParentOf(projectDir);
    if (!MakeDirs(parent)) throw TUpdateError("cannot create " + parent);
    RemoveStaleStaging(projectDir);
    CheckFreeSpace(parent, plan, size, freeSpace);

    // The new tree is built whole beside the project; the project folder changes only
    // when it is complete.
    TStagingDir staging(projectDir);
    CarryOldTree(projectDir, staging.Tree(), paths);
    uint64_t budget = kMaxUnpackedBytes;
    for (const TEntry& e : plan) {
        if (isSpared(e)) continue;
        MakeFolders(staging.Tree(), e.parts, e.dir ? e.parts.size() : e.parts.size() - 1);
        if (!e.dir) budget -= Extract(za.get(), e, staging.Tree() + "/" + e.name, budget);
    }
    StageArchive(staging.Archive(), data, size, stamp);

    SwapIn(staging.Tree(), projectDir, staging.Old());
    if (::rename(staging.Archive().c_str(), archivePath.c_str()) == 0) return;
    std::string why = Errno();
    if (errno == EXDEV) {
        // The project folder links to another file system: stage the archive again
        // beside its place.
        const std::string beside = archivePath + ".new";
        ::unlink(beside.c_str());
        try {
            StageArchive(beside, data, size, stamp);
            if (::rename(beside.c_str(), archivePath.c_str()) == 0) return;
            why = Errno();
        } catch (const TUpdateError& e) {
            why = e.what();
        }
        ::unlink(beside.c_str());
    }
    // The next login then downloads again.
    ::unlink(archivePath.c_str());
    throw TUpdateError("cannot write " + archivePath + ": " + why);
}

}  // namespace

bool IsSparedTrendFile(std::string_view name) {
    const std::string u = Upper(name);
    const size_t dot = u.find_last_of('.');
    return u.starts_with("TREND.USER") && dot != std::string::npos && u.substr(dot) == ".KRVT";
}

TProjectUpdate UpdateProject(const std::string& projectDir, const std::string& archivePath,
                             const uint8_t* data, size_t size, int64_t stamp,
                             const TFreeSpace& freeSpace) {
    try {
        Update(projectDir, archivePath, data, size, stamp, freeSpace);
        return {true, {}};
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

}  // namespace krv
