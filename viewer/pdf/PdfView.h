#pragma once

#include <QByteArray>
#include <QPdfView>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QBuffer;
class QPdfDocument;

namespace krv {

class TBackgroundTask;

// A PDF document in pages that follow each other, fitted to the view's width, shown as PDF
// programs show it: its filled form fields and other annotations drawn (see
// FlattenAnnotations).
class TPdfView : public QPdfView {
    Q_OBJECT
public:
    explicit TPdfView(QWidget* parent = nullptr);
    ~TPdfView() override;

    // Reads the document at path on a worker while the window keeps running; the view
    // says it is loading. done gets, on the window's thread, why it cannot be shown (the
    // view is then empty) or an empty text once it shows. A newer Load, a Close or the
    // view's end drops a running one: its done never comes. The view's end does not wait
    // for the worker (TaskKeeper.h).
    void Load(const QString& path, std::function<void(const QString&)> done);
    bool Loading() const;
    // Empties the view.
    void Close();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void StartRead(const QString& path, std::function<void(const QString&)> done);
    void ReadDone();

    QPdfDocument* fDoc = nullptr;
    QBuffer* fSource = nullptr;  // what fDoc reads from while it is open
    std::unique_ptr<TBackgroundTask> fReader;
    // What the worker read: the document, or why it cannot be shown. Shared with the
    // worker, which may outlive the view.
    struct TRead {
        QByteArray bytes;
        QString why;
    };
    std::shared_ptr<TRead> fRead;
    std::function<void(const QString&)> fReadDone;
    std::optional<std::pair<QString, std::function<void(const QString&)>>> fNext;
};

// The most a PDF document may take to be shown.
inline constexpr qint64 kMaxPdfBytes = qint64{256} << 20;

// Reads the PDF document at path (at most kMaxPdfBytes) with its annotations drawn in;
// returns why it cannot be shown, or an empty text. Any thread.
QString ReadPdfForScreen(const QString& path, QByteArray& bytes);

}  // namespace krv
