#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace krv {

// Little-endian fields of BIFF records.
inline uint16_t XlsU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t XlsU32(const uint8_t* p) {
    return static_cast<uint32_t>(XlsU16(p)) | (static_cast<uint32_t>(XlsU16(p + 2)) << 16);
}

// One record of an XLS workbook stream.
struct TXlsRecord {
    uint16_t id = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Walks records from an offset; false at the end of the bytes or a cut record.
class TXlsRecords {
public:
    TXlsRecords(const std::vector<uint8_t>& s, size_t at) : fS(s), fAt(at) {}
    bool Next(TXlsRecord& r) {
        if (fAt > fS.size() || fS.size() - fAt < 4) return false;
        const size_t len = XlsU16(&fS[fAt + 2]);
        if (fS.size() - fAt - 4 < len) return false;
        r = {XlsU16(&fS[fAt]), fS.data() + fAt + 4, len};
        fAt += 4 + len;
        return true;
    }

private:
    const std::vector<uint8_t>& fS;
    size_t fAt;
};

// The workbook stream ("Workbook", or "Book" of older files) of an XLS compound file; none
// when the bytes hold no such stream. It is never larger than the file.
std::optional<std::vector<uint8_t>> XlsWorkbookStream(const std::vector<uint8_t>& bytes);

}  // namespace krv
