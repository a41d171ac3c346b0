#include "PdfFlatten.h"

#include <qpdf/Constants.h>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "DebugLog.h"

namespace krv {

namespace {

// The appearances qpdf makes for fields are filters on their streams, which a writer that
// copies streams as they are leaves out: they are written into the streams here. Only plain
// streams, whose data is as long as the file holds, are read so.
void WriteMadeAppearances(QPDFPageDocumentHelper& pages) {
    for (QPDFPageObjectHelper& page : pages.getAllPages()) {
        for (QPDFAnnotationObjectHelper& annot : page.getAnnotations()) {
            QPDFObjectHandle ap = annot.getAppearanceStream("/N");
            if (!ap.isStream() || ap.getDict().hasKey("/Filter")) continue;
            ap.replaceStreamData(ap.getStreamData(qpdf_dl_generalized), QPDFObjectHandle::newNull(),
                                 QPDFObjectHandle::newNull());
        }
    }
}

}  // namespace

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
        WriteMadeAppearances(pages);
        pages.flattenAnnotations(0, an_invisible | an_hidden | an_no_view);
        QPDFWriter writer(doc);
        writer.setOutputMemory();
        // Streams are copied as they are: decoding them to compress them again took seconds
        // a gigabyte, and a few KB of nested filters hold terabytes.
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setCompressStreams(false);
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
