/*
 * Builds one alarm row as a widget of QLabel children, laid out like the delegate's painted row.
 * The constructor fills the texts and fixes the left column. resizeEvent places the right column
 * from the texts' widths whenever the width changes. SetRead and SetCommentCount update the mark
 * and the count of a record that changed later.
 */
#include "AlarmItemWidget.h"

#include <QLabel>
#include <QPixmap>
#include <algorithm>

#include "AlarmIcons.h"
#include "AlarmTexts.h"

namespace krv {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

TAlarmItemWidget::TAlarmItemWidget(const TAlarmRec1& rec, QWidget* parent) : QWidget(parent) {
    setFixedHeight(60);
    fIcon = new QLabel(this);
    fIcon->setObjectName(QStringLiteral("icon"));
    fIcon->setGeometry(8, 8, 12, 17);
    const auto texts = AlarmListTexts(rec);
    // One object name per label, in fLabels order, so style sheets and findChild can reach each
    // label.
    static const char* const kNames[] = {"caption", "detail",  "detail1", "detail2",
                                         "detail3", "detail4", "detail5"};
    for (size_t i = 0; i < fLabels.size(); ++i) {
        fLabels[i] = new QLabel(this);
        fLabels[i]->setObjectName(QLatin1String(kNames[i]));
        fLabels[i]->setTextFormat(Qt::PlainText);  // server texts are never markup
    }
    // caption, detail (caption 2), detail 1 (level), detail 2 (time), detail 3 (info 1),
    // detail 4 (recovery)
    for (size_t i = 0; i < texts.size(); ++i) fLabels[i]->setText(Q(texts[i]));
    QFont bold = fLabels[0]->font();
    bold.setBold(true);
    bold.setPixelSize(13);
    fLabels[0]->setFont(bold);
    fLabels[0]->setGeometry(48, 8, 609, 18);
    fLabels[1]->setGeometry(48, 24, 609, 18);
    fLabels[2]->setGeometry(48, 40, 609, 18);
    // The right labels get their geometry only in resizeEvent.
    for (int i : {3, 4, 5}) fLabels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette blue = fLabels[5]->palette();
    blue.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xFF));
    fLabels[5]->setPalette(blue);
    fLabels[6]->setGeometry(8, 24, 33, 17);
    SetCommentCount(rec.fiComment);
    SetRead(rec.fiReaded == 1);
}

void TAlarmItemWidget::SetRead(bool read) {
    fRead = read;
    // Built once on the first call and shared by every row.
    static const QPixmap mark = UnreadMark();
    if (read) {
        fIcon->clear();
    } else {
        fIcon->setPixmap(mark);
    }
}

void TAlarmItemWidget::SetCommentCount(int n) {
    fLabels[6]->setText(n > 0 ? QString::number(n) : QString());
}

QString TAlarmItemWidget::Text(int i) const {
    return i >= 0 && i < static_cast<int>(fLabels.size()) ? fLabels[static_cast<size_t>(i)]->text()
                                                          : QString();
}

void TAlarmItemWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The right column is 120 wide, or wider where its texts need it, up to half the row.
    int w = 120;
    for (int i : {3, 4, 5}) {
        w = std::max(w, fLabels[i]->fontMetrics().horizontalAdvance(fLabels[i]->text()) + 2);
    }
    // Texts needing 150 pixels in a 260-wide row give min(150, 130) = 130, so x is 130 and the
    // left labels shrink to 78.
    w = std::max(120, std::min(w, width() / 2));
    const int x = width() - w;
    fLabels[3]->setGeometry(x, 8, w, 18);
    fLabels[4]->setGeometry(x, 24, w, 18);
    fLabels[5]->setGeometry(x, 40, w, 18);
    // The left texts stop short of the right column.
    for (int i : {0, 1, 2}) fLabels[i]->resize(std::min(609, std::max(0, x - 52)), 18);
}

}  // namespace krv
