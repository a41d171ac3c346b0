// Feeds arbitrary bytes to the panel-file parser. Every file gives entries whose headers and
// rows are well formed, items for all of them, and registration indices in file order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "BarPicture.h"
#include "GridEntries.h"
#include "GridItem.h"
#include "GridLines.h"
#include "TrackRange.h"

namespace {

void Require(bool ok) {
    if (!ok) std::abort();
}

// The bar picture and the plus button on numbers taken from the input's first bytes.
void CheckNumbers(const uint8_t* data, size_t size) {
    double d[3] = {0, 0, 0};
    std::memcpy(d, data, std::min(size, sizeof d));
    if (auto g = krv::BarGeometry(size % 2 ? 3 : 4, d[0], d[1], d[2])) {
        Require(g->fillRight >= krv::TBarGeometry::kTrackLeft &&
                g->fillRight <= krv::TBarGeometry::kWidth);
        Require(!g->thumb || (g->thumbLeft >= -8 && g->thumbLeft <= krv::TBarGeometry::kWidth));
    }
    double out = 0;
    if (krv::StepCount(d[0], 1, out)) Require(out == out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckNumbers(data, size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int32_t next = 0;
    const auto entries = krv::ParseGridEntries(krv::SplitGridLines(text),
                                               [&next](const std::string&) { return next++; });
    Require(!entries.empty());  // at least the "HOME" header
    int32_t last = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        const krv::TGridEntry& e = entries[i];
        const krv::TGridItem it = krv::MakeGridItem(e, static_cast<int32_t>(i));
        if (e.IsHeader()) {
            Require(it.kind == krv::TGridKind::Header);
            continue;
        }
        Require(krv::IsRowType(e.row->fiTy));
        Require(it.detail6.size() >= 6);
        for (int p = 1; p <= 8; ++p) {
            const int32_t x = e.row->Exp(p);
            if (x < 0) continue;
            Require(x > last && x < next);
            last = x;
        }
    }
    return 0;
}
