/*
 * Implements the byte stream over one vector and a position. Reads and skips stop at the end and
 * set the overrun flag, which stays set until Clear or ClearOverrun, so a decoder can check it
 * once after many reads.
 */
#include "MemStream.h"

#include <algorithm>
#include <cstring>

namespace krv {

bool TMemStream::Read(void* out, size_t n) {
    const size_t avail = Remaining();
    const size_t take = std::min(n, avail);
    if (take > 0) std::memcpy(out, fData.data() + fPos, take);
    // Short read: the missing tail is zeroed, and since take equals what remained, the position
    // lands at the end.
    if (take < n) {
        std::memset(static_cast<uint8_t*>(out) + take, 0, n - take);
        fOverrun = true;
    }
    fPos += take;
    return take == n;
}

bool TMemStream::Skip(size_t n) {
    if (n > Remaining()) {
        fPos = fData.size();
        fOverrun = true;
        return false;
    }
    fPos += n;
    return true;
}

void TMemStream::Write(const void* in, size_t n) {
    if (n == 0) return;
    if (fPos + n > fData.size()) fData.resize(fPos + n);
    std::memcpy(fData.data() + fPos, in, n);
    fPos += n;
}

void TMemStream::RemoveFront(size_t n) {
    n = std::min(n, fData.size());
    fData.erase(fData.begin(), fData.begin() + static_cast<std::ptrdiff_t>(n));
    // A position inside the dropped part goes to 0; for example, position 10 with n 4 becomes 6.
    fPos = fPos > n ? fPos - n : 0;
}

void TMemStream::Clear() {
    fData.clear();
    fPos = 0;
    fOverrun = false;
}

void TMemStream::Resize(size_t n) {
    fData.resize(n);
    if (fPos > n) fPos = n;
}

void TMemStream::PutInt32At(size_t offset, int32_t v) {
    if (offset + 4 > fData.size()) fData.resize(offset + 4);
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) fData[offset + i] = static_cast<uint8_t>(u >> (8 * i));
}

int32_t TMemStream::PeekInt32At(size_t offset) const {
    // Tested in this order so that size - offset cannot wrap: size 6 with offset 3 leaves only 3
    // bytes and yields 0.
    if (offset > fData.size() || fData.size() - offset < 4) return 0;
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(fData[offset + i]) << (8 * i);
    return static_cast<int32_t>(u);
}

}  // namespace krv
