#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace krv {

// A valid RGB PNG of w x h pixels made row by row, so a picture of a hundred million
// pixels costs the test a few MB: the left half red, the right half blue.
inline std::string LargeRgbPng(uint32_t w, uint32_t h) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    auto chunk = [&out](const char* type, const std::string& data) {
        const uint32_t n = static_cast<uint32_t>(data.size());
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>(n >> s));
        const std::string body = std::string(type, 4) + data;
        out += body;
        const uLong crc =
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>(crc >> s));
    };
    std::string ihdr;
    for (uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<char>(v >> s));
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, no interlace
    chunk("IHDR", ihdr);

    std::vector<unsigned char> row(1 + size_t(w) * 3, 0);  // filter 0
    for (uint32_t x = 0; x < w; ++x) row[1 + x * 3 + (x < w / 2 ? 0 : 2)] = 255;
    z_stream z{};
    deflateInit(&z, 6);
    std::string idat;
    std::vector<unsigned char> buf(1 << 16);
    for (uint32_t y = 0; y <= h; ++y) {
        const bool last = y == h;
        z.next_in = last ? nullptr : row.data();
        z.avail_in = last ? 0 : static_cast<uInt>(row.size());
        int rc;
        do {
            z.next_out = buf.data();
            z.avail_out = static_cast<uInt>(buf.size());
            rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            idat.append(reinterpret_cast<char*>(buf.data()), buf.size() - z.avail_out);
        } while (z.avail_out == 0 || (last && rc != Z_STREAM_END));
    }
    deflateEnd(&z);
    chunk("IDAT", idat);
    chunk("IEND", std::string());
    return out;
}

}  // namespace krv
