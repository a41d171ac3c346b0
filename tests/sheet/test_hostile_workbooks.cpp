// Hostile workbooks go through the engine in a child process under a memory limit: each
// is a clean load failure or a load whose picture stays within one page, never a crash.
#include <dlfcn.h>
#include <goffice/goffice.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-output-memory.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "ChildOnFile.h"
#include "ExcelModel.h"
#include "GnmWorkbookEngine.h"
#include "MemoryLimit.h"
#include "WorkbookWriter.h"
#include "XlsCells.h"
#include "XlsxFixture.h"
#include "XlsxPackage.h"

// What the child did before a refusal: whether the library began to read the workbook, and
// how many bytes were inflated (by our pass, libzip or the library). Counted by standing in
// for the library's and zlib's functions; each hands the call on.
namespace {
std::atomic<bool> gReadBegun{false};
std::atomic<uint64_t> gInflated{0};
}  // namespace

extern "C" void go_file_opener_open(GOFileOpener const* fo, gchar const* enc, GOIOContext* io,
                                    GoView* view, GsfInput* input) {
    gReadBegun = true;
    using TOpen = void (*)(GOFileOpener const*, gchar const*, GOIOContext*, GoView*, GsfInput*);
    static const auto next = reinterpret_cast<TOpen>(dlsym(RTLD_NEXT, "go_file_opener_open"));
    next(fo, enc, io, view, input);
}

extern "C" int inflate(z_streamp strm, int flush) {
    using TInflate = int (*)(z_streamp, int);
    static const auto next = reinterpret_cast<TInflate>(dlsym(RTLD_NEXT, "inflate"));
    const uInt room = strm->avail_out;
    const int rc = next(strm, flush);
    gInflated += room - strm->avail_out;
    return rc;
}

namespace krv {
namespace {

// What the child's address space may grow by while it loads, beyond the idle library and
// the file's bytes: formula chains of 200,000 cells need most of it.
constexpr size_t kLoadHeadroom = size_t{1024} << 20;
constexpr int kLoaded = 0, kRefused = 3, kRefusedLate = 4;

// What the child requires of a refusal: nothing more, or that it came before the expensive
// work: before the library began to read, with no more inflated than the budget of
// unpacked bytes (and a buffer's worth).
enum class TRefusal { rAny, rBeforeTheRead };
constexpr const char* kBeforeTheRead = "before-the-read";

// The child: loads the file as the screen does, within headroom MiB when given and not 0
// (else kLoadHeadroom). Exit kLoaded, kRefused, or 1 on a picture larger than a page. With
// `expect`: "=text", A1 must show text; "!text", the load must be refused with a message
// that holds text (exit 2 otherwise). With `when` kBeforeTheRead, a refusal after the
// expensive work exits kRefusedLate.
int OpenInChild(const char* path, const char* expect, const char* headroom, const char* when) {
    if (expect && !*expect) expect = nullptr;
    if (headroom && std::strcmp(headroom, "0") == 0) headroom = nullptr;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    auto engine = MakeGnmWorkbookEngine();
    TExcelModel model(*engine);
    if (!test::LimitAddressSpace(headroom ? std::strtoull(headroom, nullptr, 10) << 20
                                          : kLoadHeadroom))
        return test::kNoMemoryLimit;
    try {
        model.LoadFromStream(bytes);
    } catch (const std::runtime_error& e) {
        if (expect && (expect[0] != '!' || !std::strstr(e.what(), expect + 1))) {
            std::fprintf(stderr, "refused: %s\n", e.what());
            return 2;
        }
        const uint64_t inflated = gInflated;
        if (when && std::strcmp(when, kBeforeTheRead) == 0 &&
            (gReadBegun || inflated > TXlsxBudget().unpackedBytes + (1 << 20))) {
            std::fprintf(stderr, "refused after %s, %llu bytes inflated\n",
                         gReadBegun ? "the library began to read" : "the pass",
                         static_cast<unsigned long long>(inflated));
            return kRefusedLate;
        }
        return kRefused;
    }
    if (expect && (expect[0] != '=' || engine->ShownText(1, 1, 1) != expect + 1)) {
        std::fprintf(stderr, "A1 shows %s\n", engine->ShownText(1, 1, 1).c_str());
        return 2;
    }
    const TSheetImage& img = model.Image();
    return img.width <= 1588 && img.height <= 2246 ? kLoaded : 1;
}

// Runs the child on bytes, within headroom MiB when given; its wait status.
int RunChild(const std::vector<uint8_t>& bytes, const std::string& expect = {},
             size_t headroomMib = 0, TRefusal refusal = TRefusal::rAny) {
    std::vector<std::string> args = {expect, std::to_string(headroomMib)};
    if (refusal == TRefusal::rBeforeTheRead) args.push_back(kBeforeTheRead);
    return test::RunChildOnFile(std::string(bytes.begin(), bytes.end()), args);
}

std::string Sheet(const std::string& dimension, const std::string& cols, const std::string& rows) {
    return SheetXml(rows, "<dimension ref=\"" + dimension + "\"/>" + cols);
}

struct THostile {
    const char* name;
    std::vector<uint8_t> bytes;
    bool mayLoad;  // a load is fine as long as its picture stays within a page
};

std::vector<THostile> HostileWorkbooks() {
    TWorkbookWriter w(2);
    w.SetText(1, 1, 1, "[!A]");
    w.SetInput(1, 1, 2, "=A1&Sheet2!A1");
    w.SetText(2, 1, 1, "[!B]");
    const std::vector<uint8_t> xlsx = w.Save(TWorkbookWriter::wfXlsx);
    const std::vector<uint8_t> xls = w.Save(TWorkbookWriter::wfXls);
    std::mt19937 rng(1713);
    std::vector<uint8_t> noise(1 << 16);
    for (auto& b : noise) b = static_cast<uint8_t>(rng());
    auto then = [&](std::vector<uint8_t> head) {
        head.insert(head.end(), noise.begin(), noise.end());
        return head;
    };
    auto cut = [](const std::vector<uint8_t>& b, size_t n) {
        return std::vector<uint8_t>(b.begin(), b.begin() + static_cast<ptrdiff_t>(n));
    };
    // XLS with its stream's bytes after the header overwritten.
    std::vector<uint8_t> xlsDamaged = xls;
    for (size_t i = 512; i < xlsDamaged.size(); i += 7) xlsDamaged[i] = static_cast<uint8_t>(rng());
    const std::string bigCols =
        "<cols><col min=\"1\" max=\"16384\" width=\"250\" customWidth=\"1\"/></cols>";
    const std::string farCell =
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>[!A]</t></is></c></row>"
        "<row r=\"1048576\" ht=\"409\" customHeight=\"1\"><c r=\"XFD1048576\"><v>1</v></c></row>";
    return {
        {"cut xlsx", cut(xlsx, xlsx.size() / 2), false},
        {"cut xls", cut(xls, xls.size() / 2), false},
        {"xls header only", cut(xls, 512), false},
        {"noise after the zip signature", then({'P', 'K', 3, 4}), false},
        {"noise after the compound signature",
         then({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}), false},
        {"damaged xls", xlsDamaged, true},
        {"huge declared sheet", Xlsx(Sheet("A1:XFD1048576", bigCols, farCell)), true},
        {"rows past the sheet",
         Xlsx(Sheet("A1:A1", "", "<row r=\"99999999\"><c r=\"A99999999\"><v>1</v></c></row>")),
         true},
        {"huge print area",
         [&] {
             TWorkbookWriter h;
             h.SetText(1, 1, 1, "[!A]");
             h.SetPrintArea(1, {1, 1, 65536, 256});
             return h.Save(TWorkbookWriter::wfXls);
         }(),
         true},
    };
}

TEST(HostileWorkbooks, FailCleanlyOrStayWithinAPage) {
    for (const THostile& h : HostileWorkbooks()) {
        const int status = RunChild(h.bytes);
        ASSERT_TRUE(WIFEXITED(status))
            << h.name << ": killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        const int code = WEXITSTATUS(status);
        if (h.mayLoad) {
            EXPECT_TRUE(code == kLoaded || code == kRefused) << h.name << ": exit " << code;
        } else {
            EXPECT_EQ(code, kRefused) << h.name;
        }
    }
}

TEST(HostileWorkbooks, AGoodWorkbookLoadsInTheChild) {
    TWorkbookWriter w;
    w.SetText(1, 1, 1, "[!A]");
    const int status = RunChild(w.Save(TWorkbookWriter::wfXlsx));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kLoaded);
}

// A formula chain down column A: A1 = A2 + 1, ..., A(n-1) = An + 1, An = 1; A1 is n. With
// `circle`, An = A1 + 1 closes it into one circular reference; with `indirect`, each link
// is made while calculating (INDIRECT("A2") + 1), which no dependency order can see.
std::vector<uint8_t> Chain(int n, bool circle = false, bool indirect = false) {
    std::string rows;
    rows.reserve(static_cast<size_t>(n) * 64);
    for (int r = 1; r < n; ++r) {
        const std::string next = "A" + std::to_string(r + 1);
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><f>" +
                (indirect ? "INDIRECT(&quot;" + next + "&quot;)" : next) + "+1</f></c></row>";
    }
    const std::string last = std::to_string(n);
    rows += "<row r=\"" + last + "\"><c r=\"A" + last + "\">" +
            (circle ? "<f>A1+1</f>" : "<v>1</v>") + "</c></row>";
    return Xlsx(SheetXml(rows));
}

// A1 = lvl_1, where each name is the next plus 1 and the last is 1: A1 is n. Each name is
// defined after the one it uses.
std::vector<uint8_t> NestedNames(int n) {
    std::string names =
        "<definedNames><definedName name=\"lvl_" + std::to_string(n) + "\">1</definedName>";
    for (int i = n - 1; i >= 1; --i)
        names += "<definedName name=\"lvl_" + std::to_string(i) + "\">lvl_" +
                 std::to_string(i + 1) + "+1</definedName>";
    names += "</definedNames>";
    return Xlsx(SheetXml("<row r=\"1\"><c r=\"A1\"><f>lvl_1</f></c></row>"), {}, {}, names);
}

// Running totals down column C over `totals` rows (C = SUM($B$1:B), B = A*2) beside a
// formula chain down column D.
std::vector<uint8_t> TotalsBesideAChain(int totals, int chain) {
    std::string rows;
    for (int r = 1; r <= std::max(totals, chain); ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\">";
        if (r <= totals)
            rows += "<c r=\"A" + n + "\"><v>1</v></c><c r=\"B" + n + "\"><f>A" + n +
                    "*2</f></c><c r=\"C" + n + "\"><f>SUM($B$1:B" + n + ")</f></c>";
        if (r <= chain)
            rows += "<c r=\"D" + n + "\">" +
                    (r < chain ? "<f>D" + std::to_string(r + 1) + "+1</f>" : "<v>1</v>") + "</c>";
        rows += "</row>";
    }
    return Xlsx(SheetXml(rows));
}

// A1 = 1+1+...+1 with `terms` ones.
std::vector<uint8_t> LongFormula(int terms) {
    std::string f = "1";
    for (int i = 1; i < terms; ++i) f += "+1";
    return Xlsx(SheetXml("<row r=\"1\"><c r=\"A1\"><f>" + f + "</f></c></row>"));
}

// Formula chains as deep as the engine's own recalculation cannot go on the window's stack
// (it recursed once per cell and overflowed between 50,000 and 100,000), and circular
// references: calculated, or refused with the reason, in a child under the memory limit.
TEST(HostileWorkbooks, FormulaChainsAreCalculatedAndLongCirclesRefused) {
    struct TCase {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string expect;
    };
    const TCase cases[] = {
        {"chain of 20,000", Chain(20000), "=20000"},
        {"chain of 100,000", Chain(100000), "=100000"},
        {"chain of 200,000", Chain(200000), "=200000"},
        // A short circle is shown as the engine calculates it; A1 holds a number.
        {"circle of 2", Chain(2, true), ""},
        {"circle of 20,000", Chain(20000, true), "!circular"},
        {"INDIRECT chain of 100,000", Chain(100000, false, true), "=100000"},
        {"INDIRECT chain of 120,000", Chain(120000, false, true), "!INDIRECT"},
        {"names nested 2,000 deep", NestedNames(2000), "=2000"},
        {"names nested 20,000 deep", NestedNames(20000), "!nested"},
        {"formula of a million terms", LongFormula(1000000), "!formula longer than"},
        {"running totals beside a chain of 202,000", TotalsBesideAChain(4100, 202000),
         "!too large to order"},
    };
    for (const TCase& c : cases) {
        const int status = RunChild(c.bytes, c.expect);
        ASSERT_TRUE(WIFEXITED(status))
            << c.name << ": killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), c.expect.empty() || c.expect[0] == '=' ? kLoaded : kRefused)
            << c.name;
    }
}

// ---- archives over the budgets ----------------------------------------------------------

struct TRawEntry {
    std::string name;
    std::string data;  // as stored: deflated when `deflated`
    bool deflated = false;
    uint32_t crc = 0;
    uint64_t size = 0;  // the unpacked size the archive declares
};

TRawEntry Stored(const std::string& name, const std::string& data) {
    return {name, data, false,
            static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                                        static_cast<uInt>(data.size()))),
            data.size()};
}

// A part of `head`, `block` `repeat` times, then `tail`, deflated without holding it: the
// compressed block is appended `repeat` times (each starts from a reset dictionary).
TRawEntry DeflatedPart(const std::string& name, const std::string& head, const std::string& block,
                       int repeat, const std::string& tail) {
    const std::string packed = Deflate(block, Z_FULL_FLUSH);
    TRawEntry e{name, Deflate(head, Z_FULL_FLUSH), true, 0, 0};
    e.crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(head.data()), static_cast<uInt>(head.size())));
    const uLong blockCrc =
        crc32(0, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(block.size()));
    for (int i = 0; i < repeat; ++i) {
        e.data += packed;
        e.crc = static_cast<uint32_t>(
            crc32_combine(e.crc, blockCrc, static_cast<z_off_t>(block.size())));
    }
    e.data += Deflate(tail, Z_FINISH);
    e.crc = static_cast<uint32_t>(crc32_combine(
        e.crc,
        crc32(0, reinterpret_cast<const Bytef*>(tail.data()), static_cast<uInt>(tail.size())),
        static_cast<z_off_t>(tail.size())));
    e.size = head.size() + block.size() * static_cast<uint64_t>(repeat) + tail.size();
    return e;
}

void Le(std::vector<uint8_t>& o, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) o.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> RawZip(const std::vector<TRawEntry>& entries) {
    std::vector<uint8_t> out, central;
    for (const TRawEntry& e : entries) {
        const uint64_t at = out.size();
        for (std::vector<uint8_t>* o : {&out, &central}) {
            Le(*o, o == &out ? 0x04034b50 : 0x02014b50, 4);
            if (o == &central) Le(*o, 20, 2);
            Le(*o, 20, 2);
            Le(*o, 0, 2);
            Le(*o, e.deflated ? 8 : 0, 2);
            Le(*o, 0, 4);  // time and date
            Le(*o, e.crc, 4);
            Le(*o, e.data.size(), 4);
            Le(*o, e.size, 4);
            Le(*o, e.name.size(), 2);
            Le(*o, 0, 2);
            if (o == &central) {
                Le(*o, 0, 6);  // comment length, disk, internal attributes
                Le(*o, 0, 4);  // external attributes
                Le(*o, at, 4);
            }
            o->insert(o->end(), e.name.begin(), e.name.end());
        }
        out.insert(out.end(), e.data.begin(), e.data.end());
    }
    const uint64_t centralAt = out.size();
    out.insert(out.end(), central.begin(), central.end());
    Le(out, 0x06054b50, 4);
    Le(out, 0, 4);
    Le(out, entries.size(), 2);
    Le(out, entries.size(), 2);
    Le(out, central.size(), 4);
    Le(out, centralAt, 4);
    Le(out, 0, 2);
    return out;
}

// A one-sheet workbook whose sheet is the given entry.
std::vector<uint8_t> WorkbookAround(const TRawEntry& sheet) {
    std::vector<TZipItem> items = XlsxParts("");
    items.pop_back();
    std::vector<TRawEntry> parts;
    for (const TZipItem& it : items) parts.push_back(Stored(it.name, it.content));
    parts.push_back(sheet);
    return RawZip(parts);
}

// A compound-file signature and 65 MiB after it: refused by its size before it is read.
std::vector<uint8_t> Xls65Mib() {
    std::vector<uint8_t> b(size_t{65} << 20, 0);
    const uint8_t magic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(std::begin(magic), std::end(magic), b.begin());
    return b;
}

// A compound file whose workbook stream holds the given BIFF records.
std::vector<uint8_t> CompoundFile(const std::vector<uint8_t>& workbookStream) {
    GsfOutput* sink = gsf_output_memory_new();
    GsfOutfile* cfb = gsf_outfile_msole_new(sink);
    GsfOutput* stream = gsf_outfile_new_child(cfb, "Workbook", FALSE);
    gsf_output_write(stream, workbookStream.size(), workbookStream.data());
    gsf_output_close(stream);
    g_object_unref(stream);
    gsf_output_close(GSF_OUTPUT(cfb));
    g_object_unref(cfb);
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
    std::vector<uint8_t> out(bytes, bytes + gsf_output_size(sink));
    g_object_unref(sink);
    return out;
}

void Record(std::vector<uint8_t>& s, uint16_t type, const std::vector<uint8_t>& body) {
    Le(s, type, 2);
    Le(s, body.size(), 2);
    s.insert(s.end(), body.begin(), body.end());
}

const std::vector<uint8_t> kBof = {0x00, 0x06, 0x05, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// An XLS whose one array formula covers the whole sheet (65,536 × 256 cells).
std::vector<uint8_t> XlsArrayOverTheSheet() {
    std::vector<uint8_t> s;
    Record(s, 0x0809, kBof);
    Record(s, 0x0221, {0, 0, 0xFF, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0, 0, 3, 0, 0x1E, 1, 0});
    Record(s, 0x000A, {});  // EOF
    return CompoundFile(s);
}

// An XLS workbook that lists `n` sheets.
std::vector<uint8_t> XlsSheets(int n) {
    std::vector<uint8_t> s;
    Record(s, 0x0809, kBof);
    for (int i = 0; i < n; ++i) Record(s, 0x0085, {0, 0, 0, 0, 0, 0, 1, 0, 'S'});
    Record(s, 0x000A, {});
    return CompoundFile(s);
}

// A record's type and body.
using TXlsRecord = std::pair<uint16_t, std::vector<uint8_t>>;

// An XLS workbook of one sheet: the given records in its globals and in its sheet, before a
// number in A1.
std::vector<uint8_t> XlsWith(const std::vector<TXlsRecord>& globals,
                             const std::vector<TXlsRecord>& sheet) {
    std::vector<uint8_t> s;
    Record(s, 0x0809, kBof);
    for (const auto& [type, body] : globals) Record(s, type, body);
    const size_t sheetAt = s.size() + 4;  // the BOUNDSHEET's offset field
    Record(s, 0x0085, {0, 0, 0, 0, 0, 0, 1, 0, 'S'});
    Record(s, 0x000A, {});
    const size_t offset = s.size();
    for (int i = 0; i < 4; ++i) s[sheetAt + i] = static_cast<uint8_t>(offset >> (8 * i));
    std::vector<uint8_t> sheetBof = kBof;
    sheetBof[2] = 0x10;  // a worksheet
    Record(s, 0x0809, sheetBof);
    for (const auto& [type, body] : sheet) Record(s, type, body);
    Record(s, 0x0203, {0, 0, 0, 0, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F});  // NUMBER 1
    Record(s, 0x000A, {});
    return CompoundFile(s);
}

// An XLS workbook of one sheet whose `n` column records each cover the whole sheet, and a
// number in A1.
std::vector<uint8_t> XlsColumnRecords(int n) {
    return XlsWith(
        {}, std::vector<TXlsRecord>(n, {0x007D, {0, 0, 0xFF, 0, 0x00, 0x10, 0x0F, 0, 0, 0, 0, 0}}));
}

// MERGEDCELLS records for `n` merged ranges, each two cells of a row of its own (from row 2).
std::vector<TXlsRecord> XlsMergedRanges(int n) {
    std::vector<TXlsRecord> records;
    for (int first = 0; first < n; first += 1000) {
        const int count = std::min(1000, n - first);
        std::vector<uint8_t> body = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)};
        for (int i = first + 1; i < first + 1 + count; ++i)
            body.insert(body.end(),
                        {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8),
                         static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 0, 0, 1, 0});
        records.emplace_back(0x00E5, std::move(body));
    }
    return records;
}

// An XLSX workbook part that lists `n` sheets (of which only the first has a part).
std::vector<uint8_t> XlsxSheets(int n) {
    std::vector<TZipItem> items = XlsxParts(SheetXml(""));
    std::string sheets;
    for (int i = 1; i <= n; ++i)
        sheets += "<sheet name=\"S" + std::to_string(i) + "\" sheetId=\"" + std::to_string(i) +
                  "\" r:id=\"rId1\"/>";
    for (TZipItem& it : items) {
        const size_t at = it.content.find("<sheets>");
        if (it.name == "xl/workbook.xml" && at != std::string::npos)
            it.content.insert(at + 8, sheets);
    }
    return BuildZip(items);
}

const std::string kSheetHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";

// Archives whose unpacked size or cell count is past the budgets are refused with the
// reason, at once (their declared sizes, or what was read up to the budget): before the
// library began to read and with no more unpacked than the budget, in a child under the
// memory limit; the window would have been busy for seconds or run out of memory.
TEST(HostileWorkbooks, ArchivesOverTheBudgetsAreRefusedAtOnce) {
    // 3 GiB of an XML comment in about 3 MB.
    TRawEntry comment =
        DeflatedPart("xl/worksheets/sheet1.xml", kSheetHead + "<!--",
                     std::string(size_t{1} << 20, 'x'), 3072, "--><sheetData/></worksheet>");
    TRawEntry lying = comment;
    lying.size = 4096;  // declares 4 KiB
    // The same comment in a gzip stream of 3 MB, which the engine's parser would unwrap.
    std::string gzip = std::string("\x1F\x8B\x08\0\0\0\0\0\0\x03", 10) + comment.data;
    for (uint64_t v : {uint64_t{comment.crc}, comment.size})
        for (int i = 0; i < 4; ++i) gzip += static_cast<char>(v >> (8 * i));
    const TRawEntry gzipped = Stored("xl/worksheets/sheet1.xml", gzip);
    // 2.1 million numeric cells in 32 MB of XML (within the unpacked budget).
    std::string cells = kSheetHead + "<sheetData>";
    for (int r = 1; r <= 2100; ++r) {
        cells += "<row r=\"" + std::to_string(r) + "\">";
        for (int c = 0; c < 1000; ++c) cells += "<c><v>1</v></c>";
        cells += "</row>";
    }
    cells += "</sheetData></worksheet>";
    TRawEntry many = Stored("xl/worksheets/sheet1.xml", "");
    many.data = Deflate(cells, Z_FINISH);
    many.deflated = true;
    many.crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(cells.data()), static_cast<uInt>(cells.size())));
    many.size = cells.size();
    // An array formula over the whole sheet would make a cell at every place it covers.
    const std::vector<uint8_t> array = Xlsx(
        SheetXml("<row r=\"1\"><c r=\"A1\"><f t=\"array\" ref=\"A1:XFD1048576\">1</f></c></row>"));
    struct TCase {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* expect;
    } const cases[] = {
        {"3 GiB comment", WorkbookAround(comment), "!unpacks to more than 64 MiB"},
        {"3 GiB comment declared as 4 KiB", WorkbookAround(lying), "!larger than it declares"},
        {"3 GiB comment gzipped", WorkbookAround(gzipped), "!unpacks to more than 64 MiB"},
        {"2.1 million cells", WorkbookAround(many), "!more than 2000000 cells"},
        {"array formula over the sheet", array, "!more than 2000000 cells"},
        {"XLS of 65 MiB", Xls65Mib(), "!larger than 64 MiB"},
        {"XLS array formula over the sheet", XlsArrayOverTheSheet(), "!more than 2000000 cells"},
        {"XLSX of 1,001 sheets", XlsxSheets(1000), "!more than 1000 sheets"},
        {"XLS of 1,001 sheets", XlsSheets(1001), "!more than 1000 sheets"},
    };
    for (const TCase& c : cases) {
        const int status = RunChild(c.bytes, c.expect, 0, TRefusal::rBeforeTheRead);
        ASSERT_TRUE(WIFEXITED(status))
            << c.name << ": killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), kRefused) << c.name;
    }
}

// A sheet is held to the budgets whatever its part is named, in either encoding of the
// package format and gzipped (the engine's parser unwraps that): the engine reads it through
// the workbook's relationships. One array formula over A1:Z100000 in a part not named "*.xml"
// opened in 8 to 14 s at up to 790 MiB.
TEST(HostileWorkbooks, SheetsOfAnyNameAreHeldToTheBudgets) {
    const std::string sheet =
        SheetXml("<row r=\"1\"><c r=\"A1\"><f t=\"array\" ref=\"A1:Z100000\">1</f></c></row>");
    std::string utf16 = sheet;
    utf16.replace(utf16.find("UTF-8"), 5, "UTF-16");
    const struct {
        const char* name;
        std::string xml;
    } cases[] = {
        {"sheet1.xml", sheet},        {"sheet1.XML", sheet},
        {"sheet1.txt", sheet},        {"sheet1", sheet},
        {"sheet1.xml", Utf16(utf16)}, {"sheet1.bin", Utf16(utf16, true)},
        {"sheet1.gz", Gzip(sheet)},
    };
    for (const auto& c : cases) {
        const std::vector<TZipItem> items =
            RenamePart(XlsxParts(c.xml), "xl/worksheets/sheet1.xml", c.name);
        const int status = RunChild(BuildZip(items), "!more than 2000000 cells");
        ASSERT_TRUE(WIFEXITED(status)) << c.name;
        EXPECT_EQ(WEXITSTATUS(status), kRefused) << c.name;
    }
}

// 48 MiB of bare cells (55 KB packed) in rows: each cell would get its reference written
// in, which grew the process by 314 MiB before the refusal. The rewrite stops at the cell
// past the budget.
TEST(HostileWorkbooks, BareCellsPastTheBudgetAreRefusedWithinLittleMemory) {
    std::string row = "<row>";
    for (int i = 0; i < 16383; ++i) row += "<c/>";
    row += "</row>";
    const TRawEntry bare = DeflatedPart("xl/worksheets/sheet1.xml", kSheetHead + "<sheetData>", row,
                                        768, "</sheetData></worksheet>");
    const int status = RunChild(WorkbookAround(bare), "!more than 2000000 cells", 192);
    ASSERT_TRUE(WIFEXITED(status))
        << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), kRefused);
}

// A document type may declare entities or load a definition from elsewhere: such a workbook
// opened blank and said nothing. It is refused, whichever part declares it.
TEST(HostileWorkbooks, DocumentTypesAreRefusedWithTheReason) {
    const std::string cell =
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&e;</t></is></c></row>";
    const auto withType = [](std::string xml, const std::string& type) {
        return xml.insert(xml.find("?>") + 2, type);
    };
    const std::string entity = "<!DOCTYPE worksheet [<!ENTITY e \"x\">]>";
    const std::string external = "<!DOCTYPE worksheet SYSTEM \"http://127.0.0.1:9/x.dtd\">";
    const std::string pub = "<!DOCTYPE worksheet PUBLIC \"-//x//y\" \"file:///etc/passwd\">";
    std::vector<TZipItem> inRels = XlsxParts(SheetXml(""));
    inRels[3].content = withType(inRels[3].content, "<!DOCTYPE Relationships>");
    std::vector<TZipItem> inBook = XlsxParts(SheetXml(""));
    inBook[2].content = withType(inBook[2].content, external);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"entity in the sheet", Xlsx(withType(SheetXml(cell), entity))},
        {"external definition", Xlsx(withType(SheetXml(""), external))},
        {"public definition", Xlsx(withType(SheetXml(""), pub))},
        {"in UTF-16", Xlsx(Utf16(withType(SheetXml(""), entity)))},
        {"in the workbook's relationships", BuildZip(inRels)},
        {"in the workbook", BuildZip(inBook)},
    };
    for (const auto& c : cases) {
        const int status = RunChild(c.bytes, "!the workbook declares a document type");
        ASSERT_TRUE(WIFEXITED(status)) << c.name;
        EXPECT_EQ(WEXITSTATUS(status), kRefused) << c.name;
    }
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Formats, names and links, each an object of the engine's, merged ranges, each checked
// against every one before it on its sheet, and comments, freed in time that grows with their
// square, past their budgets: 12 million bare cell formats (100 KB packed) took 3.5 GiB, 1.5
// million links 38 s, 200,000 merged ranges 78 s, freeing 900,000 comments two minutes. Refused
// before the library reads, within little memory; merged ranges count by the checks, which
// add up over the sheets.
TEST(HostileWorkbooks, FormatsNamesLinksMergedRangesAndCommentsPastTheirBudgetsAreRefused) {
    const auto styles = [](const std::string& inner) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet "
               "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
               inner + "</styleSheet>";
    };
    const auto sheetWith = [](const std::string& after) {
        std::string xml = SheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
        return xml.insert(xml.rfind("</worksheet>"), after);
    };
    std::string merges;
    for (int i = 2; i <= 20002; ++i)
        merges += "<mergeCell ref=\"A" + std::to_string(i) + ":B" + std::to_string(i) + "\"/>";
    const std::vector<uint8_t> xf(20, 0);
    std::vector<TZipItem> comments = XlsxParts(SheetXml(""));
    comments.push_back(
        {"xl/worksheets/_rels/sheet1.xml.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
         "Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments\" "
         "Target=\"../comments1.xml\"/></Relationships>"});
    comments.push_back(
        {"xl/comments1.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><comments "
         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><authors><author>a</"
         "author></authors><commentList>" +
             Repeat("<comment ref=\"A1\" authorId=\"0\"><text><t>x</t></text></comment>", 20001) +
             "</commentList></comments>"});
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* expect;
    } cases[] = {
        {"cell formats",
         Xlsx(SheetXml(""), styles("<cellXfs>" + Repeat("<xf/>", 200001) + "</cellXfs>")),
         "!more than 200000 formats, names and links"},
        {"fonts and fills",
         Xlsx(SheetXml(""), styles("<fonts>" + Repeat("<font/>", 100001) + "</fonts><fills>" +
                                   Repeat("<fill/>", 100000) + "</fills>")),
         "!more than 200000 formats, names and links"},
        {"conditional formats",
         Xlsx(SheetXml(""), styles("<dxfs>" + Repeat("<dxf/>", 200001) + "</dxfs>")),
         "!more than 200000 formats, names and links"},
        {"names",
         Xlsx(SheetXml(""), {}, {},
              "<definedNames>" + Repeat("<definedName name=\"n\">1</definedName>", 200001) +
                  "</definedNames>"),
         "!more than 200000 formats, names and links"},
        {"links",
         Xlsx(sheetWith("<hyperlinks>" +
                        Repeat("<hyperlink ref=\"A1\" location=\"S!A1\"/>", 200001) +
                        "</hyperlinks>")),
         "!more than 200000 formats, names and links"},
        {"merged ranges", Xlsx(sheetWith("<mergeCells>" + merges + "</mergeCells>")),
         "!more merged ranges than a screen can show"},
        {"comments", BuildZip(comments), "!more than 20000 comments"},
        {"XLS comments",
         XlsWith({}, std::vector<TXlsRecord>(20001, {0x001C, std::vector<uint8_t>(12, 0)})),
         "!more than 20000 comments"},
        {"XLS cell formats", XlsWith(std::vector<TXlsRecord>(200001, {0x00E0, xf}), {}),
         "!more than 200000 formats, names and links"},
        {"XLS merged ranges", XlsWith({}, XlsMergedRanges(20001)),
         "!more merged ranges than a screen can show"},
    };
    for (const auto& c : cases) {
        const int status = RunChild(c.bytes, c.expect, 192, TRefusal::rBeforeTheRead);
        ASSERT_TRUE(WIFEXITED(status))
            << c.name << ": killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), kRefused) << c.name;
    }
    // Merged ranges are checked against those of their own sheet only, and the checks add up
    // over the sheets: 20,000 on one sheet or 14,142 on each of two are within the budget,
    // 20,001 on one or 14,143 on each of two are not.
    const auto checks = [](int first, int second) {
        std::vector<TXlsRecord> twoSheets = XlsMergedRanges(first);
        twoSheets.emplace_back(0x000A, std::vector<uint8_t>{});
        std::vector<uint8_t> sheetBof = kBof;
        sheetBof[2] = 0x10;
        twoSheets.emplace_back(0x0809, sheetBof);
        for (TXlsRecord& r : XlsMergedRanges(second)) twoSheets.push_back(std::move(r));
        return CountXlsCells(XlsWith({}, twoSheets), 100).mergeChecks;
    };
    const uint64_t budget = TXlsxBudget().mergeChecks;
    EXPECT_EQ(checks(20000, 0), budget);
    EXPECT_GT(checks(20001, 0), budget);
    EXPECT_LE(checks(14142, 14142), budget);
    EXPECT_GT(checks(14143, 14143), budget);
}

// The engine applies an XLS sheet's column records column by column: a million records
// over the whole sheet took it 15 s. A sheet has one per column at most.
TEST(HostileWorkbooks, XlsSheetsOfMoreColumnRecordsThanColumnsAreRefused) {
    EXPECT_EQ(CountXlsCells(XlsColumnRecords(300), 100).columnRecords, 300u);
    const struct {
        int records;
        const char* expect;
    } cases[] = {{256, "=1"}, {100000, "!more than 256 column records"}};
    for (const auto& c : cases) {
        const int status = RunChild(XlsColumnRecords(c.records), c.expect);
        ASSERT_TRUE(WIFEXITED(status)) << c.records;
        EXPECT_EQ(WEXITSTATUS(status), c.expect[0] == '=' ? kLoaded : kRefused) << c.records;
    }
}

// The XLS cell count reads the record headers of the workbook stream: numbers, texts and
// formulas of every sheet, and the cells under an array formula.
TEST(HostileWorkbooks, XlsCellsAreCountedFromTheirRecords) {
    TWorkbookWriter w(2);
    w.SetInput(1, 1, 1, "1.5");
    w.SetInput(1, 1, 2, "text");
    w.SetInput(1, 2, 1, "=A1*2");
    w.SetInput(2, 3, 3, "7");
    w.SetInput(2, 3, 4, "8");  // beside 7: may be stored as one MULRK record
    const TXlsxCounts counts = CountXlsCells(w.Save(TWorkbookWriter::wfXls), 100);
    EXPECT_EQ(counts.cells, 5u);
    EXPECT_EQ(counts.sheets, 2u);
    EXPECT_GT(CountXlsCells(XlsArrayOverTheSheet(), 3000000).cells, 2000000u);
    const std::vector<uint8_t> noCompoundFile(4096, 0);
    EXPECT_THROW(CountXlsCells(noCompoundFile, 100), std::runtime_error);
}

}  // namespace
}  // namespace krv

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--open") == 0)
        return krv::OpenInChild(argv[2], argc > 3 ? argv[3] : nullptr, argc > 4 ? argv[4] : nullptr,
                                argc > 5 ? argv[5] : nullptr);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
