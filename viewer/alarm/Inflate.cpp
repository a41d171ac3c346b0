/*
 * Inflates a zlib stream in 64 KiB output steps and returns false, with out emptied, on a
 * malformed stream, a cut-short stream or output past cap.
 */
#include "Inflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace krv {

namespace {

// Ends the zlib stream on every path out.
struct TInflater {
    z_stream z{};
    bool open = false;
    TInflater() { open = inflateInit(&z) == Z_OK; }
    ~TInflater() {
        if (open) inflateEnd(&z);
    }
};

}  // namespace

bool InflateZlib(const uint8_t* data, size_t size, std::vector<uint8_t>& out, size_t cap) {
    out.clear();
    TInflater inf;
    if (!inf.open) return false;
    z_stream& z = inf.z;
    z.next_in = const_cast<Bytef*>(data);
    size_t inLeft = size;
    constexpr size_t kChunk = 64 * 1024;
    for (;;) {
        if (z.avail_in == 0 && inLeft > 0) {
            // avail_in is a uInt, so input longer than UINT_MAX bytes is handed over in slices.
            const auto take = static_cast<uInt>(std::min<size_t>(inLeft, UINT_MAX));
            z.avail_in = take;
            inLeft -= take;
        }
        // One byte beyond cap is allowed so that an overflow shows: with cap 10 and 10 bytes held,
        // room is 1, and if inflate fills it the size of 11 fails the check below.
        const size_t room = std::min(kChunk, cap + 1 - out.size());
        const size_t held = out.size();
        out.resize(held + room);
        z.next_out = out.data() + held;
        z.avail_out = static_cast<uInt>(room);
        const int rc = inflate(&z, Z_NO_FLUSH);
        // Trimmed to the bytes inflate actually wrote.
        out.resize(held + (room - z.avail_out));
        if (out.size() > cap) break;
        if (rc == Z_STREAM_END) return true;
        if (rc == Z_OK) continue;
        // Z_BUF_ERROR: no progress possible; with no input left the stream is cut short.
        if (rc == Z_BUF_ERROR && (z.avail_in > 0 || inLeft > 0)) continue;
        break;
    }
    out.clear();
    return false;
}

}  // namespace krv
