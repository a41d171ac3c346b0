/*
 * Connects encoded picture bytes to QImage. QtPictureDecoder only measures the picture for the
 * load-time check. DecodePicture decodes it once for painting, in premultiplied ARGB.
 */
#include "QtPictureDecoder.h"

namespace krv {

namespace {

QImage Load(std::span<const uint8_t> bytes) {
    // Empty input, and input longer than INT_MAX bytes, gives a null image without reaching Qt.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return {};
    return QImage::fromData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

}  // namespace

TPictureDecoder QtPictureDecoder() {
    return [](std::span<const uint8_t> bytes) -> std::optional<TPictureSize> {
        const QImage img = Load(bytes);
        if (img.isNull()) return std::nullopt;
        return TPictureSize{img.width(), img.height()};
    };
}

QImage DecodePicture(const TPicture& pic) {
    QImage img = Load(pic.fData);
    if (img.isNull()) return img;
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace krv
