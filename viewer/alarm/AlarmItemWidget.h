#pragma once

#include <QWidget>
#include <array>

#include "AlarmRec.h"

class QLabel;

namespace krv {

// One row of the alarm list, 60 high: the unread mark, captions 1 and 2 and the level
// line on the left, times and information text 1 on the right, the comment count under
// the mark.
class TAlarmItemWidget : public QWidget {
    Q_OBJECT
public:
    explicit TAlarmItemWidget(const TAlarmRec1& rec, QWidget* parent = nullptr);

    void SetRead(bool read);
    bool Read() const { return fRead; }
    void SetCommentCount(int n);
    // The shown texts: caption, detail, detail 1 to 5.
    QString Text(int i) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* fIcon = nullptr;
    std::array<QLabel*, 7> fLabels{};
    bool fRead = false;
};

}  // namespace krv
