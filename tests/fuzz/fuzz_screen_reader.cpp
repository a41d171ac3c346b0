// Feeds arbitrary bytes to the screen-file reader. A file that loads must give a model the
// painter can trust, with group links that end, and the writer must give it back unchanged.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "GroupLinks.h"
#include "ScreenReader.h"
#include "ScreenWriter.h"

namespace {

// Refuses pictures whose first byte is 0xFF, so failing decoders are reached too.
std::optional<krv::TPictureSize> Decode(std::span<const uint8_t> bytes) {
    if (!bytes.empty() && bytes[0] == 0xFF) return std::nullopt;
    return krv::TPictureSize{static_cast<int32_t>(bytes.size()), bytes.empty() ? 0 : bytes[0]};
}

void Require(bool ok) {
    if (!ok) std::abort();
}

void CheckObject(const krv::TJDrawObject1& o) {
    const auto ok = [](float v) { return std::isfinite(v) && std::fabs(v) <= 1e6f; };
    Require(ok(o.fLeft) && ok(o.fTop) && ok(o.fWidth) && ok(o.fHeight) && ok(o.fAngle));
    Require(o.fWidth >= 0 && o.fHeight >= 0);
    for (const auto& p : o.fPoints) Require(ok(p.x) && ok(p.y));
    Require(!o.fLineAttrb.empty() && !o.fBrushAttrb.empty() && !o.fTextAttrb.empty() &&
            !o.fDispAttrb.empty());
    Require(o.fEventAttrb.fDigits >= 0 && o.fEventAttrb.fDigits <= 15);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const krv::TRenameMap ren{{"[!A]", "[!B]"}, {"x", ""}};
    const krv::TPictureDecoder decode = Decode;
    krv::TScreenPage page;
    krv::TMemStream sr(std::vector<uint8_t>(data, data + size));
    bool loaded = true;
    try {
        krv::InternalLoadFromStream(sr, page, ren, decode);
    } catch (const std::runtime_error&) {
        loaded = false;
    }
    Require(page.fPageWidth >= 1 && page.fPageHeight >= 1);
    for (const auto& o : page.fItems) CheckObject(*o);

    krv::LinkGroups(page.fItems);
    for (const auto& o : page.fItems) {
        size_t steps = 0;
        krv::ForEachGroupAbove(*o, page.fItems.size() + 1,
                               [&](const krv::TJDrawObject1&) { return ++steps, true; });
        Require(steps < page.fItems.size());
        o->fEventAttrb.ToReplaceStr();
    }

    if (loaded) {
        for (const auto& o : page.fItems) o->fgroup = nullptr;
        krv::TScreenPage back;
        krv::TMemStream again(krv::WriteScreen(page));
        krv::InternalLoadFromStream(again, back, {}, decode);
        Require(back == page);
    }
    return 0;
}
