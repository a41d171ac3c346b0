#include "VideoPane.h"

#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

namespace krv {

TVideoPane::TVideoPane(QWidget* parent) : QWidget(parent), fSink(new QVideoSink(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(64, 48);
    // The page's whole room below its back button, as the PDF view takes it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(fSink, &QVideoSink::videoFrameChanged, this, &TVideoPane::FrameChanged);
}

void TVideoPane::SetText(const QString& text) {
    fText = text;
    fFrame = QImage();
    update();
}

void TVideoPane::FrameChanged(const QVideoFrame& frame) {
    // An invalid frame ends the picture (stop, or a new source): the text shows again.
    fFrame = frame.isValid() ? frame.toImage() : QImage();
    update();
}

void TVideoPane::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!fFrame.isNull()) {
        QSize size = fFrame.size().scaled(this->size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2),
                           size);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, fFrame);
        return;
    }
    if (fText.isEmpty()) return;
    p.setPen(Qt::white);
    p.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap, fText);
}

}  // namespace krv
