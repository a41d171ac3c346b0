/*
 * Turns the server's comment entries into rows for the comment table. FromEntry copies an entry
 * and decodes a photo's bytes into an image once. TCommentRow lays out fixed child labels from
 * that value and fixes its own height. Only the time label depends on the row's width, so it is
 * placed in each resize.
 */
#include "AlarmComment.h"

#include <QLabel>
#include <QPixmap>
#include <algorithm>

#include "AlarmTexts.h"
#include "CommentPayload.h"

namespace krv {

TAlarmComment1 TAlarmComment1::FromEntry(const TCommentEntry& e) {
    TAlarmComment1 c;
    c.faid2 = e.faid2;
    c.fdt = e.fdt;
    c.fuser = QString::fromStdString(e.fuser);
    c.fComment = QString::fromStdString(e.fComment);
    c.fbPhoto = e.fbPhoto;
    // The picture is decoded only for photo comments with bytes. Otherwise, or when decoding
    // fails, fjpg stays null.
    if (e.fbPhoto && !e.fPicture.empty()) {
        c.fjpg.loadFromData(e.fPicture.data(), static_cast<int>(e.fPicture.size()));
    }
    return c;
}

TCommentRow::TCommentRow(const TAlarmComment1& c, QWidget* parent) : QWidget(parent) {
    // Texts from the server are shown as they are, never as markup.
    auto* head = new QLabel(QStringLiteral("%1.%2").arg(c.faid2).arg(c.fuser), this);
    head->setObjectName(QStringLiteral("header"));
    head->setTextFormat(Qt::PlainText);
    QFont small = head->font();
    small.setPixelSize(10);
    head->setFont(small);
    // The header cuts anything beyond 200 pixels.
    head->setGeometry(4, 2, 200, 18);
    fTime = new QLabel(QString::fromStdString(FormatAlarmTime(c.fdt, "yyyy/mm/dd hh:nn:ss")), this);
    fTime->setObjectName(QStringLiteral("time"));
    fTime->setFont(small);
    fTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (c.fbPhoto) {
        const TPhotoSize s = FitLongerSide({c.fjpg.width(), c.fjpg.height()}, kDisplaySide);
        fPhotoSize = QSize(s.w, s.h);
        // The row's height comes from the scaled photo, not from the original image size.
        fHeight = PhotoRowHeight(s.h);
        auto* photo = new QLabel(this);
        photo->setObjectName(QStringLiteral("photo"));
        // A photo that did not decode keeps its space in the row but shows nothing.
        if (!c.fjpg.isNull()) {
            photo->setPixmap(QPixmap::fromImage(
                c.fjpg.scaled(fPhotoSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        }
        // Centred in the row, below the header.
        photo->setGeometry(4, 1 + (fHeight - s.h) / 2, s.w, s.h);
    } else {
        auto* text = new QLabel(c.fComment, this);
        text->setObjectName(QStringLiteral("text"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(false);
        // adjustSize takes the label to its single-line height, which then sets the row height.
        text->adjustSize();
        text->setGeometry(4, 22, 200, text->height());  // longer lines are cut
        fHeight = TextRowHeight(text->height());
    }
    // The fixed height lets the table lay out rows by RowHeight without asking the layout.
    setFixedHeight(fHeight);
}

void TCommentRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // 120 wide, or wider where this font needs it.
    const int w = std::max(120, fTime->fontMetrics().horizontalAdvance(fTime->text()) + 2);
    // In a 400-wide row, a 120-wide time sits at x 270, 10 pixels from the right edge.
    fTime->setGeometry(width() - 10 - w, 2, w, 18);
}

}  // namespace krv
