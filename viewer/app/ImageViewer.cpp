#include "ImageViewer.h"

#include <QImageReader>
#include <QPainter>
#include <algorithm>

namespace krv {

double FitScale(int vw, int vh, int iw, int ih) {
    if (iw < 1 || ih < 1) return 1.0;
    return 0.9 * std::min(double(vw) / iw, double(vh) / ih);
}

TImageViewer::TImageViewer(QWidget* parent) : QWidget(parent) {}

bool TImageViewer::LoadFile(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) return false;
    fImage = std::move(image);
    ImageViewer1Resize();
    return true;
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
