#include "GroupLinks.h"

#include <map>
#include <string>

#include "Utf8.h"

namespace krv {

void LinkGroups(const std::vector<std::unique_ptr<TJDrawObject1>>& items) {
    std::map<std::string, TJDrawObject1*> byName;
    for (const auto& o : items) byName.emplace(FoldCase(o->fName), o.get());
    for (const auto& group : items) {
        if (!group->fgrMem) continue;
        for (const std::string& name : *group->fgrMem) {
            const auto it = byName.find(FoldCase(name));
            if (it != byName.end()) it->second->fgroup = group.get();
        }
    }
    // Cut loops: walk up from each object in file order; a walk that comes back to an object
    // it passed loses the link that closed it. Each object is passed by one walk only.
    std::map<const TJDrawObject1*, size_t> walkOf;
    for (size_t w = 0; w < items.size(); ++w) {
        TJDrawObject1* o = items[w].get();
        if (walkOf.contains(o)) continue;
        walkOf[o] = w;
        while (o->fgroup != nullptr) {
            const auto seen = walkOf.find(o->fgroup);
            if (seen != walkOf.end()) {
                if (seen->second == w) o->fgroup = nullptr;
                break;
            }
            walkOf[o->fgroup] = w;
            o = o->fgroup;
        }
    }
}

}  // namespace krv
