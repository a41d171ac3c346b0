// Counts the cells of an XLS workbook with the compound-file reader of libgsf.
#include "XlsCells.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>

#include <stdexcept>

namespace krv {

namespace {

template <typename T>
struct TUnref {
    T* p;
    explicit TUnref(T* q) : p(q) {}
    ~TUnref() {
        if (p) g_object_unref(p);
    }
    TUnref(const TUnref&) = delete;
    TUnref& operator=(const TUnref&) = delete;
};

uint32_t Le16(const guint8* b) {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8;
}

}  // namespace

TXlsxCounts CountXlsCells(const std::vector<uint8_t>& bytes, uint64_t stopAt) {
    // The input reads the caller's bytes in place.
    TUnref<GsfInput> source(
        gsf_input_memory_new(bytes.data(), static_cast<gsf_off_t>(bytes.size()), FALSE));
    TUnref<GsfInfile> file(gsf_infile_msole_new(source.p, nullptr));
    if (file.p == nullptr) throw std::runtime_error("the workbook cannot be read");
    TUnref<GsfInput> stream(gsf_infile_child_by_name(file.p, "Workbook"));
    if (stream.p == nullptr) stream.p = gsf_infile_child_by_name(file.p, "Book");
    if (stream.p == nullptr) throw std::runtime_error("the workbook cannot be read");

    TXlsxCounts counts;
    uint64_t& cells = counts.cells;
    while (cells <= stopAt) {
        const guint8* head = gsf_input_read(stream.p, 4, nullptr);
        if (head == nullptr) break;
        const uint32_t type = Le16(head), length = Le16(head + 2);
        const guint8* body = length ? gsf_input_read(stream.p, length, nullptr) : head;
        if (body == nullptr) break;
        switch (type) {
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
            case 0x0085:  // BOUNDSHEET
                ++counts.sheets;
                break;
            case 0x00BD:  // MULRK: row, first column, 6 bytes a cell, last column
                if (length >= 6) cells += (length - 6) / 6;
                break;
            case 0x0221:  // ARRAY: first and last row, first and last column
                if (length >= 6) {
                    const uint32_t r1 = Le16(body), r2 = Le16(body + 2);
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
