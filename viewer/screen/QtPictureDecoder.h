#pragma once

#include <QImage>

#include "Picture.h"

namespace krv {

// The reader's picture check built on QImage: the picture's size, or nothing for bytes that
// QImage cannot load (the load then fails as an undecodable picture should).
TPictureDecoder QtPictureDecoder();

// The picture decoded for painting, premultiplied ARGB; a null image when it cannot be.
QImage DecodePicture(const TPicture& pic);

}  // namespace krv
