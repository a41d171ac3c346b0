/*
 * Adds count badges to tab headers. The bar stores counts by tab index and paints them over the
 * normal tabs; the widget turns pages into indexes.
 */
#include "BadgeTabWidget.h"

#include <QPainter>

#include "CountBadge.h"

namespace krv {

void TBadgeTabBar::SetBadge(int index, int count) {
    fBadges[index] = count;
    update();
}

int TBadgeTabBar::Badge(int index) const {
    const auto it = fBadges.find(index);
    return it == fBadges.end() ? 0 : it->second;
}

void TBadgeTabBar::paintEvent(QPaintEvent* event) {
    QTabBar::paintEvent(event);
    QPainter p(this);
    for (const auto& [index, count] : fBadges) {
        // Counts of 0 or less and indexes with no tab are skipped.
        if (count <= 0 || index >= this->count()) continue;
        const QRect tab = tabRect(index);
        // Only the badge's size is used, to place it 2 pixels in from the tab's top right.
        const QRect badge = CountBadgeRect({}, count, font());
        PaintCountBadge(p, QPoint(tab.right() - badge.width() - 2, tab.top() + 2), count, font());
    }
}

TBadgeTabWidget::TBadgeTabWidget(QWidget* parent) : QTabWidget(parent), fBar(new TBadgeTabBar) {
    setTabBar(fBar);
}

void TBadgeTabWidget::SetBadge(QWidget* page, int count) {
    fBar->SetBadge(indexOf(page), count);
}

int TBadgeTabWidget::Badge(QWidget* page) const {
    return fBar->Badge(indexOf(page));
}

}  // namespace krv
