#include "AlarmBadge.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace krv {

namespace {

constexpr int kIcon = 22;
constexpr int kDirty = -99;

void PaintBell(QPainter& p, const QRectF& r, const QColor& color) {
    QPainterPath bell;
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    bell.moveTo(x + w * 0.5, y + h * 0.08);
    bell.cubicTo(x + w * 0.18, y + h * 0.1, x + w * 0.22, y + h * 0.55, x + w * 0.1, y + h * 0.78);
    bell.lineTo(x + w * 0.9, y + h * 0.78);
    bell.cubicTo(x + w * 0.78, y + h * 0.55, x + w * 0.82, y + h * 0.1, x + w * 0.5, y + h * 0.08);
    bell.closeSubpath();
    bell.addEllipse(QPointF(x + w * 0.5, y + h * 0.86), w * 0.1, h * 0.1);
    p.fillPath(bell, color);
}

}  // namespace

TAlarmBadge::TAlarmBadge(QWidget* button, std::function<int()> count)
    : QWidget(button), fCount(std::move(count)) {
    setObjectName(QStringLiteral("AlarmBadge"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(button->rect());
    button->installEventFilter(this);
    show();
}

bool TAlarmBadge::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

QRect TAlarmBadge::IconRect() const {
    return QRect((width() - kIcon) / 2, (height() - kIcon) / 2, kIcon, kIcon);
}

QRect TAlarmBadge::BadgeRect() const {
    const int n = Count();
    if (n <= 0 && n != kDirty) return {};
    const QRect icon = IconRect();
    const int d = 16;
    int w = d;
    if (n != kDirty) {
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(11);
        w = std::max(d, QFontMetrics(f).horizontalAdvance(QString::number(n)) + 8);
    }
    return QRect(icon.right() + 1 - 7, icon.top() - 2, w, d);
}

void TAlarmBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor text = parentWidget()->palette().color(QPalette::ButtonText);
    PaintBell(p, IconRect(), text);
    const QRect badge = BadgeRect();
    if (badge.isEmpty()) return;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0x00, 0x00));
    p.drawRoundedRect(badge, badge.height() / 2.0, badge.height() / 2.0);
    const int n = Count();
    if (n == kDirty) return;
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, QString::number(n));
}

}  // namespace krv
