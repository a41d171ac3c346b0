#pragma once

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace krv {

// One entry of a test archive; the name is stored byte for byte.
struct TZipItem {
    std::string name;
    std::string content;
    enum { kFile, kDir, kLink } kind = kFile;
};

// A ZIP archive made with libzip, entries stored uncompressed so tests can find and
// damage their bytes.
inline std::vector<uint8_t> BuildZip(const std::vector<TZipItem>& items) {
    char path[] = "/tmp/krv-zip-XXXXXX";
    const int fd = ::mkstemp(path);
    ::close(fd);
    int err = 0;
    zip_t* za = zip_open(path, ZIP_TRUNCATE, &err);
    if (!za) return {};
    for (const TZipItem& it : items) {
        zip_int64_t idx;
        if (it.kind == TZipItem::kDir) {
            idx = zip_dir_add(za, it.name.c_str(), ZIP_FL_ENC_GUESS);
        } else {
            zip_source_t* src = zip_source_buffer(za, it.content.data(), it.content.size(), 0);
            idx = zip_file_add(za, it.name.c_str(), src, ZIP_FL_ENC_GUESS);
            zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0);
        }
        if (it.kind == TZipItem::kLink) {
            zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(idx), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
        }
    }
    zip_close(za);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    ::unlink(path);
    return bytes;
}

// Flips one byte of the first copy of `payload` in the archive (its stored data).
inline bool DamagePayload(std::vector<uint8_t>& zip, const std::string& payload) {
    const std::string s(zip.begin(), zip.end());
    const size_t at = s.find(payload);
    if (at == std::string::npos) return false;
    zip[at] ^= 0x20;
    return true;
}

}  // namespace krv
