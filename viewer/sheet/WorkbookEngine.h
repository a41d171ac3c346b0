#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace krv {

// A block of cells; rows and columns count from 1, both ends included.
struct TCellRange {
    int32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    bool operator==(const TCellRange&) const = default;
};

enum class TCellKind : uint8_t { ckEmpty, ckNumber, ckText, ckBool, ckError };

// What a cell holds.
struct TCellValue {
    TCellKind kind = TCellKind::ckEmpty;
    bool formula = false;  // the value is a formula's result, not a constant
    double number = 0.0;   // ckNumber, ckBool
    std::string text;      // ckText: the plain text (UTF-8); ckError: the error's text
};

// A stored cell of a sheet.
struct TStoredCell {
    int32_t row = 0, col = 0;
    TCellValue value;
};

// Pixels the engine draws into: 32-bit premultiplied ARGB in native byte order.
struct TPixelTarget {
    uint32_t* bits = nullptr;
    int32_t width = 0, height = 0;
    int32_t stride = 0;  // bytes per line
};

// A spreadsheet engine holding one workbook. Sheets count from 1. Engines are not
// thread-safe: one thread at a time calls them (the window's, or a screen's worker during
// its job). Failures raise std::runtime_error.
class WorkbookEngine {
public:
    virtual ~WorkbookEngine() = default;

    // Replaces the workbook with the XLS or XLSX one in bytes (told apart by the content).
    // Raises when the bytes hold no readable workbook; no workbook is open then.
    virtual void Open(const std::vector<uint8_t>& bytes) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    virtual int SheetCount() const = 0;
    virtual int ActiveSheet() const = 0;
    virtual void SetActiveSheet(int sheet) = 0;
    // The screens' page setup on the active sheet: A2 portrait at 100 %, margins and
    // header/footer edges 0, no centring, no fit to pages, header and footer texts cleared.
    virtual void SetupPage() = 0;
    // Width and height in points of a page of the active sheet.
    virtual void PageSize(double& width, double& height) const = 0;

    // The sheet's print area; none when it has none.
    virtual std::optional<TCellRange> PrintArea(int sheet) const = 0;
    // Rows in use; columns in use, counting columns that are only formatted.
    virtual int RowCount(int sheet) const = 0;
    virtual int ColCount(int sheet) const = 0;
    // Sizes in points, 0 when the row or column is hidden.
    virtual double RowHeight(int sheet, int row) const = 0;
    virtual double ColWidth(int sheet, int col) const = 0;
    virtual std::vector<TCellRange> MergedRanges(int sheet) const = 0;
    // The sheet runs from right to left: its first column at the right.
    virtual bool RightToLeft(int /*sheet*/) const { return false; }

    // Every stored cell of a sheet, by row, then by column.
    virtual std::vector<TStoredCell> StoredCells(int sheet) const = 0;
    virtual TCellValue CellValue(int sheet, int row, int col) const = 0;
    // The cell's text as its format shows it.
    virtual std::string ShownText(int sheet, int row, int col) const = 0;

    // Writes keep the cell's format; an empty text blanks the cell.
    virtual void SetCellText(int sheet, int row, int col, const std::string& text) = 0;
    virtual void SetCellNumber(int sheet, int row, int col, double value) = 0;
    virtual void Recalc() = 0;

    // Draws the range of the active sheet at 96 dots per inch, its top-left corner at the
    // target's origin, over what the target holds. A right-to-left sheet is mirrored as
    // spreadsheet programs show it: its first column at the target's right edge, the
    // others leftwards.
    virtual void Render(const TCellRange& range, const TPixelTarget& target) = 0;
};

}  // namespace krv
