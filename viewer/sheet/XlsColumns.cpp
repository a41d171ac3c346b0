// Compiled with QT_NO_KEYWORDS (GLib headers).
#include "XlsColumns.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>

#include <string>

namespace krv {

namespace {

constexpr uint16_t kBof = 0x0809, kEof = 0x000A, kFilePass = 0x002F, kFont = 0x0031,
                   kBoundSheet = 0x0085, kDefColWidth = 0x0055, kStandardWidth = 0x0099,
                   kColInfo = 0x007D;

uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(U16(p)) | (static_cast<uint32_t>(U16(p + 2)) << 16);
}

// One record of the stream.
struct TRecord {
    uint16_t id = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Walks records from an offset; false at the end of the bytes or a cut record.
class TRecords {
public:
    TRecords(const std::vector<uint8_t>& s, size_t at) : fS(s), fAt(at) {}
    bool Next(TRecord& r) {
        if (fAt > fS.size() || fS.size() - fAt < 4) return false;
        const size_t len = U16(&fS[fAt + 2]);
        if (fS.size() - fAt - 4 < len) return false;
        r = {U16(&fS[fAt]), fS.data() + fAt + 4, len};
        fAt += 4 + len;
        return true;
    }

private:
    const std::vector<uint8_t>& fS;
    size_t fAt;
};

// A BIFF8 short Unicode string (1-byte count, option byte, characters) as UTF-8.
std::string ShortString(const uint8_t* p, size_t size) {
    if (size < 2) return {};
    const size_t count = p[0];
    const bool wide = (p[1] & 0x01) != 0;
    p += 2;
    size -= 2;
    if (count * (wide ? 2 : 1) > size) return {};
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = wide ? U16(p + 2 * i) : p[i];
        if (c >= 0xD800 && c < 0xDC00 && wide && i + 1 < count) {
            const uint32_t low = U16(p + 2 * (i + 1));
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;  // unpaired
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The workbook stream of the compound file.
std::optional<std::vector<uint8_t>> WorkbookStream(const std::vector<uint8_t>& bytes) {
    GsfInput* input =
        gsf_input_memory_new(bytes.data(), static_cast<gsf_off_t>(bytes.size()), FALSE);
    if (input == nullptr) return std::nullopt;
    std::optional<std::vector<uint8_t>> out;
    GsfInfile* ole = gsf_infile_msole_new(input, nullptr);
    if (ole != nullptr) {
        GsfInput* stream = gsf_infile_child_by_name(ole, "Workbook");
        if (stream == nullptr) stream = gsf_infile_child_by_name(ole, "Book");
        if (stream != nullptr) {
            const gsf_off_t size = gsf_input_size(stream);
            // The stream cannot be larger than the file that holds it.
            if (size > 0 && static_cast<uint64_t>(size) <= bytes.size()) {
                std::vector<uint8_t> data(static_cast<size_t>(size));
                if (gsf_input_read(stream, data.size(), data.data()) != nullptr)
                    out = std::move(data);
            }
            g_object_unref(stream);
        }
        g_object_unref(ole);
    }
    g_object_unref(input);
    return out;
}

}  // namespace

std::optional<TBookColumns> ReadXlsColumns(const std::vector<uint8_t>& bytes) {
    const std::optional<std::vector<uint8_t>> stream = WorkbookStream(bytes);
    if (!stream) return std::nullopt;
    TBookColumns book;
    struct TSheetAt {
        uint32_t offset;
        std::string name;
    };
    std::vector<TSheetAt> sheets;
    std::optional<double> bookStandard;
    TRecords globals(*stream, 0);
    TRecord r;
    // BIFF8 only: its BOF says version 0x0600.
    if (!globals.Next(r) || r.id != kBof || r.size < 4 || U16(r.data) != 0x0600)
        return std::nullopt;
    bool font = false;
    while (globals.Next(r) && r.id != kEof) {
        switch (r.id) {
            case kFilePass:
                return std::nullopt;
            case kFont:
                if (!font && r.size >= 16) {
                    font = true;
                    book.fontPoints = U16(r.data) / 20.0;
                    book.fontName = ShortString(r.data + 14, r.size - 14);
                }
                break;
            case kBoundSheet:
                // Worksheets only (type byte 0); chart and macro sheets have no columns.
                if (r.size >= 8 && r.data[5] == 0)
                    sheets.push_back({U32(r.data), ShortString(r.data + 6, r.size - 6)});
                break;
            case kStandardWidth:
                if (r.size >= 2) bookStandard = U16(r.data) / 256.0;
                break;
            default:
                break;
        }
    }
    for (const TSheetAt& at : sheets) {
        TSheetColumns sheet;
        sheet.name = at.name;
        sheet.defaultChars = bookStandard;
        TRecords records(*stream, at.offset);
        if (!records.Next(r) || r.id != kBof) continue;
        // Embedded substreams (charts) sit between their own BOF and EOF.
        int depth = 1;
        while (depth > 0 && records.Next(r)) {
            if (r.id == kBof) {
                ++depth;
            } else if (r.id == kEof) {
                --depth;
            } else if (depth == 1) {
                if (r.id == kDefColWidth && r.size >= 2) {
                    sheet.baseChars = U16(r.data);
                } else if (r.id == kStandardWidth && r.size >= 2) {
                    sheet.defaultChars = U16(r.data) / 256.0;
                } else if (r.id == kColInfo && r.size >= 10) {
                    const uint16_t first = U16(r.data), last = U16(r.data + 2);
                    if (first <= last)
                        sheet.spans.push_back({first, last, U16(r.data + 4) / 256.0});
                }
            }
        }
        book.sheets.push_back(std::move(sheet));
    }
    return book;
}

}  // namespace krv
