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

// Rewrites the uncompressed size that the local and central headers of entry `name`
// declare, without changing its data.
inline bool DeclareSize(std::vector<uint8_t>& zip, const std::string& name, uint32_t size) {
    auto u16 = [&](size_t at) { return static_cast<size_t>(zip[at] | (zip[at + 1] << 8)); };
    bool found = false;
    for (size_t at = 0; at + 46 <= zip.size(); ++at) {
        if (zip[at] != 'P' || zip[at + 1] != 'K') continue;
        size_t sizeAt = 0, nameAt = 0, nameLen = 0;
        if (zip[at + 2] == 3 && zip[at + 3] == 4) {
            sizeAt = at + 22, nameLen = u16(at + 26), nameAt = at + 30;
        } else if (zip[at + 2] == 1 && zip[at + 3] == 2) {
            sizeAt = at + 24, nameLen = u16(at + 28), nameAt = at + 46;
        } else {
            continue;
        }
        if (nameLen != name.size() || nameAt + nameLen > zip.size() ||
            std::string(zip.begin() + nameAt, zip.begin() + nameAt + nameLen) != name) {
            continue;
        }
        for (int i = 0; i < 4; ++i) zip[sizeAt + i] = static_cast<uint8_t>(size >> (8 * i));
        found = true;
    }
    return found;
}

}  // namespace krv
