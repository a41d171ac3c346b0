#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GnmWorkbookEngine.h"
#include "WorkbookWriter.h"

namespace krv {

inline const char* FormatName(TWorkbookWriter::TFormat f) {
    return f == TWorkbookWriter::wfXlsx ? "xlsx" : "xls";
}

// Workbooks written in both formats and read back by the engine.
class WorkbookTest : public ::testing::TestWithParam<TWorkbookWriter::TFormat> {
protected:
    void Load(const TWorkbookWriter& w) {
        bytes = w.Save(GetParam());
        engine->Open(bytes);
    }
    std::unique_ptr<WorkbookEngine> engine = MakeGnmWorkbookEngine();
    std::vector<uint8_t> bytes;
};

#define KRV_BOTH_FORMATS(Suite)                                                                  \
    INSTANTIATE_TEST_SUITE_P(Formats, Suite,                                                     \
                             ::testing::Values(TWorkbookWriter::wfXlsx, TWorkbookWriter::wfXls), \
                             [](const auto& info) { return FormatName(info.param); })

// Premultiplied ARGB pixel of an image buffer.
inline uint32_t PixelAt(const std::vector<uint32_t>& px, int width, int x, int y) {
    return px[static_cast<size_t>(y) * width + x];
}

// Pixels in a rectangle that are clearly darker than white paper (text, lines).
inline int DarkPixels(const std::vector<uint32_t>& px, int width, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = PixelAt(px, width, x, y);
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if ((p >> 24) > 0x80 && r + g + b < 300) ++n;
        }
    return n;
}

}  // namespace krv
