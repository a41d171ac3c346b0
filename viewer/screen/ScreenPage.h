#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "DrawObject.h"
#include "Picture.h"

namespace krv {

// A graphic screen as read from its file: page settings and drawing objects in paint order.
// Objects are held by pointer so that fgroup links stay valid while the list grows.
struct TScreenPage {
    int32_t fPageWidth = 640;
    int32_t fPageHeight = 480;
    uint32_t fPageBackColor = 0;  // ARGB; Clear keeps it
    std::optional<TPicture> fPng{};
    std::vector<std::unique_ptr<TJDrawObject1>> fItems{};

    // Frees the objects and the picture and sets the page to 640 by 480.
    void Clear();

    // Same page settings and objects of equal content, in the same order.
    bool operator==(const TScreenPage& o) const;
};

}  // namespace krv
