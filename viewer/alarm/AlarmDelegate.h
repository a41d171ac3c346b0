#pragma once

#include <QColor>
#include <QRect>
#include <QStyledItemDelegate>

namespace krv {

class TAlarmListModel;

// Where the parts of one alarm row go, from the row's top left.
struct TAlarmRowLayout {
    QRect icon;      // unread mark
    QRect comments;  // comment count
    QRect left[3];   // caption 1, caption 2, level line
    QRect right[3];  // occurrence time, information text 1, recovery time
};

// The layout of a row width wide whose right column needs rightText pixels: the column is
// 120 wide, or wider where its texts need it, up to half the row.
TAlarmRowLayout AlarmRowLayout(int width, int rightText);

// Draws lbAlarm's rows, 60 high: the unread mark, captions 1 and 2 and the level line on
// the left, the times and information text 1 on the right (the recovery time in blue),
// the comment count under the mark.
class TAlarmDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 60;
    static inline const QColor kRecoveryColour{0x00, 0x00, 0xFF};

    explicit TAlarmDelegate(const TAlarmListModel& model, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), fModel(model) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const TAlarmListModel& fModel;
};

}  // namespace krv
