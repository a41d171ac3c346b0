/*
 * Decodes the body of a subscription request and encodes the live-value frames pushed on
 * subscriptions, both through the shared frame reader and writer.
 */
#include "LiveFrame.h"

#include <algorithm>

#include "Frame.h"
#include "ValueCodes.h"

namespace krv::test {

std::vector<TSubscribedTag> DecodeSubscription(std::span<const uint8_t> body) {
    TFrameReader r(body);
    const int32_t count = r.I32();
    // The count is capped at the bytes left; a count of zero or below gives no entries.
    const size_t n = count > 0 ? std::min<size_t>(count, r.Remaining()) : 0;
    const std::vector<uint8_t> lengths = r.Bytes(n);
    r.SkipPadOf(n);

    std::vector<TSubscribedTag> tags;
    for (size_t i = 0; i < n; ++i) {
        TSubscribedTag tag;
        tag.index = r.I32();
        tag.key = r.Text(lengths[i], true);
        // Each entry's index is read before its key, and an entry cut short ends decoding.
        if (!r.Ok()) break;
        tags.push_back(std::move(tag));
    }
    return tags;
}

std::vector<uint8_t> LiveFrame(std::span<const TLiveItem> items) {
    TFrameWriter w;
    w.I32(0);
    w.I32(static_cast<int32_t>(items.size()));
    // An item without a value gets kCodeNoValue here and no value bytes below.
    for (const TLiveItem& item : items) w.U8(item.value ? CodeOf(*item.value) : kCodeNoValue);
    w.PadToFour();
    for (const TLiveItem& item : items) {
        w.I32(item.index);
        if (item.value) WriteValue(w, *item.value);
    }
    return w.Finish();
}

}  // namespace krv::test
