#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace krv {

// A picture kept as the encoded bytes of the file; the drawing layer decodes it.
struct TPicture {
    std::vector<uint8_t> fData{};
    // Size in pixels as the decoder reported it at load time (0 when not known).
    int32_t fWidth = 0;
    int32_t fHeight = 0;
    bool operator==(const TPicture&) const = default;
};

struct TPictureSize {
    int32_t width = 0;
    int32_t height = 0;
};

// Checks encoded picture bytes at load time: the size of the picture, or nothing when the
// bytes are no picture it can load (it may also throw std::runtime_error with its own
// message). An empty decoder accepts any bytes.
using TPictureDecoder = std::function<std::optional<TPictureSize>(std::span<const uint8_t>)>;

}  // namespace krv
