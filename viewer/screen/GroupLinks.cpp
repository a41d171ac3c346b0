#include "GroupLinks.h"

#include <map>
#include <string>

namespace krv {

namespace {

// Case of the letters that have one in the scripts screens use: ASCII, Latin-1, Greek,
// Cyrillic and full-width Latin.
char32_t FoldCase(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;
    return c;
}

// The name as a key compared without regard to case (names are valid UTF-8).
std::u32string NameKey(const std::string& s) {
    std::u32string key;
    key.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (size_t k = 1; k < len && i + k < s.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        key += FoldCase(c);
        i += len;
    }
    return key;
}

}  // namespace

void LinkGroups(const std::vector<std::unique_ptr<TJDrawObject1>>& items) {
    std::map<std::u32string, TJDrawObject1*> byName;
    for (const auto& o : items) byName.emplace(NameKey(o->fName), o.get());
    for (const auto& group : items) {
        if (!group->fgrMem) continue;
        for (const std::string& name : *group->fgrMem) {
            const auto it = byName.find(NameKey(name));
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
