// Counts the cells of an XLS workbook from the record headers of its workbook stream.
#include "XlsCells.h"

#include <algorithm>
#include <stdexcept>

#include "XlsRecords.h"

namespace krv {

TXlsxCounts CountXlsCells(const std::vector<uint8_t>& bytes, uint64_t stopAt) {
    const std::optional<std::vector<uint8_t>> stream = XlsWorkbookStream(bytes);
    if (!stream) throw std::runtime_error("the workbook cannot be read");
    TXlsxCounts counts;
    uint64_t& cells = counts.cells;
    TXlsRecords records(*stream, 0);
    TXlsRecord r;
    // Substreams run from a BOF record to their EOF; a sheet's charts nest in it.
    int depth = 0;
    uint64_t columnRecords = 0, merged = 0;  // of the current substream
    while (cells <= stopAt && records.Next(r)) {
        const uint8_t* body = r.data;
        const size_t length = r.size;
        switch (r.id) {
            case 0x0809:  // BOF (BIFF5 to BIFF8, and BIFF2 to BIFF4)
            case 0x0009:
            case 0x0209:
            case 0x0409:
                if (depth++ == 0) columnRecords = merged = 0;
                break;
            case 0x000A:  // EOF
                if (depth > 0) --depth;
                break;
            case 0x007D:  // COLINFO
                if (depth == 1) {
                    ++columnRecords;
                    counts.columnRecords = std::max(counts.columnRecords, columnRecords);
                }
                break;
            case 0x0203:  // NUMBER
            case 0x027E:  // RK
            case 0x00FD:  // LABELSST
            case 0x0204:  // LABEL
            case 0x00D6:  // RSTRING
            case 0x0205:  // BOOLERR
            case 0x0006:  // FORMULA
            case 0x0406:
                ++cells;
                break;
            case 0x00E5:  // MERGEDCELLS: a count, then 8 bytes a range
                if (depth == 1 && length >= 2) {
                    const uint64_t n = (length - 2) / 8;  // each checked against those before
                    counts.mergeChecks += n * merged + n * (n - 1) / 2;
                    merged += n;
                }
                break;
            case 0x001C:  // NOTE
                ++counts.comments;
                break;
            case 0x00E0:  // XF
            case 0x0031:  // FONT
            case 0x041E:  // FORMAT
            case 0x0293:  // STYLE
            case 0x0018:  // NAME
            case 0x01B8:  // HLINK
                ++counts.records;
                break;
            case 0x0085:  // BOUNDSHEET
                ++counts.sheets;
                break;
            case 0x00BD:  // MULRK: row, first column, 6 bytes a cell, last column
                if (length >= 6) cells += (length - 6) / 6;
                break;
            case 0x0221:  // ARRAY: first and last row, first and last column
                if (length >= 6) {
                    const uint32_t r1 = XlsU16(body), r2 = XlsU16(body + 2);
                    const uint32_t c1 = body[4], c2 = body[5];
                    if (r2 >= r1 && c2 >= c1)
                        cells += (uint64_t{r2} - r1 + 1) * (uint64_t{c2} - c1 + 1) - 1;
                }
                break;
            default:
                break;
        }
    }
    return counts;
}

}  // namespace krv
