#include "Visibility.h"

#include "GroupLinks.h"

namespace krv {

void UpdateVisibility(const std::vector<std::unique_ptr<TJDrawObject1>>& items) {
    for (const auto& o : items) {
        o->fbVisible = true;
        // The base display element never hides.
        const int32_t a = o->fDispActive;
        if (a > 0 && static_cast<size_t>(a) < o->fDispAttrb.size() &&
            o->fDispAttrb[static_cast<size_t>(a)].fiDisp == 0)
            o->fbVisible = false;
    }
    std::vector<TJDrawObject1*> walked;
    for (const auto& o : items) {
        if (!o->fbVisible) continue;
        walked.clear();
        ForEachGroupAbove(*o, items.size(), [&](TJDrawObject1& g) {
            if (g.fbVisible) {
                walked.push_back(&g);
                return true;
            }
            // Everything between the object and the hidden group is hidden with it.
            o->fbVisible = false;
            for (TJDrawObject1* w : walked) w->fbVisible = false;
            return false;
        });
    }
}

}  // namespace krv
