#include "ImageViewer.h"

#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <algorithm>

namespace krv {

double FitScale(int vw, int vh, int iw, int ih) {
    if (iw < 1 || ih < 1) return 1.0;
    return 0.9 * std::min(double(vw) / iw, double(vh) / ih);
}

TImageViewer::TImageViewer(QWidget* parent) : QWidget(parent) {}

QSize DecodeSize(const QSize& image, const QSize& screen) {
    if (!image.isValid() || !screen.isValid()) return image;
    if (image.width() <= screen.width() && image.height() <= screen.height()) return image;
    return image.scaled(screen, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QString TImageViewer::LoadFile(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Nothing larger than the screen can be seen: a drawing of many thousand pixels is
    // decoded to the screen's size.
    QSize screenSize(1920, 1080);
    if (const QScreen* s = screen()) {
        screenSize = (QSizeF(s->size()) * s->devicePixelRatio()).toSize().expandedTo(screenSize);
    }
    // A reader that cannot scale while decoding holds the whole picture first: past the
    // budget it is refused before anything is allocated.
    if (!reader.supportsOption(QImageIOHandler::ScaledSize) && full.isValid() &&
        qint64(full.width()) * full.height() * 4 > kDecodeBudgetMiB * 1024LL * 1024) {
        return QStringLiteral("the picture is too large to show (%1 x %2 pixels)")
            .arg(full.width())
            .arg(full.height());
    }
    const QSize target = DecodeSize(full, screenSize);
    if (target != full) reader.setScaledSize(target);
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(kDecodeBudgetMiB);
    QImage image = reader.read();
    QImageReader::setAllocationLimit(limit);
    if (image.isNull()) return QStringLiteral("the image cannot be read");
    fImage = std::move(image);
    ImageViewer1Resize();
    return QString();
}

void TImageViewer::Clear() {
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
    if (fImage.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF size(fImage.width() * fScale, fImage.height() * fScale);
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2),
                        size);
    p.drawImage(target, fImage);
}

}  // namespace krv
