// Feeds arbitrary bytes to the trend-file reader. Whatever loads must respect the limits,
// and a definition that loaded whole must be written and read back unchanged.
#include <QByteArray>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "TrendFile.h"
#include "TrendWindow.h"

namespace {

void Require(bool ok) {
    if (!ok) std::abort();
}

void CheckLimits(const krv::TTrendDefinition& def) {
    Require(def.fItems.size() <= size_t{krv::kMaxPens});
    Require(def.fRange >= 0 && def.fRange < krv::kRangeCount);
    for (const krv::TTrendItem& p : def.fItems) {
        Require(p.fChartType < krv::ctEnd && p.fMarkerType < krv::cmEnd);
        Require(p.fColor >= 0 && p.fColor <= 9);
        Require(std::isfinite(p.fMin) && std::isfinite(p.fMax) && p.fMin <= p.fMax);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    krv::TTrendDefinition def;
    const bool whole = krv::ReadTrendFile(bytes, def);
    CheckLimits(def);
    if (!whole) return 0;
    const QByteArray written = krv::WriteTrendFile(def);
    krv::TTrendDefinition back;
    Require(krv::ReadTrendFile(written, back));
    Require(krv::WriteTrendFile(back) == written);
    return 0;
}
