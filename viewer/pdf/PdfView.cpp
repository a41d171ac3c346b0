/*
 * Reads a PDF on a TBackgroundTask worker, with annotations drawn in by FlattenAnnotations, then
 * hands the bytes to fDoc through a QBuffer. Load starts a read or queues one in fNext while a
 * read runs; the worker's finished signal calls ReadDone, which starts a queued read first or else
 * passes the result to fReadDone. Close clears fReadDone, so a running read's result is thrown
 * away.
 */
#include "PdfView.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>

#include "BackgroundTask.h"
#include "PdfFlatten.h"
#include "TaskKeeper.h"

namespace krv {

QString ReadPdfForScreen(const QString& path, QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("the file cannot be read (%1)").arg(file.errorString());
    }
    if (file.size() > kMaxPdfBytes) {
        // Shifting by 20 gives whole MiB, rounded down.
        return QStringLiteral("the document is too large to show (%1 MiB)").arg(file.size() >> 20);
    }
    // The size is checked before reading and again on the bytes read; reading one byte past the
    // limit tells a file that grew.
    QByteArray in = file.read(kMaxPdfBytes + 1);
    if (in.size() > kMaxPdfBytes) {  // it grew while it was read
        return QStringLiteral("the document is too large to show");
    }
    std::string flat;
    if (FlattenAnnotations(std::string_view(in.constData(), static_cast<size_t>(in.size())),
                           flat)) {
        // The read bytes are freed before the copy, so they, the flattened text and the copy are
        // never all held at once.
        in.clear();
        bytes = QByteArray(flat.data(), static_cast<qsizetype>(flat.size()));
    } else {
        bytes = std::move(in);
    }
    return QString();
}

TPdfView::TPdfView(QWidget* parent)
    : QPdfView(parent), fDoc(new QPdfDocument(this)), fReader(std::make_unique<TBackgroundTask>()) {
    setDocument(fDoc);
    setPageMode(QPdfView::PageMode::MultiPage);
    setZoomMode(QPdfView::ZoomMode::FitToWidth);
    connect(fReader.get(), &TBackgroundTask::finished, this, &TPdfView::ReadDone);
}

TPdfView::~TPdfView() {
    // A running read is not waited for (a large document takes qpdf many seconds): its
    // worker ends on its own.
    disconnect(fReader.get(), nullptr, this, nullptr);
    KeepUntilFinished(std::move(fReader));
    // The document goes before the view's own parts, which hear of its closing.
    setDocument(nullptr);
    delete fDoc;
}

bool TPdfView::Loading() const {
    return fReader->Running();
}

void TPdfView::Load(const QString& path, std::function<void(const QString&)> done) {
    Close();
    // Only the newest waiting Load is kept: emplace replaces an earlier one, whose done never
    // comes.
    if (Loading()) {
        // The newer document wins: read once the worker is free.
        fNext.emplace(path, std::move(done));
        return;
    }
    StartRead(path, std::move(done));
}

void TPdfView::StartRead(const QString& path, std::function<void(const QString&)> done) {
    fReadDone = std::move(done);
    // Each read gets its own TRead held by the worker's lambda, so a dropped read writes into its
    // own and never into a newer one.
    auto read = std::make_shared<TRead>();
    fRead = read;
    viewport()->update();
    fReader->Start([read, path] {
        try {
            read->why = ReadPdfForScreen(path, read->bytes);
        } catch (...) {
            read->bytes.clear();
            read->why = QStringLiteral("the document cannot be read");
        }
    });
}

void TPdfView::ReadDone() {
    // The finished read belonged to a replaced Load: its result is thrown away and the waiting
    // read starts.
    if (fNext) {
        auto next = std::move(*fNext);
        fNext.reset();
        StartRead(next.first, std::move(next.second));
        return;
    }
    // fReadDone and fRead are emptied before done runs, so done may call Load or Close again.
    auto done = std::move(fReadDone);
    fReadDone = nullptr;
    const std::shared_ptr<TRead> read = std::move(fRead);
    QByteArray bytes = read ? std::move(read->bytes) : QByteArray();
    QString why = read ? std::move(read->why) : QString();
    viewport()->update();
    if (!done) return;  // dropped
    if (why.isEmpty()) {
        fSource = new QBuffer(this);
        fSource->setData(bytes);
        fSource->open(QIODevice::ReadOnly);
        fDoc->load(fSource);
        if (fDoc->status() != QPdfDocument::Status::Ready) {
            Close();
            why = QStringLiteral("the document cannot be read as PDF");
        }
    }
    done(why);
}

void TPdfView::Close() {
    // A running read is dropped: its document would cover what comes next.
    fReadDone = nullptr;
    fNext.reset();
    fDoc->close();
    delete fSource;
    fSource = nullptr;
    viewport()->update();
}

void TPdfView::paintEvent(QPaintEvent* event) {
    // After Close fReadDone is null, so a dropped read that still runs shows the empty view, not
    // the loading text.
    if (Loading() && fReadDone) {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), palette().window());
        p.drawText(viewport()->rect().adjusted(12, 12, -12, -12), Qt::AlignLeft | Qt::AlignTop,
                   tr("Loading …"));
        return;
    }
    QPdfView::paintEvent(event);
}

}  // namespace krv
