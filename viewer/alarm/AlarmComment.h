#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>

#include "CommentList.h"

class QLabel;

namespace krv {

// One comment of the shown alarm; a photo comment holds its decoded picture (null when
// the bytes did not decode: an empty photo).
struct TAlarmComment1 {
    int32_t faid2 = -1;
    uint32_t fdt = 0;
    QString fuser;
    QString fComment;
    bool fbPhoto = false;
    QImage fjpg;

    static TAlarmComment1 FromEntry(const TCommentEntry& e);
};

// A row of the comment table: "number.author" and the time on top, then the text or the
// photo scaled to at most 200 on its longer side.
class TCommentRow : public QWidget {
    Q_OBJECT
public:
    TCommentRow(const TAlarmComment1& c, QWidget* parent = nullptr);
    // Row height: text height + 32, or scaled photo height + 42.
    int RowHeight() const { return fHeight; }
    QSize PhotoSize() const { return fPhotoSize; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* fTime = nullptr;
    int fHeight = 0;
    QSize fPhotoSize;
};

}  // namespace krv
