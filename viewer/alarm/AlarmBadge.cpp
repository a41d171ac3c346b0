/*
 * Draws the alarm icon and its unread badge as a child widget on top of the alarm button. The
 * widget ignores the mouse so clicks reach the button. An event filter on the button keeps it the
 * button's size. Each paint asks the count and icon callbacks for fresh values, recolours the icon
 * and places the badge relative to the icon's rectangle.
 */
#include "AlarmBadge.h"

#include <QEvent>
#include <QPainter>

#include "CountBadge.h"
#include "IconRecolor.h"

namespace krv {

namespace {

constexpr int kIcon = 22;
// -99 marks a state shown as a dot rather than a number.
constexpr int kDirty = -99;

}  // namespace

TAlarmBadge::TAlarmBadge(QWidget* button, std::function<int()> count, std::function<QImage()> icon)
    : QWidget(button), fCount(std::move(count)), fIcon(std::move(icon)) {
    setObjectName(QStringLiteral("AlarmBadge"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(button->rect());
    // Without the filter the overlay would keep the button's size from construction.
    button->installEventFilter(this);
    show();
}

bool TAlarmBadge::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    // The event is passed on, so the button still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

QRect TAlarmBadge::IconRect() const {
    // On a 40 x 40 button the icon sits at (9, 9), size 22 x 22.
    return QRect((width() - kIcon) / 2, (height() - kIcon) / 2, kIcon, kIcon);
}

QRect TAlarmBadge::BadgeRect() const {
    const int n = Count();
    // Zero and negative counts show nothing, except -99.
    if (n <= 0 && n != kDirty) return {};
    const QRect icon = IconRect();
    // On that 40 x 40 button the icon's right edge is 30, so the badge is anchored at (24, 7).
    return CountBadgeRect(QPoint(icon.right() + 1 - 7, icon.top() - 2), n, font());
}

void TAlarmBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (fIcon) {
        const QColor text = parentWidget()->palette().color(QPalette::ButtonText);
        // The icon is recoloured on every paint with the button's current text colour, so it
        // follows palette changes.
        p.drawImage(IconRect(), RecolorIcon(fIcon(), text));
    }
    const QRect badge = BadgeRect();
    if (badge.isEmpty()) return;
    PaintCountBadge(p, badge.topLeft(), Count(), font());
}

}  // namespace krv
