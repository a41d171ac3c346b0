#pragma once

#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <cstdlib>

namespace krv::test {

// A page of a shown document at one pixel per point of a 400 x 300 page (the fixtures of
// PdfWriter.h), on white paper as the views show it (the renderer leaves it transparent).
inline QImage PdfPageOnPaper(QPdfDocument* doc, int page = 0) {
    QImage paper(400, 300, QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter p(&paper);
    p.drawImage(0, 0, doc->render(page, QSize(400, 300)));
    return paper;
}

// The filled field's light yellow box shows right of its value (TPdfAnnot::FilledField).
inline bool ShowsFilledFieldBox(const QImage& page) {
    const QRgb px = page.pixel(240, 75);
    return qRed(px) > 245 && qGreen(px) > 245 && std::abs(qBlue(px) - 153) < 8;
}

}  // namespace krv::test
