// Workbooks from the real writers, loaded and rendered as the screen does. Compiled with
// QT_NO_KEYWORDS (GLib headers).
#include "RenderFixtures.h"

#include <cairo.h>
#include <glib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "SVVal1.h"

namespace krv::render {

namespace {

// Returns the whole file as bytes. A missing or unreadable file gives an empty vector, and every
// caller here treats that as failure.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return {};
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// gLogLock guards gLogCount and gLogLast. CountLog writes them from whatever thread logs, and
// TLogCounter reads and resets them.
std::mutex gLogLock;
int gLogCount = 0;
std::string gLogLast;

// Serves as GLib's default handler while a TLogCounter lives. It counts only warnings and
// criticals and keeps the last message. Messages of other levels return early and are not printed.
void CountLog(const gchar*, GLogLevelFlags level, const gchar* message, gpointer) {
    if ((level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) == 0) return;
    std::lock_guard<std::mutex> lock(gLogLock);
    ++gLogCount;
    gLogLast = message ? message : "";
}

}  // namespace

std::vector<uint8_t> MakeWorkbook(const std::string& writer, const std::string& name) {
    namespace fs = std::filesystem;
    // Naming the directory after the process id keeps parallel test processes from writing over
    // each other's workbooks.
    const fs::path dir = fs::temp_directory_path() / ("krv-render-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path out = dir / (writer + "-" + name + ".xlsx");
    // The interpreter, the script and the output paths are single-quoted for the shell, while
    // writer and name are passed unquoted.
    const std::string cmd = std::string("'") + KRV_PYTHON3 + "' '" + KRV_RENDER_DIR +
                            "/make_workbook.py' " + writer + " " + name + " '" + out.string() + "'";
    const int rc = std::system(cmd.c_str());
    std::vector<uint8_t> bytes = ReadAll(out.string());
    // The file is removed once read, so the returned bytes are the only copy. A nonzero exit or an
    // empty read fails the test, but whatever was read is still returned.
    fs::remove(out);
    EXPECT_TRUE(rc == 0 && !bytes.empty())
        << "cannot make the " << writer << " workbook " << name << " (" << cmd << ")";
    return bytes;
}

std::vector<uint8_t> Fixture(const std::string& file) {
    std::vector<uint8_t> bytes = ReadAll(std::string(KRV_RENDER_DIR) + "/" + file);
    EXPECT_FALSE(bytes.empty()) << "missing fixture " << file;
    return bytes;
}

std::vector<uint8_t> WriterFile(const std::string& path) {
    std::vector<uint8_t> bytes = ReadAll(std::string(KRV_WRITERS_DIR) + "/" + path);
    EXPECT_FALSE(bytes.empty()) << "missing fixture " << path;
    return bytes;
}

// fModel is built from *fEngine, so fEngine must stay declared before fModel to be constructed
// first.
TRendered::TRendered(const std::vector<uint8_t>& bytes)
    : fEngine(MakeGnmWorkbookEngine()), fModel(*fEngine) {
    fModel.LoadFromStream(bytes);
}

uint32_t TRendered::Rgb(int x, int y) const {
    const TSheetImage& img = fModel.Image();
    // A pixel off the picture reads as 0xFFFFFFFF, whose channels sum to 765, so Dark treats it as
    // paper.
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return 0xFFFFFFFFu;
    // Pixels are stored row by row, width per row. Masking drops the alpha byte.
    return img.pixels[static_cast<size_t>(y) * img.width + x] & 0xFFFFFFu;
}

namespace {

// Edges from the area's first column or row on.
int Before(const std::vector<int32_t>& edges, int i) {
    // edges[i] is the exclusive far edge of the area's i-th column or row, so its near edge is
    // edges[i-1], or 0 for the first. With edges {64,128}, index 1 spans 64 to 128.
    return i <= 0 ? 0 : edges.at(static_cast<size_t>(i - 1));
}

}  // namespace

int TRendered::Left(int col) const {
    const TSheetLayout& l = fModel.Layout();
    const int i = col - l.area.c1;
    // Mirroring measures from the picture's right side. With width 200 and edges {64,128}, the
    // area's first column has Left 136 and Right 200.
    if (l.rightToLeft) return fModel.Image().width - l.colEdges.at(static_cast<size_t>(i));
    return Before(l.colEdges, i);
}
int TRendered::Right(int col) const {
    const TSheetLayout& l = fModel.Layout();
    const int i = col - l.area.c1;
    if (l.rightToLeft) return fModel.Image().width - Before(l.colEdges, i);
    return l.colEdges.at(static_cast<size_t>(i));
}
int TRendered::Top(int row) const {
    const TSheetLayout& l = fModel.Layout();
    return Before(l.rowEdges, row - l.area.r1);
}
int TRendered::Bottom(int row) const {
    const TSheetLayout& l = fModel.Layout();
    return l.rowEdges.at(static_cast<size_t>(row - l.area.r1));
}

namespace {

bool Dark(uint32_t rgb) {
    // Dark means a channel sum under 300: 0x606060 sums 288 and is dark, while 0x808080 sums 384
    // and is not.
    return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF) < 300;
}

}  // namespace

int TRendered::Ink(int row, int col) const {
    int n = 0;
    // The 2-pixel inset keeps grid lines and borders out of the count. A cell 4 pixels or less
    // across yields nothing.
    for (int y = Top(row) + 2; y < Bottom(row) - 2; ++y)
        for (int x = Left(col) + 2; x < Right(col) - 2; ++x)
            if (Dark(Rgb(x, y))) ++n;
    return n;
}

std::pair<int, int> TRendered::DarkRun(int x, int y, bool across, int end) const {
    std::pair<int, int> run{-1, -1};
    // Clamping to the picture's size stops the walk at its edge. Negative start positions are
    // skipped inside the loop.
    const int limit = std::min(end, across ? fModel.Image().width : fModel.Image().height);
    // i is a reference to x or to y, so stepping it moves the chosen coordinate while Rgb reads
    // both.
    for (int& i = across ? x : y; i < limit; ++i) {
        if (i < 0 || !Dark(Rgb(x, y))) continue;
        if (run.first < 0) run.first = i;
        run.second = i;
    }
    return run;
}

std::pair<int, int> TRendered::DarkAcross(int y, int x0, int x1) const {
    return DarkRun(x0, y, true, x1);
}

std::pair<int, int> TRendered::DarkDown(int x, int y0, int y1) const {
    return DarkRun(x, y0, false, y1);
}

std::vector<uint32_t> TRendered::CellPixels(int row, int col) const {
    std::vector<uint32_t> out;
    for (int y = Top(row) + 2; y < Bottom(row) - 2; ++y)
        for (int x = Left(col) + 2; x < Right(col) - 2; ++x) out.push_back(Rgb(x, y));
    return out;
}

void TRendered::SetTag(size_t tag, double value) {
    TSVVal1 v;
    v.fTy = tyDouble;
    v.fdbl = value;
    // at() throws for a tag index past the model's list. WriteAndRender redraws so later pixel
    // reads see the value.
    TakeTagValue(*fModel.Tags().at(tag), v, false);
    fModel.WriteAndRender();
}

void TRendered::Save(const std::string& path) const {
    const TSheetImage& img = fModel.Image();
    // The pixels are copied because cairo takes mutable data. The stride of width*4 matches one
    // 32-bit word per pixel.
    std::vector<uint32_t> px = img.pixels;
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(px.data()), CAIRO_FORMAT_ARGB32, img.width, img.height,
        img.width * 4);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
}

TLogCounter::TLogCounter() {
    std::lock_guard<std::mutex> lock(gLogLock);
    gLogCount = 0;
    gLogLast.clear();
    // The count and last message are reset under the lock before the handler is installed. The
    // destructor restores GLib's own default handler, not any handler set before.
    g_log_set_default_handler(CountLog, nullptr);
}

TLogCounter::~TLogCounter() {
    g_log_set_default_handler(g_log_default_handler, nullptr);
}

int TLogCounter::Count() const {
    std::lock_guard<std::mutex> lock(gLogLock);
    return gLogCount;
}

std::string TLogCounter::Last() const {
    std::lock_guard<std::mutex> lock(gLogLock);
    return gLogLast;
}

}  // namespace krv::render
