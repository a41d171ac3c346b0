#pragma once

#include <zlib.h>

#include <string>
#include <vector>

#include "../app/ZipBuilder.h"

namespace krv {

// The XML of one sheet around its rows.
inline std::string SheetXml(const std::string& rows, const std::string& before = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
           before + "<sheetData>" + rows + "</sheetData></worksheet>";
}

// The parts of a minimal XLSX around one sheet's XML (the last part); `styles` is a styles
// part when not empty, `workbookPr` goes into the workbook part (date1904="1") and `names`
// after its sheets (definedNames).
inline std::vector<TZipItem> XlsxParts(const std::string& sheetXml, const std::string& styles = {},
                                       const std::string& workbookPr = {},
                                       const std::string& names = {}) {
    const std::string ct =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/"
        ">"
        "<Override PartName=\"/xl/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "</Types>";
    const std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" "
        "Target=\"xl/workbook.xml\"/></Relationships>";
    const std::string wb =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
        (workbookPr.empty() ? std::string() : "<workbookPr " + workbookPr + "/>") +
        "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>" + names + "</workbook>";
    const std::string wbRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/>" +
        std::string(styles.empty() ? ""
                                   : "<Relationship Id=\"rId2\" "
                                     "Type=\"http://schemas.openxmlformats.org/officeDocument/"
                                     "2006/relationships/styles\" Target=\"styles.xml\"/>") +
        "</Relationships>";
    std::vector<TZipItem> items = {{"[Content_Types].xml", ct},
                                   {"_rels/.rels", rels},
                                   {"xl/workbook.xml", wb},
                                   {"xl/_rels/workbook.xml.rels", wbRels}};
    if (!styles.empty()) items.push_back({"xl/styles.xml", styles});
    items.push_back({"xl/worksheets/sheet1.xml", sheetXml});
    return items;
}

// The parts with one of them renamed within its folder ("xl/worksheets/sheet1.xml" to
// "sheet1.txt"), its relationships part with it, and the relationships and content types
// that name it.
inline std::vector<TZipItem> RenamePart(std::vector<TZipItem> items, const std::string& part,
                                        const std::string& newName) {
    const size_t slash = part.rfind('/') + 1;
    const std::string folder = part.substr(0, slash), name = part.substr(slash);
    for (TZipItem& it : items) {
        if (it.name == part) it.name = folder + newName;
        if (it.name == folder + "_rels/" + name + ".rels")
            it.name = folder + "_rels/" + newName + ".rels";
        if (!it.name.ends_with(".rels") && it.name != "[Content_Types].xml") continue;
        for (size_t at = it.content.find(name); at != std::string::npos;
             at = it.content.find(name, at + newName.size()))
            it.content.replace(at, name.size(), newName);
    }
    return items;
}

// An ASCII text as UTF-16: little-endian with its byte-order mark, or big-endian without one.
inline std::string Utf16(const std::string& latin1, bool bigEndian = false) {
    std::string out = bigEndian ? "" : "\xFF\xFE";
    for (char c : latin1) {
        out += bigEndian ? '\0' : c;
        out += bigEndian ? c : '\0';
    }
    return out;
}

// Raw deflate of `in` ending with `flush` (Z_FULL_FLUSH leaves a point to append at); in a
// gzip stream with `gzip`.
inline std::string Deflate(const std::string& in, int flush, bool gzip = false) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, gzip ? 16 + MAX_WBITS : -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(in.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, flush);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

inline std::string Gzip(const std::string& text) {
    return Deflate(text, Z_FINISH, true);
}

inline std::vector<uint8_t> Xlsx(const std::string& sheetXml, const std::string& styles = {},
                                 const std::string& workbookPr = {},
                                 const std::string& names = {}) {
    return BuildZip(XlsxParts(sheetXml, styles, workbookPr, names));
}

// A styles part whose cell format 1 shows numbers with `format`.
inline std::string StylesWithFormat(const std::string& format) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"" +
           format +
           "\"/></numFmts>"
           "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
           "<fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
           "<borders count=\"1\"><border/></borders>"
           "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
           "borderId=\"0\"/></cellStyleXfs>"
           "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
           "xfId=\"0\"/><xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
           "applyNumberFormat=\"1\"/></cellXfs></styleSheet>";
}

// A log of `rows` rows with running totals (A = 1, B = A*2, C = SUM($B$1:B)): every total
// reads every row above it, so the calculation at open grows with the square of the rows
// (about a second for 5,000).
inline std::vector<uint8_t> RunningTotalsXlsx(int rows) {
    std::string xml;
    for (int r = 1; r <= rows; ++r) {
        const std::string n = std::to_string(r);
        xml += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>1</v></c><c r=\"B" + n + "\"><f>A" + n +
               "*2</f></c><c r=\"C" + n + "\"><f>SUM($B$1:B" + n + ")</f></c></row>";
    }
    return Xlsx(SheetXml(xml));
}

}  // namespace krv
