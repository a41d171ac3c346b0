#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "WorkbookEngine.h"

namespace krv {

// Builds workbooks with the spreadsheet library and saves them as XLSX or XLS (BIFF8),
// so that tests and the demo need no stored binary workbook.
class TWorkbookWriter {
public:
    enum TFormat { wfXlsx, wfXls };

    // Sheets named Sheet1, Sheet2, ...
    explicit TWorkbookWriter(int sheets = 1);
    ~TWorkbookWriter();
    TWorkbookWriter(const TWorkbookWriter&) = delete;
    TWorkbookWriter& operator=(const TWorkbookWriter&) = delete;

    // As typed into the cell: "=..." is a formula, a number text a number.
    void SetInput(int sheet, int row, int col, const std::string& input);
    // A text constant, whatever it looks like.
    void SetText(int sheet, int row, int col, const std::string& text);
    void SetPrintArea(int sheet, const TCellRange& area);
    void SetColWidth(int sheet, int col, double points);
    void SetRowHeight(int sheet, int row, double points);
    void HideCol(int sheet, int col);
    void HideRow(int sheet, int row);
    void Merge(int sheet, const TCellRange& range);
    // A number format ("0.00") and a solid background (0xRRGGBB) over a range.
    void SetFormat(int sheet, const TCellRange& range, const std::string& format);
    void SetBackground(int sheet, const TCellRange& range, uint32_t rgb);
    void SetActiveSheet(int sheet);
    // The sheet runs from right to left.
    void SetRightToLeft(int sheet);

    std::vector<uint8_t> Save(TFormat format) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> fImpl;
};

}  // namespace krv
