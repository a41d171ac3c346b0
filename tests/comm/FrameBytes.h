#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace krv {

// Little-endian frame bytes written out by hand, so that expectations do not
// reuse the client's own encoder.
class TBytes {
public:
    TBytes& u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    TBytes& i32(int32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    TBytes& i64(int64_t v) {
        for (int i = 0; i < 8; ++i)
            b.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
        return *this;
    }
    TBytes& f64(double v) {
        uint64_t u;
        static_assert(sizeof u == sizeof v);
        std::memcpy(&u, &v, 8);
        return i64(static_cast<int64_t>(u));
    }
    // Raw bytes, then zeros up to a multiple of four of their own count.
    TBytes& txt(std::string_view s) {
        raw(s);
        for (size_t i = 0; i < (4 - s.size() % 4) % 4; ++i) b.push_back(0);
        return *this;
    }
    TBytes& raw(std::string_view s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    TBytes& zeros(size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
    // Fills the length field (offset 0) with the frame size.
    std::vector<uint8_t> frame() const {
        auto f = b;
        const auto n = static_cast<uint32_t>(f.size());
        for (int i = 0; i < 4; ++i) f[i] = static_cast<uint8_t>(n >> (8 * i));
        return f;
    }
    std::vector<uint8_t> b;
};

// Reply frame start: length placeholder, magic.
inline TBytes Reply(std::string_view magic = "KR00") {
    TBytes t;
    t.i32(0).raw(magic);
    return t;
}

// The header of a request with the fixture's login values.
inline TBytes RequestHeader(int32_t cmd, std::string_view magic = "KR00") {
    TBytes t;
    t.i32(0)
        .raw(magic)
        .i32(cmd)
        .u8(2)
        .u8(3)
        .u8(8)
        .u8(4)
        .txt("C1")
        .txt("PRJ")
        .txt("operator")
        .txt("pass");
    return t;
}

}  // namespace krv
