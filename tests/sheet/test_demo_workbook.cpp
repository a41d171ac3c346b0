// The demo plant's shift report as the demo server serves it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "DemoWorkbook.h"
#include "ExcelModel.h"
#include "GnmWorkbookEngine.h"

namespace krv {
namespace {

namespace fs = std::filesystem;
const fs::path kDataDir = KRV_DEMO_DATA;
const fs::path kProjectDir = kDataDir / "projects" / "DEMO";

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string rather
// than an error, so callers fail later on the content.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> ReadBytes(const fs::path& file) {
    const std::string s = ReadText(file);
    return {s.begin(), s.end()};
}

// What a workbook holds, as comparable text (its saver stamps times into the bytes).
std::string Content(WorkbookEngine& e) {
    // Writes each sheet's print area, then each stored cell's position, value kind, formula and
    // text. Leaving out the saved bytes keeps the timestamps the saver stamps from making two
    // equal workbooks differ.
    std::ostringstream out;
    for (int s = 1; s <= e.SheetCount(); ++s) {
        if (auto a = e.PrintArea(s)) out << "area " << a->r1 << a->c1 << a->r2 << a->c2 << "\n";
        for (const TStoredCell& c : e.StoredCells(s))
            out << s << ":" << c.row << ":" << c.col << " " << static_cast<int>(c.value.kind)
                << c.value.formula << " " << c.value.text << "\n";
    }
    return out.str();
}

// Compares what the workbook holds, not its bytes. A stale committed file is caught without
// needing the generator to give byte-identical output.
TEST(DemoWorkbook, CommittedWorkbookHoldsTheGeneratorsContent) {
    auto committed = MakeGnmWorkbookEngine();
    ASSERT_NO_THROW(committed->Open(ReadBytes(kProjectDir / demo::kDemoWorkbookName)))
        << "run krv-demo-workbook " << kProjectDir.string();
    auto generated = MakeGnmWorkbookEngine();
    generated->Open(demo::DemoWorkbookBytes());
    EXPECT_EQ(Content(*committed), Content(*generated))
        << demo::kDemoWorkbookName << " is stale: run krv-demo-workbook " << kProjectDir.string();
    // The menu file must list the report under the name it has after a tab.
    EXPECT_NE(ReadText(kProjectDir / "SYSTEM.KRVMENU").find("\tREPORT.XLSX"), std::string::npos);
}

TEST(DemoWorkbook, EveryTagHasALiveValueAndTheFormulasFollowThem) {
    // Tag names are the first tab-separated field of each line of the live data; empty lines and
    // lines starting with '#' are skipped.
    std::set<std::string> live;
    std::istringstream lines(ReadText(kDataDir / "live.tsv"));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#') live.insert(line.substr(0, line.find('\t')));

    auto engine = MakeGnmWorkbookEngine();
    TExcelModel model(*engine);
    model.LoadFromStream(ReadBytes(kProjectDir / demo::kDemoWorkbookName));
    ASSERT_GE(model.Tags().size(), 6u);
    // Every tag the model finds must have a live value, or the report would show "---" in the
    // demo.
    for (const auto& t : model.Tags()) EXPECT_TRUE(live.count(t->fTag)) << t->fTag;
    EXPECT_GT(model.Image().width, 0);

    // Loaded without values, the tag cells are blank and every line of the report says
    // "---": no sum of blanks reads 0.
    for (int row = 3; row <= 11; ++row) EXPECT_EQ(engine->ShownText(1, row, 2), "---") << row;

    // Sheet 2 holds the inputs the report on sheet 1 reads. Its B6 of 5.25 shows in the report's
    // B3, and with B7 of 3 the report's B5 shows 8.25.
    engine->SetCellNumber(2, 6, 2, 5.25);
    engine->SetCellNumber(2, 7, 2, 3);
    engine->SetCellText(2, 1, 2, "AUTO");
    engine->SetCellText(2, 8, 2, "OPEN");
    engine->SetCellNumber(2, 9, 2, 100);
    engine->Recalc();
    EXPECT_EQ(engine->ShownText(1, 3, 2), "5.25");
    EXPECT_EQ(engine->ShownText(1, 5, 2), "8.25");
    EXPECT_EQ(engine->ShownText(1, 9, 2), "OPEN");
    EXPECT_EQ(engine->ShownText(1, 10, 2), "100");
    EXPECT_EQ(engine->ShownText(1, 11, 2), "AUTO");

    // The report's pump flows: "---" without a state, the meter while the pump runs, none
    // while it is stopped; the total over both.
    EXPECT_EQ(engine->ShownText(1, 6, 2), "---");
    EXPECT_EQ(engine->ShownText(1, 8, 2), "---");
    struct Case {
        double state1, state2;
        const char *flow1, *flow2, *total;
    };
    // Each case sets both pump states and the two meters (12.5 and 6.5). A pump's flow shows its
    // meter while it runs and 0.0 while stopped, and the total sums both: states 5 and 6 give 12.5
    // + 6.5 = 19.0.
    for (const Case& c : {Case{3, 2, "12.5", "0.0", "12.5"}, Case{7, 8, "0.0", "6.5", "6.5"},
                          Case{5, 6, "12.5", "6.5", "19.0"}}) {
        engine->SetCellNumber(2, 2, 2, c.state1);
        engine->SetCellNumber(2, 3, 2, c.state2);
        engine->SetCellNumber(2, 4, 2, 12.5);
        engine->SetCellNumber(2, 5, 2, 6.5);
        engine->Recalc();
        EXPECT_EQ(engine->ShownText(1, 6, 2), c.flow1) << c.state1;
        EXPECT_EQ(engine->ShownText(1, 7, 2), c.flow2) << c.state2;
        EXPECT_EQ(engine->ShownText(1, 8, 2), c.total) << c.state1 << " " << c.state2;
    }
}

}  // namespace
}  // namespace krv
