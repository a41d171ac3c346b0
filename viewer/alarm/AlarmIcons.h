#pragma once

#include <QImage>
#include <QPixmap>

namespace krv {

// The pictures of the alarm screen: the detail page's tab pictures, black with white
// highlights (the alarm tab's bell is also the alarm button's icon), and the list's
// unread mark.
QImage AlarmTabPicture();
QImage CommentTabPicture();
QPixmap UnreadMark();

}  // namespace krv
