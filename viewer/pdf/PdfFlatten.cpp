#include "PdfFlatten.h"

#include <qpdf/Constants.h>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "DebugLog.h"

namespace krv {

bool FlattenAnnotations(std::string_view pdf, std::string& out) {
    try {
        QPDF doc;
        doc.setSuppressWarnings(true);
        doc.processMemoryFile("document", pdf.data(), pdf.size());
        QPDFPageDocumentHelper pages(doc);
        bool annotated = false;
        for (QPDFPageObjectHelper& page : pages.getAllPages()) {
            if (!page.getAnnotations().empty()) {
                annotated = true;
                break;
            }
        }
        if (!annotated) return false;
        QPDFAcroFormDocumentHelper(doc).generateAppearancesIfNeeded();
        pages.flattenAnnotations(0, an_invisible | an_hidden | an_no_view);
        QPDFWriter writer(doc);
        writer.setOutputMemory();
        // Shown only: an encrypted document is kept decrypted in memory.
        writer.setPreserveEncryption(false);
        writer.write();
        const std::shared_ptr<Buffer> bytes = writer.getBufferSharedPointer();
        out.assign(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
        return true;
    } catch (const std::exception& e) {
        DebugLog("PDF annotations not drawn in: %s", e.what());
        return false;
    }
}

}  // namespace krv
