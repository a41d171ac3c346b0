// One update of the spreadsheet screen on a one-page A2 workbook: 50 tag cells take new
// numbers, formulas over them recalculate, the first page is rendered into the picture.
// Baseline: rendering the unchanged workbook into the same picture.
#include <benchmark/benchmark.h>

#include <clocale>
#include <string>

#include "ExcelModel.h"
#include "GnmWorkbookEngine.h"
#include "WorkbookWriter.h"

namespace {

constexpr int kTags = 50;
constexpr int kRows = 105;  // with 20 columns this fills most of an A2 page
constexpr int kCols = 20;

std::vector<uint8_t> Workbook() {
    krv::TWorkbookWriter w;
    for (int r = 1; r <= kRows; ++r) {
        w.SetText(1, r, 1, "Line " + std::to_string(r));
        for (int c = 4; c <= kCols; ++c) w.SetInput(1, r, c, std::to_string(r * c) + ".5");
    }
    for (int i = 1; i <= kTags; ++i) {
        const std::string row = std::to_string(i + 1);
        w.SetText(1, i + 1, 2, "[!TAG_" + std::to_string(i) + "]");
        w.SetInput(1, i + 1, 3, "=B" + row + "*2+D" + row);
    }
    w.SetInput(1, kTags + 3, 3, "=SUM(B2:B" + std::to_string(kTags + 1) + ")");
    w.SetFormat(1, {2, 2, kTags + 3, 3}, "0.00");
    return w.Save(krv::TWorkbookWriter::wfXlsx);
}

struct TBench {
    std::unique_ptr<krv::WorkbookEngine> engine = krv::MakeGnmWorkbookEngine();
    krv::TExcelModel model{*engine};
    TBench() { model.LoadFromStream(Workbook()); }
};

TBench& Bench() {
    static TBench b;
    return b;
}

void BM_UpdateFiftyTags(benchmark::State& state) {
    TBench& b = Bench();
    double v = 0;
    for (auto _ : state) {
        v += 1.25;
        for (const auto& t : b.model.Tags()) {
            t->fMode = 1;
            t->fDbl = v;
            t->fbDirty = true;
        }
        b.model.WriteAndRender();
        benchmark::DoNotOptimize(b.model.Image().pixels.data());
    }
    state.counters["image_px"] = static_cast<double>(b.model.Image().pixels.size());
}
BENCHMARK(BM_UpdateFiftyTags)->Unit(benchmark::kMillisecond);

void BM_RenderUnchanged(benchmark::State& state) {
    TBench& b = Bench();
    for (auto _ : state) {
        b.model.Render();
        benchmark::DoNotOptimize(b.model.Image().pixels.data());
    }
}
BENCHMARK(BM_RenderUnchanged)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
