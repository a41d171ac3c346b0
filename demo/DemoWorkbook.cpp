#include "DemoWorkbook.h"

#include <fstream>
#include <stdexcept>
#include <string>

#include "WorkbookWriter.h"

namespace krv::demo {

std::vector<uint8_t> DemoWorkbookBytes() {
    TWorkbookWriter w(2);
    w.SetText(1, 1, 1, "Korvane Demo Plant - shift report");
    w.SetBackground(1, {1, 1, 1, 3}, 0xC5CDD5);
    struct TRow {
        const char* caption;
        const char* input;  // a tag or a formula
        const char* format;
    };
    // Every tag is read on the second sheet and shown here through a formula that says
    // "---" while it has no value (a tag cell without a value is blank, and a sum of blanks
    // would read 0).
    const TRow rows[] = {
        {"Tank 1 level (m)", "=IF(ISNUMBER(Sheet2!B6),Sheet2!B6,\"---\")", "0.00"},
        {"Tank 2 level (m)", "=IF(ISNUMBER(Sheet2!B7),Sheet2!B7,\"---\")", "0.00"},
        {"Levels T1 + T2 (m)", "=IFERROR(B3+B4,\"---\")", "0.00"},
        // A stopped pump delivers nothing, whatever its meter reads; "---" until its state
        // is known.
        {"Pump 1 flow (m3/h)", "=IF(ISNUMBER(Sheet2!B2),IF(Sheet2!B2<=5,Sheet2!B4,0),\"---\")",
         "0.0"},
        {"Pump 2 flow (m3/h)", "=IF(ISNUMBER(Sheet2!B3),IF(Sheet2!B3>5,Sheet2!B5,0),\"---\")",
         "0.0"},
        {"Total flow (m3/h)", "=IFERROR(B6+B7,\"---\")", "0.0"},
        {"Valve", "=IF(Sheet2!B8=\"\",\"---\",Sheet2!B8)", "General"},
        {"Batches", "=IF(ISNUMBER(Sheet2!B9),Sheet2!B9,\"---\")", "0"},
        {"Mode", "=IF(Sheet2!B1=\"\",\"---\",Sheet2!B1)", "General"},
    };
    int r = 3;
    for (const TRow& row : rows) {
        w.SetText(1, r, 1, row.caption);
        if (row.input[0] == '=') {
            w.SetInput(1, r, 2, row.input);
            w.SetBackground(1, {r, 2, r, 2}, 0xFFF2CC);
        } else {
            w.SetText(1, r, 2, row.input);
        }
        w.SetFormat(1, {r, 2, r, 2}, row.format);
        ++r;
    }
    w.SetColWidth(1, 1, 150);
    w.SetColWidth(1, 2, 90);
    w.SetColWidth(1, 3, 40);
    w.SetPrintArea(1, {1, 1, r, 3});
    // The tags on the second sheet.
    const char* const tags[][2] = {{"Mode", "[!MODE]"},
                                   {"Pump 1 state", "[!PUMP_1]"},
                                   {"Pump 2 state", "[!PUMP_2]"},
                                   {"Pump 1 meter (m3/h)", "[!PUMP_1.FLOW]"},
                                   {"Pump 2 meter (m3/h)", "[!PUMP_2.FLOW]"},
                                   {"Tank 1 level (m)", "[!TANK_1.LEVEL]"},
                                   {"Tank 2 level (m)", "[!TANK_2.LEVEL]"},
                                   {"Valve", "[!VALVE_1]"},
                                   {"Batches", "[!BATCH_COUNT]"}};
    for (int i = 0; i < 9; ++i) {
        w.SetText(2, 1 + i, 1, tags[i][0]);
        w.SetText(2, 1 + i, 2, tags[i][1]);
    }
    return w.Save(TWorkbookWriter::wfXlsx);
}

void WriteDemoWorkbook(const std::filesystem::path& dir) {
    const std::vector<uint8_t> bytes = DemoWorkbookBytes();
    const std::filesystem::path target = dir / kDemoWorkbookName;
    const std::filesystem::path temp = dir / (std::string(kDemoWorkbookName) + ".tmp");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) throw std::runtime_error("cannot write " + temp.string());
    }
    std::filesystem::rename(temp, target);
}

}  // namespace krv::demo
