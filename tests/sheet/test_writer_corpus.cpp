// The same report written by the programs people make workbooks with (writers/): each
// shows calculated results (whatever result the writer stored), at most 15 significant
// digits, and its dates, as LibreOffice shows the same file after a full recalculation.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ExcelModel.h"
#include "GnmWorkbookEngine.h"

namespace krv {
namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A report made now by the Python writer `writer`; empty when it could not be made.
std::vector<uint8_t> MadeByPython(const std::string& writer) {
    char dir[] = "/tmp/krv-corpus-XXXXXX";
    if (mkdtemp(dir) == nullptr) return {};
    const std::string out = std::string(dir) + "/report.xlsx";
    const std::string cmd = std::string(KRV_SYSTEM_PYTHON) + " " + KRV_WRITERS_DIR +
                            "/python/make_workbook.py " + writer + " " + out;
    const int status = std::system(cmd.c_str());
    std::vector<uint8_t> bytes;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) bytes = ReadFile(out);
    unlink(out.c_str());
    rmdir(dir);
    return bytes;
}

struct TWriterCase {
    const char* name;
    std::vector<uint8_t> (*make)();
};

const TWriterCase kWriters[] = {
    {"openpyxl", [] { return MadeByPython("openpyxl"); }},
    // Stores 0 as the result of every formula.
    {"xlsxwriter", [] { return MadeByPython("xlsxwriter"); }},
    {"exceljs", [] { return ReadFile(KRV_WRITERS_DIR "/exceljs/report.xlsx"); }},
    // Stores the date as an ISO 8601 text.
    {"sheetjs", [] { return ReadFile(KRV_WRITERS_DIR "/sheetjs/report.xlsx"); }},
    {"libreoffice_xlsx", [] { return ReadFile(KRV_WRITERS_DIR "/libreoffice/report.xlsx"); }},
    {"libreoffice_xls", [] { return ReadFile(KRV_WRITERS_DIR "/libreoffice/report.xls"); }},
};

void PrintTo(const TWriterCase& c, std::ostream* os) {
    *os << c.name;
}

class WriterCorpus : public ::testing::TestWithParam<TWriterCase> {};

TEST_P(WriterCorpus, ShowsCalculatedResultsDigitsAndDates) {
    const std::vector<uint8_t> bytes = GetParam().make();
    ASSERT_FALSE(bytes.empty()) << "the workbook could not be made or read";
    auto engine = MakeGnmWorkbookEngine();
    TExcelModel model(*engine);
    model.LoadFromStream(bytes);
    // Cells of column B and the text each shows.
    const struct {
        int row;
        const char* shown;
    } cells[] = {
        {2, "0.55"},        {3, "55"},
        {4, "1234.5678"},   {5, "55"},  // =B2*100
        {6, "6"},                       // =2*3
        {7, "1290.1178"},   {8, "2024-03-07 08:30"},
        {9, "0.3"},                         // =0.1+0.2
        {10, "78.4"},       {11, "235.2"},  // =B10*3
        {12, "2024-03-08"},                 // =B8+1
        {13, ""},                           // the tag cell, blank until its tag has a value
        {14, "-"},
    };
    EXPECT_EQ(engine->ShownText(1, 1, 1), "Plant report");
    for (const auto& c : cells) EXPECT_EQ(engine->ShownText(1, c.row, 2), c.shown) << "B" << c.row;

    // The tag cell is found and a live value drives its formula.
    ASSERT_EQ(model.Tags().size(), 1u);
    EXPECT_EQ(model.Tags()[0]->fTag, "[!PUMP_1]");
    engine->SetCellNumber(1, 13, 2, 78.4);
    engine->Recalc();
    EXPECT_EQ(engine->ShownText(1, 13, 2), "78.4");
    EXPECT_EQ(engine->ShownText(1, 14, 2), "235.2");
}

INSTANTIATE_TEST_SUITE_P(Writers, WriterCorpus, ::testing::ValuesIn(kWriters),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace krv
