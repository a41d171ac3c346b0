#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ServerData.h"

namespace krv::test {

// One entry of a subscription: the client's tag index and the key it registered.
struct TSubscribedTag {
    int32_t index = 0;
    std::string key;
};

// Decodes the body of a subscription request: count, key lengths, pad, then
// (index, padded key) entries. Stops at the first entry that runs past the body;
// the entries before it are kept.
std::vector<TSubscribedTag> DecodeSubscription(std::span<const uint8_t> body);

struct TLiveItem {
    int32_t index = 0;
    const TValue* value = nullptr;  // nullptr: the server has no value (code 250)
};

// A live-value frame: length, count, codes, pad, then index and value bytes each.
// It has no magic and no status.
std::vector<uint8_t> LiveFrame(std::span<const TLiveItem> items);

}  // namespace krv::test
