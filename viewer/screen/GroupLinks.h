#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "DrawObject.h"

namespace krv {

// Sets fgroup of every object that a group lists as a member. Names are matched without
// regard to case and the first object of a name wins; a member listed by several groups
// belongs to the last of them. Where the links then form a loop (a group that contains
// itself, directly or through other groups), the link that closes it is cut, so every walk
// up the groups ends.
void LinkGroups(const std::vector<std::unique_ptr<TJDrawObject1>>& items);

// Calls f(group) for each group above o, innermost first, until f returns false. Stops
// after limit steps (pass the object count) so that links made by hand cannot hang it.
template <typename F>
void ForEachGroupAbove(const TJDrawObject1& o, size_t limit, F&& f) {
    for (TJDrawObject1* g = o.fgroup; g != nullptr && limit > 0; g = g->fgroup, --limit) {
        if (!f(*g)) return;
    }
}

}  // namespace krv
