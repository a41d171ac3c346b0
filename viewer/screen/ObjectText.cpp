/*
 * Lays out and paints an object's active text. TextKeyOf gathers everything the layout depends on.
 * The paint cache compares that key with the stored one and calls LayoutText only when they
 * differ, so an unchanged text is not laid out again on each paint. DoText then places the stored
 * lines vertically inside the object's box and draws them.
 */
#include "ObjectText.h"

#include <QFont>
#include <QTextOption>
#include <cmath>

#include "PaintCache.h"
#include "PaintRules.h"

namespace krv {

namespace {

Qt::Alignment HorizontalFlag(TTextAlign a) {
    switch (a) {
        case TTextAlign::Leading:
            return Qt::AlignLeft;
        case TTextAlign::Trailing:
            return Qt::AlignRight;
        default:
            return Qt::AlignHCenter;
    }
}

// Line ends of the file's texts become line separators, which the layout breaks at.
QString ToLayoutText(const std::string& utf8) {
    QString s = QString::fromStdString(utf8);
    s.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    s.replace(QLatin1Char('\n'), QChar::LineSeparator);
    s.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return s;
}

}  // namespace

// Width is taken as an absolute value because a box may have a negative width, and the wrap width
// must not be negative.
TTextKey TextKeyOf(const TJDrawObject1& o) {
    TTextKey k;
    k.text = ActiveText(o).fTextR;
    k.family = o.fTextFont;
    k.pixelSize = TextPixelSize(o.fTextSize);
    k.width = std::fabs(o.fWidth);
    k.hAlign = o.fTextHAlign;
    return k;
}

std::unique_ptr<TTextBlock> LayoutText(const TTextKey& key) {
    auto block = std::make_unique<TTextBlock>();
    QFont font;
    if (!key.family.empty()) font.setFamilies({QString::fromStdString(key.family)});
    font.setPixelSize(key.pixelSize);
    // Bold and italic are cleared explicitly, so the text always uses a plain style whatever the
    // default font is.
    font.setBold(false);
    font.setItalic(false);
    QTextOption option(HorizontalFlag(key.hAlign));
    option.setWrapMode(QTextOption::WordWrap);
    block->layout.setText(ToLayoutText(key.text));
    block->layout.setFont(font);
    block->layout.setTextOption(option);
    block->layout.setCacheEnabled(true);
    double y = 0;
    block->layout.beginLayout();
    for (QTextLine line = block->layout.createLine(); line.isValid();
         line = block->layout.createLine()) {
        // Each line is wrapped to the key's width and placed directly below the previous one. The
        // block height is the sum of the line heights.
        line.setLineWidth(key.width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    block->layout.endLayout();
    block->height = y;
    return block;
}

void DoText(QPainter& painter, const TJDrawObject1& o, TPaintCache& cache) {
    const TTextAttrb& t = ActiveText(o);
    // An empty text, or one in the never-set colour 0, shows nothing.
    if (t.fTextR.empty() || qAlpha(t.fTextColor) == 0) return;
    const TTextBlock& block = cache.TextBlock(o, TextKeyOf(o));
    // Normalising gives boxes with a negative width or height a proper top-left corner to draw
    // from.
    const QRectF box = QRectF(o.fLeft, o.fTop, o.fWidth, o.fHeight).normalized();
    double y = box.top();
    // With a box height of 100 and a block height of 40, Center moves y down by 30 and Trailing
    // moves it down by 60. A block taller than the box gives a negative offset, so the text
    // extends past the box.
    if (o.fTextVAlign == TTextAlign::Center)
        y += (box.height() - block.height) / 2;
    else if (o.fTextVAlign == TTextAlign::Trailing)
        y += box.height() - block.height;
    painter.setOpacity(Opacity(o));
    painter.setPen(QColor::fromRgba(t.fTextColor));
    painter.setBrush(Qt::NoBrush);
    block.layout.draw(&painter, QPointF(box.left(), y));
}

}  // namespace krv
