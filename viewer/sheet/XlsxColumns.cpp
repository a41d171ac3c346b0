/*
 * Reads the column widths of an XLSX package. ReadXlsxColumns finds the workbook part through the
 * package relationships and takes the default font from the workbook's styles part. For each sheet
 * element, it follows the relationship id to the worksheet part. Only a growing prefix of that
 * part is read, and libxml2's streaming reader goes through it only until sheetData, so the cell
 * data is not parsed. Each sheet keeps its name even when its part cannot be found or read.
 */
#include "XlsxColumns.h"

#include <libxml/xmlreader.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "XlsxParts.h"
#include "XmlTree.h"

namespace krv {

namespace {

// Byte limits given to package.Read for the workbook part and the styles part.
constexpr size_t kMaxBookBytes = size_t{16} << 20;
constexpr size_t kMaxStylesBytes = size_t{32} << 20;
// Column settings come before the cells: the start of a worksheet part is read, more of
// it when the cells do not start within it, up to a bound that 16,384 columns fit well in.
constexpr size_t kFirstSheetHeadBytes = size_t{64} << 10;
// The prefix sizes tried are 64 KiB, 256 KiB, 1 MiB and 4 MiB, each four times the one before.
constexpr size_t kMaxSheetHeadBytes = size_t{4} << 20;

std::optional<double> Number(const std::string& s) {
    // Empty, partly numeric, infinite or NaN text gives none: "8.43" gives 8.43, "8.43pt" gives
    // none.
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

void ReadDefaultFont(const TXlsxParts& package, const std::string& book, TBookColumns& out) {
    const std::optional<std::string> part = package.Related(book, "/styles");
    const std::optional<std::string> text =
        part ? package.Read(*part, kMaxStylesBytes) : std::nullopt;
    xmlDoc* doc = text ? Parse(*text) : nullptr;
    if (doc == nullptr) return;
    // The first font under fonts is taken as the workbook's default.
    xmlNode* font = Child(Child(xmlDocGetRootElement(doc), "fonts"), "font");
    if (xmlNode* name = Child(font, "name")) out.fontName = Attr(name, "val").value_or("");
    if (xmlNode* size = Child(font, "sz"))
        out.fontPoints = Number(Attr(size, "val").value_or("")).value_or(0);
    xmlFreeDoc(doc);
}

// sheetFormatPr and cols of a worksheet, from the start of its part up to sheetData.
// False when the text ends (or breaks) before.
bool ReadSheetHead(const std::string& head, TSheetColumns& sheet) {
    // libxml2 takes the length as an int.
    if (head.size() > static_cast<size_t>(INT32_MAX)) return false;
    xmlTextReader* reader =
        xmlReaderForMemory(head.data(), static_cast<int>(head.size()), nullptr, nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (reader == nullptr) return false;
    bool reached = false;
    while (xmlTextReaderRead(reader) == 1) {
        if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT) continue;
        const char* name = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader));
        if (name == nullptr) continue;
        auto attr = [&](const char* a) {
            xmlChar* v = xmlTextReaderGetAttribute(reader, reinterpret_cast<const xmlChar*>(a));
            std::string s = v ? reinterpret_cast<const char*>(v) : "";
            xmlFree(v);
            return s;
        };
        // Stopping here keeps the reader out of the cell data; true tells the caller that the
        // prefix held the whole head.
        if (std::strcmp(name, "sheetData") == 0) {
            reached = true;
            break;
        }
        if (std::strcmp(name, "sheetFormatPr") == 0) {
            if (auto v = Number(attr("defaultColWidth")); v && *v > 0) sheet.defaultChars = *v;
            // A zero or negative default width is ignored; a base width of 0 is kept.
            if (auto v = Number(attr("baseColWidth")); v && *v >= 0) sheet.baseChars = *v;
        } else if (std::strcmp(name, "col") == 0) {
            const auto first = Number(attr("min")), last = Number(attr("max")),
                       width = Number(attr("width"));
            // min and max count from 1 up to 16384, and width is required; min 2 and max 5 are
            // stored as columns 1 to 4. The cast truncates fractional values.
            if (first && last && width && *first >= 1 && *last >= *first && *last <= 16384)
                sheet.spans.push_back(
                    {static_cast<int32_t>(*first) - 1, static_cast<int32_t>(*last) - 1, *width});
        }
    }
    xmlFreeTextReader(reader);
    return reached;
}

}  // namespace

std::optional<TBookColumns> ReadXlsxColumns(const std::vector<uint8_t>& xlsx) {
    TXlsxParts package(xlsx);
    if (!package.Ok()) return std::nullopt;
    // The relationship from the package root ("") to the workbook part.
    const std::optional<std::string> book = package.Related("", "/officeDocument");
    const std::optional<std::string> bookText =
        book ? package.Read(*book, kMaxBookBytes) : std::nullopt;
    xmlDoc* doc = bookText ? Parse(*bookText) : nullptr;
    // An unreadable workbook part gives none, since the sheets are found only through it.
    if (doc == nullptr) return std::nullopt;
    TBookColumns out;
    // book holds a value here, because doc exists only when bookText, and so book, did.
    ReadDefaultFont(package, *book, out);
    const std::vector<TXlsxParts::TRelationship> rels = package.Relationships(*book);
    const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const char* kStrictRelNs = "http://purl.oclc.org/ooxml/officeDocument/relationships";
    // The sheet elements under sheets, in document order; other siblings are passed over.
    for (xmlNode* s = Child(Child(xmlDocGetRootElement(doc), "sheets"), "sheet"); s; s = s->next) {
        if (!Named(s, "sheet")) continue;
        TSheetColumns sheet;
        sheet.name = Attr(s, "name").value_or("");
        std::string id = Attr(s, "id", kRelNs).value_or("");
        // Strict packages put r:id in the other namespace.
        if (id.empty()) id = Attr(s, "id", kStrictRelNs).value_or("");
        for (const auto& r : rels) {
            if (r.id != id) continue;
            // Reads 64 KiB first, and grows the prefix only while sheetData has not been reached
            // within it.
            for (size_t limit = kFirstSheetHeadBytes; limit <= kMaxSheetHeadBytes; limit *= 4) {
                const std::optional<std::string> head = package.ReadPrefix(r.target, limit);
                // An unreadable part leaves the sheet with its name alone.
                if (!head) break;
                TSheetColumns read;
                read.name = sheet.name;
                const bool whole = ReadSheetHead(*head, read);
                // The read is accepted when sheetData was reached, when the prefix came back
                // shorter than asked (nothing more to read), or at the last size, 4 MiB, with
                // whatever that head held.
                if (whole || head->size() < limit || limit * 4 > kMaxSheetHeadBytes) {
                    sheet = std::move(read);
                    break;
                }
            }
            // Only the first relationship with this id is used.
            break;
        }
        out.sheets.push_back(std::move(sheet));
    }
    xmlFreeDoc(doc);
    return out;
}

}  // namespace krv
