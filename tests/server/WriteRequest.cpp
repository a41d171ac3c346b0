/*
 * Decodes the writes in a tag-write request body. It reads all descriptors first, then each key
 * and its value in descriptor order, and keeps the writes decoded before the first bad one.
 */
#include "WriteRequest.h"

#include <algorithm>

#include "Frame.h"
#include "ValueCodes.h"

namespace krv::test {

std::vector<TWrite> DecodeWrites(std::span<const uint8_t> body) {
    TFrameReader r(body);
    const int32_t count = r.I32();
    // A zero or negative count reads nothing. A count larger than half the remaining bytes is cut,
    // since each descriptor takes two bytes.
    const size_t n = count > 0 ? std::min<size_t>(count, r.Remaining() / 2) : 0;
    const std::vector<uint8_t> descriptors = r.Bytes(2 * n);
    r.SkipPadOf(2 * n);

    std::vector<TWrite> writes;
    for (size_t i = 0; i < n; ++i) {
        TWrite w;
        w.key = r.Text(descriptors[2 * i], true);
        w.code = descriptors[2 * i + 1];
        // Codes 0..200 are text lengths, so code 0 reads an empty text. The null and no-value
        // codes carry no bytes, so this loop assigns no value for them.
        if (w.code <= kCodeMaxText)
            w.value = r.Text(w.code, true);
        else if (w.code == kCodeDouble)
            w.value = r.F64();
        else if (w.code == kCodeInt32)
            w.value = r.I32();
        else if (w.code != kCodeNull && w.code != kCodeNoValue)
            break;
        if (!r.Ok()) break;
        writes.push_back(std::move(w));
    }
    return writes;
}

}  // namespace krv::test
