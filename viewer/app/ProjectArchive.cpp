#include "ProjectArchive.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include "CaseFold.h"
#include "EntryName.h"
#include "FileCache.h"
#include "ProjectPath.h"
#include "UniqueFd.h"

namespace krv {

namespace {

constexpr uint64_t kMaxUnpackedBytes = uint64_t{8} << 30;
constexpr zip_int64_t kMaxEntries = 100000;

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

struct TZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using TZip = std::unique_ptr<zip_t, TZipDiscard>;

struct TZipFileClose {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using TZipFile = std::unique_ptr<zip_file_t, TZipFileClose>;

// A private folder beside the project folder, removed with its contents.
class TStagingDir {
public:
    explicit TStagingDir(const std::string& projectDir) {
        const size_t slash = projectDir.find_last_of('/');
        const std::string parent = slash == std::string::npos ? "." : projectDir.substr(0, slash);
        std::string pattern = parent + "/.unpack-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            throw TUpdateError("cannot create a folder in " + parent + ": " + std::strerror(errno));
        }
        fPath = pattern;
    }
    ~TStagingDir() {
        std::error_code ec;
        std::filesystem::remove_all(fPath, ec);
    }
    TStagingDir(const TStagingDir&) = delete;
    TStagingDir& operator=(const TStagingDir&) = delete;
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

struct TEntry {
    zip_uint64_t index;
    std::string name;  // decoded, components joined with "/"
    std::vector<std::string> parts;
    bool dir;
};

std::string Join(const std::vector<std::string>& parts, size_t count) {
    std::string s;
    for (size_t i = 0; i < count; ++i) s += (i ? "/" : "") + parts[i];
    return s;
}

// Creates the first `count` components below root as folders; never through a link.
void MakeFolders(const std::string& root, const std::vector<std::string>& parts, size_t count) {
    std::string path = root;
    for (size_t i = 0; i < count; ++i) {
        path += "/" + parts[i];
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                throw TUpdateError("\"" + Join(parts, i + 1) + "\" is not a folder");
            continue;
        }
        if (::mkdir(path.c_str(), 0755) != 0) {
            throw TUpdateError("cannot create \"" + Join(parts, i + 1) +
                               "\": " + std::strerror(errno));
        }
    }
}

std::vector<std::string> TopLevelFiles(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        struct stat st {};
        if (name == "." || name == ".." || ::lstat((dir + "/" + name).c_str(), &st) != 0) continue;
        if (!S_ISDIR(st.st_mode)) names.push_back(name);
    }
    ::closedir(d);
    return names;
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
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(n); ++i) {
        const char* raw = zip_get_name(za, i, ZIP_FL_ENC_RAW);
        if (!raw) throw TUpdateError("unreadable entry name");
        const auto name = DecodeEntryName(raw);
        if (!name) throw TUpdateError("entry name in an unknown encoding");
        const auto parts = RelativeComponents(*name);
        if (!parts) throw TUpdateError("unsafe entry name \"" + *name + "\"");

        zip_uint8_t opsys = 0;
        zip_uint32_t attr = 0;
        bool dir = name->back() == '/' || name->back() == '\\';
        if (zip_file_get_external_attributes(za, i, 0, &opsys, &attr) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            const mode_t type = (attr >> 16) & S_IFMT;
            if (type == S_IFDIR) dir = true;
            if (type != 0 && type != S_IFREG && type != S_IFDIR) {
                throw TUpdateError("\"" + *name + "\" is a link or a special file");
            }
        }
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, i, 0, &st) != 0)
            throw TUpdateError("unreadable entry \"" + *name + "\"");
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
            throw TUpdateError("\"" + *name + "\" is encrypted");
        }
        plan.push_back({i, Join(*parts, parts->size()), *parts, dir});
    }
    return plan;
}

// Reads the entry to its end, so libzip checks its CRC, into a new file.
uint64_t Extract(zip_t* za, const TEntry& e, const std::string& path, uint64_t budget) {
    TUniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd.Valid()) throw TUpdateError("cannot write \"" + e.name + "\": " + std::strerror(errno));
    zip_stat_t st;
    zip_stat_init(&st);
    zip_stat_index(za, e.index, 0, &st);
    TZipFile zf(zip_fopen_index(za, e.index, 0));
    if (!zf) throw TUpdateError("\"" + e.name + "\": " + zip_strerror(za));
    uint64_t total = 0;
    std::vector<char> buf(1 << 16);
    while (true) {
        const zip_int64_t n = zip_fread(zf.get(), buf.data(), buf.size());
        if (n < 0) throw TUpdateError("\"" + e.name + "\": " + zip_file_strerror(zf.get()));
        if (n == 0) break;
        total += static_cast<uint64_t>(n);
        if (total > budget) throw TUpdateError("the archive unpacks to too many bytes");
        for (zip_int64_t done = 0; done < n;) {
            const ssize_t w = ::write(fd.Get(), buf.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0)
                throw TUpdateError("cannot write \"" + e.name + "\": " + std::strerror(errno));
            done += w;
        }
    }
    if ((st.valid & ZIP_STAT_SIZE) && total != st.size) {
        throw TUpdateError("\"" + e.name + "\": short entry");
    }
    if (zip_fclose(zf.release()) != 0) throw TUpdateError("\"" + e.name + "\": read error");
    return total;
}

void Update(const std::string& projectDir, const std::string& archivePath, const uint8_t* data,
            size_t size, int64_t stamp) {
    TZip za = OpenArchive(data, size);
    const std::vector<TEntry> plan = PlanEntries(za.get());

    std::vector<std::string> spared;
    for (const std::string& f : TopLevelFiles(projectDir)) {
        if (IsSparedTrendFile(f)) spared.push_back(f);
    }
    auto isSpared = [&](const TEntry& e) {
        if (e.dir || e.parts.size() != 1) return false;
        for (const std::string& s : spared) {
            if (SameFileName(s, e.name)) return true;
        }
        return false;
    };

    TStagingDir staging(projectDir);
    uint64_t budget = kMaxUnpackedBytes;
    for (const TEntry& e : plan) {
        if (isSpared(e)) continue;
        if (e.dir) {
            MakeFolders(staging.Path(), e.parts, e.parts.size());
            continue;
        }
        MakeFolders(staging.Path(), e.parts, e.parts.size() - 1);
        budget -= Extract(za.get(), e, staging.Path() + "/" + e.name, budget);
    }

    // Everything unpacked: now the project folder changes.
    if (!MakeDirs(projectDir)) throw TUpdateError("cannot create " + projectDir);
    for (const std::string& f : TopLevelFiles(projectDir)) {
        if (!IsSparedTrendFile(f)) ::unlink((projectDir + "/" + f).c_str());
    }
    std::set<std::string> moved;
    for (auto it = plan.rbegin(); it != plan.rend(); ++it) {  // the last of equal names wins
        const TEntry& e = *it;
        if (isSpared(e) || !moved.insert(e.name).second) continue;
        MakeFolders(projectDir, e.parts, e.dir ? e.parts.size() : e.parts.size() - 1);
        if (e.dir) continue;
        const std::string target = projectDir + "/" + e.name;
        struct stat st {};
        if (::lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            throw TUpdateError("\"" + e.name + "\" is a folder");
        }
        if (::rename((staging.Path() + "/" + e.name).c_str(), target.c_str()) != 0) {
            throw TUpdateError("cannot place \"" + e.name + "\": " + std::strerror(errno));
        }
    }

    if (!WriteFileAtomic(archivePath, data, size) || !SetFileStamp(archivePath, stamp)) {
        ::unlink(archivePath.c_str());
        throw TUpdateError("cannot write " + archivePath);
    }
}

}  // namespace

bool IsSparedTrendFile(std::string_view name) {
    const std::string u = Upper(name);
    const size_t dot = u.find_last_of('.');
    return u.starts_with("TREND.USER") && dot != std::string::npos && u.substr(dot) == ".KRVT";
}

TProjectUpdate UpdateProject(const std::string& projectDir, const std::string& archivePath,
                             const uint8_t* data, size_t size, int64_t stamp) {
    try {
        Update(projectDir, archivePath, data, size, stamp);
        return {true, {}};
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

}  // namespace krv
