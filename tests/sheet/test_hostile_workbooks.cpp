// Hostile workbooks go through the engine in a child process under a memory limit: each
// is a clean load failure or a load whose picture stays within one page, never a crash.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "../app/ZipBuilder.h"
#include "ExcelModel.h"
#include "GnmWorkbookEngine.h"
#include "WorkbookWriter.h"

extern char** environ;

namespace krv {
namespace {

// Address space of the child: the library with its plugins needs a few hundred MiB.
constexpr rlim_t kMemoryLimit = rlim_t{1536} << 20;
constexpr int kLoaded = 0, kRefused = 3;

// The child: loads the file as the screen does. Exit kLoaded, kRefused, or 1 on a picture
// larger than a page.
int OpenInChild(const char* path) {
    const rlimit lim{kMemoryLimit, kMemoryLimit};
    if (setrlimit(RLIMIT_AS, &lim) != 0) return 10;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    auto engine = MakeGnmWorkbookEngine();
    TExcelModel model(*engine);
    try {
        model.LoadFromStream(bytes);
    } catch (const std::runtime_error&) {
        return kRefused;
    }
    const TSheetImage& img = model.Image();
    return img.width <= 1588 && img.height <= 2246 ? kLoaded : 1;
}

std::string g_self;

// Runs the child on bytes; its wait status.
int RunChild(const std::vector<uint8_t>& bytes) {
    char path[] = "/tmp/krv-hostile-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return -1;
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return -1;
    close(fd);
    char* argv[] = {g_self.data(), const_cast<char*>("--open"), path, nullptr};
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, g_self.c_str(), nullptr, nullptr, argv, environ) == 0)
        waitpid(pid, &status, 0);
    unlink(path);
    return status;
}

std::string Sheet(const std::string& dimension, const std::string& cols, const std::string& rows) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<dimension ref=\"" +
           dimension + "\"/>" + cols + "<sheetData>" + rows + "</sheetData></worksheet>";
}

// A minimal XLSX around one sheet's XML.
std::vector<uint8_t> Xlsx(const std::string& sheetXml) {
    const std::string ct =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/"
        ">"
        "</Types>";
    const std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" "
        "Target=\"xl/workbook.xml\"/></Relationships>";
    const std::string wb =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const std::string wbRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/></Relationships>";
    return BuildZip({{"[Content_Types].xml", ct},
                     {"_rels/.rels", rels},
                     {"xl/workbook.xml", wb},
                     {"xl/_rels/workbook.xml.rels", wbRels},
                     {"xl/worksheets/sheet1.xml", sheetXml}});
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

}  // namespace
}  // namespace krv

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--open") == 0) return krv::OpenInChild(argv[2]);
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    krv::g_self.assign(self, static_cast<size_t>(n));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
