#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

namespace krv {

// Paints the alarm icon and the unread badge over the main form's alarm button: the icon
// (recoloured in the button's text colour) 22 x 22 in the middle, a red badge 7 left of
// the icon's right edge and 2 above its top. The count comes from the screen: > 0 shows
// the number, -99 a dot, else nothing.
class TAlarmBadge : public QWidget {
    Q_OBJECT
public:
    TAlarmBadge(QWidget* button, std::function<int()> count, std::function<QImage()> icon);

    int Count() const { return fCount ? fCount() : 0; }
    // The badge's circle in the button's coordinates (empty when none shows).
    QRect BadgeRect() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect IconRect() const;
    std::function<int()> fCount;
    std::function<QImage()> fIcon;
};

}  // namespace krv
