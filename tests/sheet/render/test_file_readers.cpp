// The readers that look into a workbook file before the engine does: what they take from
// real writers' files, and damaged files read within their bytes.
#include <random>

#include "RenderFixtures.h"
#include "XlsColumns.h"
#include "XlsxColumns.h"
#include "XlsxPackage.h"

namespace krv::render {
namespace {

TEST(FileReaders, ColumnsOfLibreOfficeFiles) {
    for (const char* name : {"libreoffice-sizes.xls", "libreoffice-sizes.xlsx"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = Fixture(name);
        const std::optional<TBookColumns> book =
            std::string(name).ends_with(".xls") ? ReadXlsColumns(bytes) : ReadXlsxColumns(bytes);
        ASSERT_TRUE(book.has_value());
        EXPECT_EQ(book->fontName, "Calibri");
        EXPECT_EQ(book->fontPoints, 11.0);
        ASSERT_EQ(book->sheets.size(), 1u);
        EXPECT_EQ(book->sheets[0].name, "Schicht \u00dcbersicht \U0001F4C8");
        // Column C holds 20 digits.
        bool c = false;
        for (const TColumnSpan& s : book->sheets[0].spans)
            if (s.first <= 2 && s.last >= 2) c = std::abs(s.chars - 20.0) < 0.01;
        EXPECT_TRUE(c);
    }
}

// The pass before the engine, which refuses what it cannot read.
void ReadPackage(const std::vector<uint8_t>& bytes) {
    try {
        (void)PrepareXlsx(bytes);
    } catch (const std::runtime_error&) {
    }
}

TEST(FileReaders, DamagedFilesAreReadWithinTheirBytes) {
    std::mt19937 rng(26);
    for (const char* name : {"libreoffice-sizes.xls", "libreoffice-sizes.xlsx",
                             "exceljs-report.xlsx", "xlsx-populate/colours.xlsx"}) {
        SCOPED_TRACE(name);
        const std::string file(name);
        const std::vector<uint8_t> whole =
            file.find('/') != std::string::npos ? WriterFile(file) : Fixture(file);
        for (size_t cut = 0; cut < whole.size(); cut += 97) {
            const std::vector<uint8_t> head(whole.begin(), whole.begin() + cut);
            (void)ReadXlsColumns(head);
            (void)ReadXlsxColumns(head);
            ReadPackage(head);
        }
        for (int round = 0; round < 60; ++round) {
            std::vector<uint8_t> noisy = whole;
            for (int i = 0; i < 8; ++i) noisy[rng() % noisy.size()] = static_cast<uint8_t>(rng());
            (void)ReadXlsColumns(noisy);
            (void)ReadXlsxColumns(noisy);
            ReadPackage(noisy);
        }
    }
}

}  // namespace
}  // namespace krv::render
