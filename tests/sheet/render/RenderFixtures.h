#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ExcelModel.h"
#include "GnmWorkbookEngine.h"

namespace krv::render {

// A workbook made by make_workbook.py: writer ("openpyxl", "xlsxwriter") and case name.
// Fails the test when the writer cannot run.
std::vector<uint8_t> MakeWorkbook(const std::string& writer, const std::string& name);
// A fixture file kept beside the script that made it.
std::vector<uint8_t> Fixture(const std::string& file);
// A workbook from another writer, kept in tests/sheet/writers (a path in there).
std::vector<uint8_t> WriterFile(const std::string& path);

// A workbook loaded as the screen loads it, with its first page rendered.
class TRendered {
public:
    explicit TRendered(const std::vector<uint8_t>& bytes);
    TExcelModel& Model() { return fModel; }
    const TExcelModel& Model() const { return fModel; }
    WorkbookEngine& Engine() { return *fEngine; }
    // 0xRRGGBB of a pixel of the picture.
    uint32_t Rgb(int x, int y) const;
    // Pixel edges of a cell (row, column from 1) on the picture: left, top, right, bottom
    // (exclusive); mirrored on a right-to-left sheet.
    int Left(int col) const;
    int Top(int row) const;
    int Right(int col) const;
    int Bottom(int row) const;
    // Pixel width of a column and height of a row.
    int ColPixels(int col) const { return Right(col) - Left(col); }
    int RowPixels(int row) const { return Bottom(row) - Top(row); }
    // Pixels of the picture clearly darker than white paper inside a cell (2 pixels in from
    // its edges), and all the pixels there.
    int Ink(int row, int col) const;
    std::vector<uint32_t> CellPixels(int row, int col) const;
    // The first and last pixel clearly darker than white paper on line y from x0 to x1
    // (exclusive), and in column x from y0 to y1; -1 for both when there is none.
    std::pair<int, int> DarkAcross(int y, int x0, int x1) const;
    std::pair<int, int> DarkDown(int x, int y0, int y1) const;
    // A number as the live value of a tag (by its place in the model's list), written into
    // its cells and rendered as the screen does it.
    void SetTag(size_t tag, double value);
    // The picture as a PNG file, for a look when a case fails.
    void Save(const std::string& path) const;

private:
    // From (x, y) along its line (across) or its column up to end (exclusive).
    std::pair<int, int> DarkRun(int x, int y, bool across, int end) const;
    std::unique_ptr<WorkbookEngine> fEngine;
    TExcelModel fModel;
};

// Counts the library's warnings and criticals while it lives.
class TLogCounter {
public:
    TLogCounter();
    ~TLogCounter();
    int Count() const;
    std::string Last() const;
};

}  // namespace krv::render
