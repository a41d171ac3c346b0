/*
 * Packs the regular files below a folder into a zip archive held in memory and returns its bytes.
 * FilesBelow lists the files in sorted order, ZipFolder opens an archive over an empty libzip
 * buffer source, and AddFiles adds each file under its path relative to the folder. zip_close then
 * writes the archive into the buffer, from which ReadSource copies the bytes. zip_source_keep
 * makes the buffer source outlive the archive, and an empty folder is answered without libzip at
 * all.
 */
#include "ZipFolder.h"

#include <zip.h>

#include <algorithm>
#include <memory>
#include <string>
#include <system_error>

namespace krv::test {

namespace fs = std::filesystem;

namespace {

struct TSourceFree {
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};
using TSourcePtr = std::unique_ptr<zip_source_t, TSourceFree>;

struct TArchiveDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using TArchivePtr = std::unique_ptr<zip_t, TArchiveDiscard>;

std::vector<fs::path> FilesBelow(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    // Iteration stops quietly at the first error and returns the files found up to then. Symlinks
    // are left out.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && !it->is_symlink(ec)) files.push_back(it->path());
    }
    // Sorting fixes the entry order, so the same folder always gives the same order of entries.
    std::ranges::sort(files);
    return files;
}

bool AddFiles(zip_t* archive, const fs::path& folder) {
    for (const fs::path& file : FilesBelow(folder)) {
        const std::string name = file.lexically_relative(folder).generic_string();
        zip_source_t* src = zip_source_file(archive, file.c_str(), 0, -1);
        if (!src) return false;
        // When adding fails, the archive has not taken the source, so it is freed here.
        // ZIP_FL_OVERWRITE replaces any entry of the same name.
        if (zip_file_add(archive, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(src);
            return false;
        }
    }
    return true;
}

std::optional<std::vector<uint8_t>> ReadSource(zip_source_t* src) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(src, &st) < 0 || !(st.valid & ZIP_STAT_SIZE)) return std::nullopt;
    if (zip_source_open(src) < 0) return std::nullopt;
    std::vector<uint8_t> bytes(st.size);
    const zip_int64_t n = zip_source_read(src, bytes.data(), bytes.size());
    zip_source_close(src);
    // A short read counts as a failure rather than as a shorter result.
    if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<std::vector<uint8_t>> ZipFolder(const fs::path& folder) {
    // libzip writes nothing at all for an archive without entries.
    if (FilesBelow(folder).empty()) {
        // A 22-byte end-of-central-directory record with zero entries, PK 5 6 followed by zeros,
        // is a complete empty zip on its own.
        std::vector<uint8_t> empty(22, 0);
        empty[0] = 'P', empty[1] = 'K', empty[2] = 5, empty[3] = 6;
        return empty;
    }
    zip_error_t error;
    zip_error_init(&error);
    TSourcePtr buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    zip_error_fini(&error);
    if (!buffer) return std::nullopt;

    zip_error_init(&error);
    TArchivePtr archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
    zip_error_fini(&error);
    if (!archive) return std::nullopt;
    // The archive now holds a reference too; keep ours to read the result back.
    zip_source_keep(buffer.get());

    if (!AddFiles(archive.get(), folder)) return std::nullopt;
    if (zip_close(archive.get()) < 0) return std::nullopt;
    // zip_close has already freed the archive on success, so the pointer must let go of it. On the
    // earlier failure returns, the deleter calls zip_discard instead.
    archive.release();  // zip_close freed it
    return ReadSource(buffer.get());
}

}  // namespace krv::test
