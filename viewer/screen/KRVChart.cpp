#include "KRVChart.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "KRVComm.h"
#include "QtPictureDecoder.h"
#include "ScreenPainter.h"
#include "ScreenReader.h"

namespace krv {

TKRVChart::TKRVChart(QWidget* parent) : QWidget(parent), fComm(std::make_unique<TKRVComm>()) {
    // Every paint covers the whole control with white first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Clear();
}

TKRVChart::~TKRVChart() = default;

void TKRVChart::LoadFromStream(TMemStream& sr, const TRenameMap& ren) {
    Clear();
    fComm->Clear();
    fComm->SetConnected(false);
    try {
        InternalLoadFromStream(sr, fPage, ren, QtPictureDecoder());
    } catch (...) {
        Repaint();
        throw;
    }
    Repaint();
}

void TKRVChart::Clear() {
    fPage.Clear();
    fCache.Clear();
    Repaint();
}

void TKRVChart::Repaint() {
    update();
}

QPointF TKRVChart::ToPage(QPointF local) const {
    if (fPage.fPageWidth <= 0 || width() <= 0) return {};
    const double s = static_cast<double>(width()) / fPage.fPageWidth;
    return local / s;
}

void TKRVChart::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    TScreenPainter(fCache).Paint(painter, fPage, QSizeF(size()), event->rect());
}

void TKRVChart::mouseDoubleClickEvent(QMouseEvent* event) {
    QWidget::mouseDoubleClickEvent(event);
    if (fDblClick) fDblClick(this, event->globalPosition());
}

}  // namespace krv
