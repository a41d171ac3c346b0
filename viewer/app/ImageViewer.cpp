#include "ImageViewer.h"

#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "BackgroundTask.h"

namespace krv {

double FitScale(int vw, int vh, int iw, int ih) {
    if (iw < 1 || ih < 1) return 1.0;
    return 0.9 * std::min(double(vw) / iw, double(vh) / ih);
}

TImageViewer::TImageViewer(QWidget* parent, TImageDecoder decode)
    : QWidget(parent),
      fDecode(decode ? std::move(decode) : DecodePicture),
      fDecoder(std::make_unique<TBackgroundTask>()) {
    connect(fDecoder.get(), &TBackgroundTask::finished, this, &TImageViewer::DecodeDone);
}

TImageViewer::~TImageViewer() {
    fDecoder.reset();  // waits for a running decode
    if (fSavedLimit) QImageReader::setAllocationLimit(*fSavedLimit);
}

QSize DecodeSize(const QSize& image, const QSize& screen) {
    if (!image.isValid() || !screen.isValid()) return image;
    if (image.width() <= screen.width() && image.height() <= screen.height()) return image;
    return image.scaled(screen, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QString DecodePicture(const QString& path, const QSize& screenSize, QImage& out) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // A reader that cannot scale while decoding holds the whole picture first: past the
    // budget it is refused before anything is allocated.
    if (!reader.supportsOption(QImageIOHandler::ScaledSize) && full.isValid() &&
        qint64(full.width()) * full.height() * 4 > kDecodeBudgetMiB * 1024LL * 1024) {
        return QStringLiteral("the picture is too large to show (%1 x %2 pixels)")
            .arg(full.width())
            .arg(full.height());
    }
    // Nothing larger than the screen can be seen: a drawing of many thousand pixels is
    // decoded to the screen's size.
    const QSize target = DecodeSize(full, screenSize);
    if (target != full) reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull()) return QStringLiteral("the image cannot be read");
    out = std::move(image);
    return QString();
}

QSize TImageViewer::ScreenSize() const {
    QSize screenSize(1920, 1080);
    if (const QScreen* s = screen()) {
        screenSize = (QSizeF(s->size()) * s->devicePixelRatio()).toSize().expandedTo(screenSize);
    }
    return screenSize;
}

bool TImageViewer::Loading() const {
    return fDecoder->Running();
}

void TImageViewer::Load(const QString& path, std::function<void(const QString&)> done) {
    if (Loading()) {
        // The newer picture wins: decoded once the worker is free.
        fDecodeDone = nullptr;
        fNext.emplace(path, std::move(done));
        return;
    }
    StartDecode(path, std::move(done));
}

void TImageViewer::StartDecode(const QString& path, std::function<void(const QString&)> done) {
    fDecodeDone = std::move(done);
    fDecoded = QImage();
    fWhy.clear();
    // Qt's limit is one for the process: raised here, while no decode runs, and put back
    // when the last one ends, so the worker never reads it while it changes.
    if (!fSavedLimit) {
        fSavedLimit = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(kDecodeBudgetMiB);
    }
    update();
    fDecoder->Start([this, path, screen = ScreenSize()] {
        try {
            fWhy = fDecode(path, screen, fDecoded);
        } catch (...) {
            fWhy = QStringLiteral("the image cannot be read");
        }
    });
}

void TImageViewer::DecodeDone() {
    if (fNext) {
        auto next = std::move(*fNext);
        fNext.reset();
        fDecoded = QImage();  // the late picture is not shown
        StartDecode(next.first, std::move(next.second));
        return;
    }
    QImageReader::setAllocationLimit(*fSavedLimit);
    fSavedLimit.reset();
    auto done = std::move(fDecodeDone);
    fDecodeDone = nullptr;
    QImage image = std::move(fDecoded);
    fDecoded = QImage();
    const QString why = std::move(fWhy);
    fWhy.clear();
    if (!done) {
        update();
        return;  // dropped
    }
    if (why.isEmpty()) {
        fImage = std::move(image);
        ImageViewer1Resize();
    }
    update();
    done(why);
}

void TImageViewer::Clear() {
    // A running decode is dropped: its picture would cover what comes next.
    fDecodeDone = nullptr;
    fNext.reset();
    fImage = QImage();
    update();
}

void TImageViewer::ImageViewer1Resize() {
    if (fImage.width() >= 1) fScale = FitScale(width(), height(), fImage.width(), fImage.height());
    update();
}

void TImageViewer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ImageViewer1Resize();
}

void TImageViewer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (Loading() && fDecodeDone) {
        p.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignLeft | Qt::AlignTop,
                   tr("Loading …"));
        return;
    }
    if (fImage.isNull()) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF size(fImage.width() * fScale, fImage.height() * fScale);
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2),
                        size);
    p.drawImage(target, fImage);
}

}  // namespace krv
