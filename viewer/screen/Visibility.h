#pragma once

#include <memory>
#include <vector>

#include "DrawObject.h"

namespace krv {

// Recomputes fbVisible of every object: hidden by its own active display alternate whose
// fiDisp is 0, or by any group above it, whatever the order of the objects in the list.
// Group chains that loop are walked at most once around.
void UpdateVisibility(const std::vector<std::unique_ptr<TJDrawObject1>>& items);

}  // namespace krv
