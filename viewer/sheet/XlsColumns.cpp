// Compiled with QT_NO_KEYWORDS (GLib headers).
#include "XlsColumns.h"

#include <string>

#include "Utf8.h"
#include "XlsRecords.h"

namespace krv {

namespace {

// The record ids the reader acts on; records of any other id are passed over in both loops.
constexpr uint16_t kBof = 0x0809, kEof = 0x000A, kFilePass = 0x002F, kFont = 0x0031,
                   kBoundSheet = 0x0085, kDefColWidth = 0x0055, kStandardWidth = 0x0099,
                   kColInfo = 0x007D;

// A BIFF8 short Unicode string (1-byte count, option byte, characters) as UTF-8.
std::string ShortString(const uint8_t* p, size_t size) {
    // Too short for the count and the option byte gives the empty string, as does a count larger
    // than the bytes left.
    if (size < 2) return {};
    const size_t count = p[0];
    // Bit 0 of the option byte chooses two bytes per character (UTF-16LE) over one byte whose
    // value is the code point.
    const bool wide = (p[1] & 0x01) != 0;
    p += 2;
    size -= 2;
    // The whole run is checked before anything is read: a count of 5 with wide set needs 10 bytes.
    if (count * (wide ? 2 : 1) > size) return {};
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = wide ? XlsU16(p + 2 * i) : p[i];
        // A high surrogate followed by a low one joins into one code point: D83D then DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and i skips the low half.
        if (c >= 0xD800 && c < 0xDC00 && wide && i + 1 < count) {
            const uint32_t low = XlsU16(p + 2 * (i + 1));
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;  // unpaired
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace

// Two passes over the stream: the globals, up to their EOF, give the default font, the standard
// width and each worksheet's offset; then each worksheet's own records are walked from that
// offset.
std::optional<TBookColumns> ReadXlsColumns(const std::vector<uint8_t>& bytes) {
    const std::optional<std::vector<uint8_t>> stream = XlsWorkbookStream(bytes);
    if (!stream) return std::nullopt;
    TBookColumns book;
    struct TSheetAt {
        uint32_t offset;
        std::string name;
    };
    std::vector<TSheetAt> sheets;
    // The globals' STANDARDWIDTH, which each sheet starts from until its own record replaces it.
    std::optional<double> bookStandard;
    TXlsRecords globals(*stream, 0);
    TXlsRecord r;
    // BIFF8 only: its BOF says version 0x0600.
    if (!globals.Next(r) || r.id != kBof || r.size < 4 || XlsU16(r.data) != 0x0600)
        return std::nullopt;
    // Only the first FONT record long enough to read counts; later ones are skipped.
    bool font = false;
    while (globals.Next(r) && r.id != kEof) {
        switch (r.id) {
            // An encrypted workbook gives none instead of widths read from encrypted bytes.
            case kFilePass:
                return std::nullopt;
            case kFont:
                if (!font && r.size >= 16) {
                    font = true;
                    // The height is in twentieths of a point (220 gives 11.0); the name starts at
                    // byte 14.
                    book.fontPoints = XlsU16(r.data) / 20.0;
                    book.fontName = ShortString(r.data + 14, r.size - 14);
                }
                break;
            // The record's first four bytes are the stream offset of the sheet's BOF; its name
            // starts at byte 6.
            case kBoundSheet:
                // Worksheets only (type byte 0); chart and macro sheets have no columns.
                if (r.size >= 8 && r.data[5] == 0)
                    sheets.push_back({XlsU32(r.data), ShortString(r.data + 6, r.size - 6)});
                break;
            case kStandardWidth:
                // The width is in 1/256 of a character: 2340 gives 9.140625.
                if (r.size >= 2) bookStandard = XlsU16(r.data) / 256.0;
                break;
            default:
                break;
        }
    }
    // Sheets follow BOUNDSHEET order; a sheet whose offset does not lead to a BOF is left out, so
    // book.sheets can be shorter than the list.
    for (const TSheetAt& at : sheets) {
        TSheetColumns sheet;
        sheet.name = at.name;
        sheet.defaultChars = bookStandard;
        TXlsRecords records(*stream, at.offset);
        if (!records.Next(r) || r.id != kBof) continue;
        // Embedded substreams (charts) sit between their own BOF and EOF.
        int depth = 1;
        // Ends at the EOF that matches the sheet's BOF, or when the records run out or one is cut.
        while (depth > 0 && records.Next(r)) {
            if (r.id == kBof) {
                ++depth;
            } else if (r.id == kEof) {
                --depth;
            } else if (depth == 1) {
                if (r.id == kDefColWidth && r.size >= 2) {
                    // DEFCOLWIDTH holds whole characters, unscaled.
                    sheet.baseChars = XlsU16(r.data);
                } else if (r.id == kStandardWidth && r.size >= 2) {
                    sheet.defaultChars = XlsU16(r.data) / 256.0;
                } else if (r.id == kColInfo && r.size >= 10) {
                    const uint16_t first = XlsU16(r.data), last = XlsU16(r.data + 2);
                    // Bytes 0, 2 and 4 hold first, last and width; a reversed range is dropped.
                    // For example, 2, 5 and 3072 give columns 2 to 5 at 12 characters.
                    if (first <= last)
                        sheet.spans.push_back({first, last, XlsU16(r.data + 4) / 256.0});
                }
            }
        }
        // A sheet whose records break off is still kept with whatever was read before the break.
        book.sheets.push_back(std::move(sheet));
    }
    return book;
}

}  // namespace krv
