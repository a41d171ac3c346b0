// Annotations drawn into the pages: which documents change, what is left of their
// annotations, and documents this step cannot read.
#include <gtest/gtest.h>

#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "PdfFlatten.h"
#include "PdfWriter.h"

namespace krv {
namespace {

using test::AnnotatedPdf;
using test::TPdfAnnot;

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

}  // namespace
}  // namespace krv
