#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

class TXlsxColours;

// What one XLSX workbook may unpack to. A plant report of 10,000 rows unpacks to a few MB
// and holds about 100,000 cells.
struct TXlsxBudget {
    uint64_t unpackedBytes = uint64_t{64} << 20;
    uint64_t cells = 2'000'000;
    // Each sheet costs the engine about half a millisecond even when empty.
    uint64_t sheets = 1000;
    // An XLS sheet has 256 columns, each in one column record at most; the engine applies
    // every record column by column (a million records over the whole sheet took 15 s).
    uint64_t columnRecords = 256;
    // The engine checks each merged range against every one before it on its sheet:
    // 200,000 took it 78 s, 20,000 half a second. Counted in those checks, so that many
    // sheets of 20,000 cannot add up.
    uint64_t mergeChecks = uint64_t{20'000} * 19'999 / 2;
    // Cell formats, fonts, fills, borders, named styles, number formats, names and links: the
    // engine makes an object of each (12 million bare cell formats, 100 KB packed, took it
    // 3.5 GiB; 1.5 million links 38 s).
    uint64_t records = 200'000;
    // Freeing a workbook's comments takes the engine time that grows with their square:
    // 200,000 took 6 s, 900,000 two minutes.
    uint64_t comments = 20'000;
};

// What the parts of a package hold.
struct TXlsxCounts {
    uint64_t cells = 0;
    uint64_t sheets = 0;
    uint64_t columnRecords = 0;  // the most of one sheet (XLS)
    uint64_t mergeChecks = 0;    // merged ranges checked against each other (TXlsxBudget)
    uint64_t records = 0;        // formats, names and links (TXlsxBudget::records)
    uint64_t comments = 0;
};

// Raises std::runtime_error, with the text a screen shows, when counts are over the
// budget.
void CheckBudget(const TXlsxCounts& counts, const TXlsxBudget& budget);

// The package the spreadsheet engine reads in place of an XLSX file: every entry read
// against its declared size and the budgets (declared sizes are checked before anything
// is unpacked), and every XML part, whatever its name, in UTF-8 and through
// ConvertDateCells with the sheet rules and the colours of the package's theme. Entries
// are stored uncompressed. Raises std::runtime_error with the reason when the file is no
// readable package, holds what ConvertDateCells refuses or is over a budget.
std::vector<uint8_t> PrepareXlsx(const std::vector<uint8_t>& bytes, const TXlsxBudget& budget = {});

// One part's XML: adds its cells (elements "c", and the cells an array formula covers), its
// sheets (elements "sheet" of the workbook part), its merged ranges, its formats, names and
// links and its comments to `counts` and returns the XML with date
// cells turned into numbers and, in a worksheet, the reference written into every cell that
// leaves it out (it then follows the cell before) and the column settings merged into one
// element per run of columns; with colours, every colour element resolved by them; in a
// drawing or a chart, the namespace declarations of its elements made on its root as well
// (XmlNamespaceHoist.h); the same text when none. Raises std::runtime_error, and
// stops there, as soon as the counts pass the budget, and on a document type declaration,
// an array formula whose range cannot be read or a formula text far longer than
// spreadsheet programs allow.
std::string ConvertDateCells(std::string_view xml, bool date1904, TXlsxCounts& counts,
                             bool worksheet = false, const TXlsxBudget& budget = {},
                             const TXlsxColours* colours = nullptr);

// The date serial number of an ISO 8601 date and time ("2024-03-07T08:30:00Z", a date
// alone, a time alone) as it reads, without a time-zone shift; none when it is no such
// text or falls outside the date system.
std::optional<double> IsoDateSerial(std::string_view text, bool date1904);

}  // namespace krv
