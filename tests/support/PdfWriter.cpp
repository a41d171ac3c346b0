/*
 * Builds small PDF fixtures as text. WritePdf numbers the given objects from 1, adds each stream's
 * /Length, and ends the file with a cross-reference table and a trailer whose root is object 1.
 * AnnotatedPdf assembles a one-page document with a blue square in its content and, depending on
 * the TPdfAnnot value, a form field or square annotation with its appearance streams, then hands
 * that list to WritePdf. WithObjectStreams rewrites such a file through qpdf.
 */
#include "PdfWriter.h"

#include <cstdio>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

namespace krv::test {

std::string WritePdf(const std::vector<TPdfObject>& objects) {
    // The second line carries bytes above 127, so readers treat the file as binary.
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object header is written, and offsets are pushed in
        // object order, so xref entry k points at object k.
        offsets.push_back(out.size());
        const TPdfObject& o = objects[i];
        out += std::to_string(i + 1) + " 0 obj\n";
        if (o.stream.empty()) {
            out += o.dict;
        } else {
            // The dictionary's closing ">>" gets the stream's length before it.
            std::string dict = o.dict;
            // Inserted before the last ">>", which closes the outer dictionary even when inner
            // ones nest; "<< >>" with the 25-byte content stream becomes "<<  /Length 25 >>".
            dict.insert(dict.rfind(">>"), " /Length " + std::to_string(o.stream.size()) + " ");
            out += dict + "\nstream\n" + o.stream + "\nendstream";
        }
        out += "\nendobj\n";
    }
    // startxref must give the offset of the "xref" keyword, so it is taken before the table is
    // appended.
    const size_t xref = out.size();
    // Entry 0 is the head of the free list and is counted, so five objects give "0 6".
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char line[24];
        // Each entry is exactly 20 bytes: a ten-digit offset, space, five-digit generation, space,
        // n, space, newline. The 24-byte buffer holds that plus the terminator.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    // /Size counts entry 0 as well, matching the xref count.
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string AnnotatedPdf(TPdfAnnot annot) {
    // 1 catalog, 2 pages, 3 page, 4 content, 5 font, 6 annotation, 7 and 8 its appearances.
    const bool field = annot == TPdfAnnot::FilledField ||
                       annot == TPdfAnnot::FieldWithoutAppearance || annot == TPdfAnnot::CheckBoxOn;
    std::string catalog = "<< /Type /Catalog /Pages 2 0 R";
    // Only field annotations get an /AcroForm, whose /DR maps /Helv to font object 5 for laying
    // out field text.
    if (field) {
        catalog +=
            " /AcroForm << /Fields [6 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 5 0 "
            "R >> >>";
        // With no appearance stream, the viewer is asked to build one from /V and /DA.
        if (annot == TPdfAnnot::FieldWithoutAppearance) catalog += " /NeedAppearances true";
        catalog += " >>";
    }
    catalog += " >>";
    // For None the page lists no annotation, and only five objects are written.
    const std::string annots = annot == TPdfAnnot::None ? "" : " /Annots [6 0 R]";
    std::vector<TPdfObject> objects = {
        {catalog, ""},
        {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", ""},
        {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Resources << /Font << /Helv 5 0 "
         "R >> >> /Contents 4 0 R" +
             annots + " >>",
         ""},
        {"<< >>", "0 0 1 rg 10 10 20 20 re f"},
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>", ""},
    };
    // The shared start of each appearance XObject; each case appends its /BBox rectangle and
    // closes the dictionary.
    const std::string form =
        "<< /Type /XObject /Subtype /Form /Resources << /Font << /Helv 5 0 R "
        ">> >> /BBox ";
    switch (annot) {
        case TPdfAnnot::None:
            break;
        case TPdfAnnot::FilledField:
            // Object 6 is the widget, and its /AP /N names object 7, which is pushed next. The
            // push order must match the numbers used in these dictionaries.
            objects.push_back(
                {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Filled) "
                 "/DA (/Helv 18 Tf 0 g) /F 4 /P 3 0 R /Rect [50 200 250 230] /AP "
                 "<< /N 7 0 R >> >>",
                 ""});
            // The 200 x 30 box matches /Rect 50 200 250 230, so the appearance maps one to one
            // onto the field.
            objects.push_back({form + "[0 0 200 30] >>",
                               "1 1 0.6 rg 0 0 200 30 re f /Tx BMC q BT /Helv 18 Tf 0 g 4 8 Td "
                               "(Filled) Tj ET Q EMC"});
            break;
        case TPdfAnnot::FieldWithoutAppearance:
            objects.push_back(
                {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Typed) "
                 "/DA (/Helv 18 Tf 0 g) /F 4 /P 3 0 R /Rect [50 200 250 230] >>",
                 ""});
            break;
        case TPdfAnnot::CheckBoxOn:
            // /AS /Yes selects the on appearance, object 7; object 8 is the off one.
            objects.push_back(
                {"<< /Type /Annot /Subtype /Widget /FT /Btn /T (ok) /V /Yes /AS "
                 "/Yes /F 4 /P 3 0 R /Rect [50 200 80 230] /AP << /N << /Yes 7 0 R "
                 "/Off 8 0 R >> >> >>",
                 ""});
            objects.push_back({form + "[0 0 30 30] >>", "0 0 1 rg 0 0 30 30 re f"});
            objects.push_back({form + "[0 0 30 30] >>", "1 1 1 rg 0 0 30 30 re f"});
            break;
        case TPdfAnnot::Square:
        case TPdfAnnot::HiddenSquare: {
            const bool hidden = annot == TPdfAnnot::HiddenSquare;
            // Flag 2 is the hidden bit and 4 the print bit. A hidden square drawn anyway would
            // show green rather than red.
            objects.push_back({std::string("<< /Type /Annot /Subtype /Square /F ") +
                                   (hidden ? "2" : "4") +
                                   " /Rect [300 50 360 110] /C [1 0 0] /AP << /N 7 0 R >> >>",
                               ""});
            objects.push_back({form + "[0 0 60 60] >>",
                               hidden ? "0 1 0 rg 0 0 60 60 re f" : "1 0 0 rg 0 0 60 60 re f"});
            break;
        }
    }
    return WritePdf(objects);
}

std::string WithObjectStreams(const std::string& pdf) {
    QPDF doc;
    doc.processMemoryFile("fixture", pdf.data(), pdf.size());
    QPDFWriter writer(doc);
    // Output goes to a memory buffer, which is read back after write() through the shared buffer
    // pointer.
    writer.setOutputMemory();
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.setCompressStreams(true);
    writer.write();
    const auto bytes = writer.getBufferSharedPointer();
    // The length comes from getSize, so bytes after an embedded zero are kept.
    return std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
}

}  // namespace krv::test
