#pragma once

#include <QPainter>
#include <QTextLayout>
#include <cstdint>
#include <memory>
#include <string>

#include "DrawObject.h"

namespace krv {

class TPaintCache;

// What an object's text layout depends on.
struct TTextKey {
    std::string text;
    std::string family;
    int32_t pixelSize = 0;
    float width = 0;
    TTextAlign hAlign = TTextAlign::Center;
    bool operator==(const TTextKey&) const = default;
};
TTextKey TextKeyOf(const TJDrawObject1& o);

// A text laid out in lines from y = 0 down, wrapped at words to the key's width.
struct TTextBlock {
    QTextLayout layout;
    double height = 0;
};
std::unique_ptr<TTextBlock> LayoutText(const TTextKey& key);

// The active text of the object in its box: font size in page units, plain style, word
// wrapped at the box's width, aligned on both axes, at the object's opacity. Not clipped to
// the box. An empty text draws nothing.
void DoText(QPainter& painter, const TJDrawObject1& o, TPaintCache& cache);

}  // namespace krv
