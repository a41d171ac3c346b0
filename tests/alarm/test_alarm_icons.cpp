// The alarm screen's pictures: the recolouring of icons, the count badge on the alarm
// button and on the comment tab.
#include <gtest/gtest.h>

#include <QPainter>
#include <QToolButton>

#include "AlarmBadge.h"
#include "AlarmIcons.h"
#include "BadgeTabWidget.h"
#include "CountBadge.h"
#include "IconRecolor.h"

namespace krv {
namespace {

TEST(IconRecolor, Table) {
    const QColor green(0, 200, 0);
    const struct {
        QRgb in;
        QRgb out;
    } cases[] = {
        {qRgba(255, 255, 255, 255), qRgba(255, 255, 255, 255)},  // opaque white stays
        {qRgba(0, 0, 0, 0), qRgba(0, 0, 0, 0)},                  // transparent stays
        {qRgba(0, 0, 0, 255), qRgba(0, 200, 0, 255)},
        {qRgba(90, 10, 200, 255), qRgba(0, 200, 0, 255)},
        {qRgba(255, 255, 255, 128), qRgba(0, 200, 0, 128)},  // half-transparent white too
        {qRgba(0, 0, 0, 64), qRgba(0, 200, 0, 64)},
    };
    for (const auto& c : cases) {
        QImage img(1, 1, QImage::Format_ARGB32);
        img.setPixel(0, 0, c.in);
        EXPECT_EQ(RecolorIcon(img, green).pixel(0, 0), c.out) << std::hex << c.in;
    }
    // The colour's own opacity scales too.
    QImage img(1, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, qRgba(0, 0, 0, 255));
    EXPECT_EQ(qAlpha(RecolorIcon(img, QColor(0, 0, 0, 100)).pixel(0, 0)), 100);
}

TEST(CountBadge, DotWithoutNumberWiderForLongNumbers) {
    const QFont f;
    const QRect dot = CountBadgeRect({10, 20}, 0, f);
    EXPECT_EQ(dot.topLeft(), QPoint(10, 20));
    EXPECT_EQ(dot.width(), dot.height());
    EXPECT_EQ(CountBadgeRect({}, -99, f).size(), dot.size());
    EXPECT_EQ(CountBadgeRect({}, 7, f).size(), dot.size());
    EXPECT_GT(CountBadgeRect({}, 12345, f).width(), dot.width());
}

int CountColour(const QImage& img, const QRect& r, QRgb colour) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
        }
    }
    return n;
}

// The button shows the bell in its text colour, 22 x 22 in the middle, and the badge at
// 7 left of the bell's right edge and 2 above its top.
TEST(AlarmBadge, BellInTheButtonsTextColourAndTheBadgeAtItsCorner) {
    QToolButton button;
    button.resize(60, 40);
    QPalette pal = button.palette();
    pal.setColor(QPalette::ButtonText, QColor(0, 180, 0));
    button.setPalette(pal);
    int count = 0;
    auto* badge = new TAlarmBadge(
        &button, [&] { return count; }, [] { return AlarmTabPicture(); });
    const QRect bell((60 - 22) / 2, (40 - 22) / 2, 22, 22);
    EXPECT_TRUE(badge->BadgeRect().isEmpty());
    QImage shot = button.grab().toImage();
    EXPECT_GT(CountColour(shot, bell, qRgb(0, 180, 0)), 40);
    EXPECT_EQ(CountColour(shot, QRect(0, 0, 60, 40), qRgb(255, 0, 0)), 0);

    count = 3;
    const QRect r = badge->BadgeRect();
    EXPECT_EQ(r.topLeft(), QPoint(bell.right() + 1 - 7, bell.top() - 2));
    shot = button.grab().toImage();
    EXPECT_GT(CountColour(shot, r, qRgb(255, 0, 0)), 20);
    count = -99;  // a notification: a dot
    EXPECT_EQ(badge->BadgeRect().topLeft(), r.topLeft());
    count = -1;
    EXPECT_TRUE(badge->BadgeRect().isEmpty());
}

TEST(BadgeTabWidget, BadgeOnTheTabTextUnchanged) {
    TBadgeTabWidget tabs;
    auto* a = new QWidget;
    auto* b = new QWidget;
    tabs.addTab(a, QStringLiteral("アラーム"));
    tabs.addTab(b, QStringLiteral("コメント"));
    tabs.resize(300, 200);
    tabs.show();
    tabs.SetBadge(b, 4);
    EXPECT_EQ(tabs.Badge(b), 4);
    EXPECT_EQ(tabs.Badge(a), 0);
    EXPECT_EQ(tabs.tabText(1), "コメント");
    const QImage shot = tabs.tabBar()->grab().toImage();
    const QRect tab = tabs.tabBar()->tabRect(1);
    EXPECT_GT(CountColour(shot, tab, qRgb(255, 0, 0)), 20);
    tabs.SetBadge(b, 0);  // none for 0
    EXPECT_EQ(CountColour(tabs.tabBar()->grab().toImage(), tab, qRgb(255, 0, 0)), 0);
}

}  // namespace
}  // namespace krv
