/*
 * Draws the panel's row and header parts with QPainter into fixed-size transparent images, and
 * gives the row layout they are placed in. GridRowLayout sets the icon and the three text boxes
 * from the left edge, and the bar and toggle from the right, so only the right-hand parts move
 * with width. Each picture function builds a new image per call. DrawFitted scales any of them
 * into a layout box. Texts are cut to kMaxDrawnChars before decoding and again before layout.
 */
#include "GridPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>

namespace krv {

namespace {

constexpr int kRowHeight = 40;
// The greyed pictures of a row without a value.
constexpr uint32_t kNoValueFill = 0xFFE8EBEE;
constexpr uint32_t kNoValueInk = 0xFF9AA3AD;
// The cap on decoded and drawn text length.
constexpr qsizetype kMaxDrawnChars = 256;

QColor Argb(uint32_t c) {
    return QColor::fromRgba(c);
}

}  // namespace

TGridRowLayout GridRowLayout(int width) {
    TGridRowLayout l;
    // (40 - 32) / 2 = 4 centres the icon; it ends at x 48, so text1 starts at 49, text2 at 145 and
    // text3 at 247.
    l.icon = QRect(15, (kRowHeight - 32) / 2, 34, 32);
    int x = l.icon.right() + 1;
    l.text1 = QRect(x, 4, 96, 32);
    x += 96;
    l.text2 = QRect(x, 4, 102, 32);
    x += 102;
    l.text3 = QRect(x, 4, 178, 32);
    // For width 400 the bar starts at x 291 and the toggle at 323, both leaving 20 pixels on the
    // right.
    l.bar = QRect(width - 20 - 89, 5, 89, 25);
    l.toggle = QRect(width - 20 - 57, 0, 57, 40);
    return l;
}

QRect HeaderIconRect() {
    return QRect(4, 4, 47, 32);
}

QRect HeaderCaptionRect(int width) {
    // The icon ends at x 50, so the caption starts at 59; any width under 63 gives a zero width,
    // not a negative one.
    const int x = HeaderIconRect().right() + 9;
    return QRect(x, 0, std::max(0, width - x - 4), kRowHeight);
}

QImage HeaderIcon(int index) {
    static const std::array<uint32_t, kHeaderIconCount> kColors = {
        0xFF1F3A5F, 0xFF2F6DB5, 0xFF2EAD4B, 0xFFD64545, 0xFFE0A020,
        0xFF7B4FB0, 0xFF1A9C9C, 0xFF8C98A4, 0xFFB5651D, 0xFF44505C};
    // A negative index or one of 10 or more gives a null image, which DrawFitted skips.
    if (index < 0 || index >= kHeaderIconCount) return {};
    QImage img(47, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Argb(kColors[static_cast<size_t>(index)]));
    p.drawRoundedRect(QRectF(2, 2, 43, 28), 6, 6);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(16);
    f.setBold(true);
    p.setFont(f);
    // Each picture carries its own index as a number, so index 3 shows "3".
    p.drawText(QRectF(2, 2, 43, 28), Qt::AlignCenter, QString::number(index));
    return img;
}

QImage StateIcon(int index) {
    // Pairs: plain, running, alarm; the first of each pair is the off picture.
    static const std::array<uint32_t, 6> kColors = {0xFFB0B8C0, 0xFF2EAD4B, 0xFFB0B8C0,
                                                    0xFFD64545, 0xFFB0B8C0, 0xFFE0A020};
    // Any index outside 0 to 5 gives a null image.
    if (index < 0 || index >= 6) return {};
    QImage img(34, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Argb(0xFF44505C), 1.5));
    p.setBrush(Argb(kColors[static_cast<size_t>(index)]));
    p.drawEllipse(QRectF(5, 4, 24, 24));
    return img;
}

QImage SwitchPicture(TSwitchState state) {
    QImage img(57, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(6, 10, 45, 20);
    if (state == TSwitchState::NoValue) {
        // Greyed and in neither position: the knob is a dash in the middle.
        p.setPen(QPen(Argb(kNoValueInk), 1, Qt::DashLine));
        p.setBrush(Argb(kNoValueFill));
        p.drawRoundedRect(track, 10, 10);
        p.setPen(QPen(Argb(kNoValueInk), 2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(23, 20), QPointF(34, 20));
        return img;
    }
    // The knob sits at x 33 when on and x 8 when off: the right and left ends of the 45-wide track
    // that starts at 6.
    const bool on = state == TSwitchState::On;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? Argb(0xFF2EAD4B) : Argb(0xFFB0B8C0));
    p.drawRoundedRect(track, 10, 10);
    p.setBrush(Qt::white);
    p.setPen(QPen(Argb(0xFF8C98A4), 1));
    p.drawEllipse(QRectF(on ? 33 : 8, 12, 16, 16));
    return img;
}

QString DrawnText(const std::string& text) {
    // A character takes at most four bytes in UTF-8.
    const size_t bytes = std::min(text.size(), static_cast<size_t>(4 * kMaxDrawnChars));
    // At most 1024 bytes are decoded; left then keeps at most 256 UTF-16 units.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(bytes)).left(kMaxDrawnChars);
}

QImage RenderFieldText(const QString& text, const TTextStyle& style) {
    QImage img(100, 35, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f = p.font();
    // The size comes from the style; bold and italic are reset, so the painter's default font adds
    // neither.
    f.setPixelSize(style.size);
    f.setBold(false);
    f.setItalic(false);
    p.setFont(f);
    p.setPen(Argb(style.color));
    // Bottom alignment is always set; the style adds only the horizontal part.
    Qt::Alignment a = Qt::AlignBottom;
    switch (style.align) {
        case TTextAlign::Left:
            a |= Qt::AlignLeft;
            break;
        case TTextAlign::Center:
            a |= Qt::AlignHCenter;
            break;
        case TTextAlign::Right:
            a |= Qt::AlignRight;
            break;
    }
    // The picture holds a few dozen characters; a longer text is not laid out whole at
    // every paint.
    p.drawText(QRectF(0, 0, 100, 35), static_cast<int>(a) | Qt::TextSingleLine,
               text.left(kMaxDrawnChars));
    return img;
}

QImage RenderBar(const TBarGeometry& g) {
    using B = TBarGeometry;
    QImage img(static_cast<int>(B::kWidth), static_cast<int>(B::kHeight),
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    const QRectF track(QPointF(B::kTrackLeft, B::kTrackTop),
                       QPointF(B::kTrackRight, B::kTrackBottom));
    if (g.noValue) {
        // Greyed, without fill or thumb: no level at all, not an empty one.
        p.fillRect(track, Argb(kNoValueFill));
        p.setPen(QPen(Argb(kNoValueInk), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(track);
        return img;
    }
    p.fillRect(track, Argb(0xFFC0C0C0));
    // A fillRight at or left of kTrackLeft draws no fill, only the bare track.
    if (g.fillRight > B::kTrackLeft) {
        p.fillRect(
            QRectF(QPointF(B::kTrackLeft, B::kTrackTop), QPointF(g.fillRight, B::kTrackBottom)),
            Argb(0xFF1E90FF));
    }
    // The outline is drawn after the fill, so the fill never covers it.
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(track);
    if (g.thumb) {
        // The thumb is 8 wide from thumbLeft and spans y 2 to 18.
        const QRectF thumb(QPointF(g.thumbLeft, 2), QPointF(g.thumbLeft + 8, 18));
        p.setBrush(Qt::white);
        p.drawRect(thumb);
    }
    return img;
}

void DrawFitted(QPainter& p, const QRect& box, const QImage& picture) {
    // A null picture or an empty box draws nothing.
    if (picture.isNull() || box.isEmpty()) return;
    // A 34 x 32 picture in a 68 x 40 box scales to 42.5 x 40 and sits 12.75 from the box's left
    // edge.
    QSizeF s = picture.size();
    s.scale(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.x() + (box.width() - s.width()) / 2,
                        box.y() + (box.height() - s.height()) / 2, s.width(), s.height());
    p.drawImage(target, picture);
}

}  // namespace krv
