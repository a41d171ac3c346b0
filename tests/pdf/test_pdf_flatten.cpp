// Annotations drawn into the pages: which documents change, what is left of their
// annotations, documents this step cannot read, and streams it leaves as they are.
#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "PdfFlatten.h"
#include "PdfWriter.h"

namespace krv {
namespace {

using test::AnnotatedPdf;
using test::TPdfAnnot;
using test::TPdfObject;

// Annotations left on the first page, or -1 when the document does not read.
int AnnotationsLeft(const std::string& pdf) {
    try {
        QPDF doc;
        doc.setSuppressWarnings(true);
        doc.processMemoryFile("out", pdf.data(), pdf.size());
        return static_cast<int>(
            QPDFPageDocumentHelper(doc).getAllPages().at(0).getAnnotations().size());
    } catch (const std::exception&) {
        return -1;
    }
}

struct FlattenCase {
    const char* name;
    std::string pdf;
    std::optional<bool> flattened;  // none: either, as long as nothing breaks
    int left;                       // annotations left on the page when flattened
};

TEST(PdfFlatten, Documents) {
    const std::string filled = AnnotatedPdf(TPdfAnnot::FilledField);
    const FlattenCase cases[] = {
        {"no annotations", AnnotatedPdf(TPdfAnnot::None), false, 0},
        {"filled field", filled, true, 0},
        {"field asking for an appearance", AnnotatedPdf(TPdfAnnot::FieldWithoutAppearance), true,
         0},
        {"check box", AnnotatedPdf(TPdfAnnot::CheckBoxOn), true, 0},
        {"square", AnnotatedPdf(TPdfAnnot::Square), true, 0},
        {"hidden square", AnnotatedPdf(TPdfAnnot::HiddenSquare), true, 0},
        {"filled field in object streams", test::WithObjectStreams(filled), true, 0},
        {"not a PDF", "<html>not found</html>", false, 0},
        {"empty", "", false, 0},
        {"cut in half", filled.substr(0, filled.size() / 2), std::nullopt, 0},
    };
    for (const FlattenCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "untouched";
        const bool flattened = FlattenAnnotations(c.pdf, out);
        if (c.flattened) {
            EXPECT_EQ(flattened, *c.flattened);
        }
        if (flattened) {
            EXPECT_EQ(AnnotationsLeft(out), c.left);
        } else {
            EXPECT_EQ(out, "untouched");
        }
    }
}

std::string Compressed(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 9);
    out.resize(size);
    return out;
}

// Streams are copied as they are, not decoded to be compressed again: a few KB of nested
// filters hold terabytes (a page content of 1 GiB in 2.5 KB took 5 s to decode).
TEST(PdfFlatten, CopiesStreamsAsTheyAre) {
    std::string content;
    for (int i = 0; i < (1 << 20); ++i) content += "0 0 m\n";
    const std::string packed = Compressed(Compressed(content));
    const std::vector<TPdfObject> objects = {
        {"<< /Type /Catalog /Pages 2 0 R >>", ""},
        {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", ""},
        {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R /Annots [5 0 R] "
         ">>",
         ""},
        {"<< /Filter [/FlateDecode /FlateDecode] >>", packed},
        {"<< /Type /Annot /Subtype /Square /Rect [10 10 30 30] /F 4 /AP << /N 6 0 R >> >>", ""},
        {"<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] >>", "0 0 1 rg 0 0 20 20 re f"},
    };
    std::string out;
    ASSERT_TRUE(FlattenAnnotations(test::WritePdf(objects), out));
    EXPECT_EQ(AnnotationsLeft(out), 0);
    EXPECT_NE(out.find(packed), std::string::npos) << "the page content was written anew";
}

}  // namespace
}  // namespace krv
