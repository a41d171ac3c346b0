#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <string>

#include "BarPicture.h"
#include "FieldText.h"
#include "GridItem.h"

namespace krv {

// Where the parts of a 40-pixel row item lie, from its left edge, for an item this wide.
struct TGridRowLayout {
    QRect icon;                 // SkinFMXImage6: 34 x 32, left margin 15
    QRect text1, text2, text3;  // SkinFMXImage7 to 9: 96, 102 and 178 wide, 32 high
    QRect bar;                  // SkinFMXImage11: 89 x 25, top 5, right 20
    QRect toggle;               // SkinFMXImage10: 57 x 40, right 20
};
TGridRowLayout GridRowLayout(int width);

// Header item: its picture (47 x 32 at (4, 4)) and caption left.
inline constexpr int kHeaderIconCount = 10;
QRect HeaderIconRect();
QRect HeaderCaptionRect(int width);

// The pictures of the three image lists: ten header pictures, three pairs of state icons
// (off, on) and the switch's off, on and no-value pictures. Null for an index out of range.
QImage HeaderIcon(int index);
QImage StateIcon(int index);
QImage SwitchPicture(TSwitchState state);

// A text rendered into a 100 x 35 transparent picture, bottom-aligned, without wrap.
QImage RenderFieldText(const QString& text, const TTextStyle& style);
// The start of a panel text that a row or header can show: a field may be megabytes long,
// and only its first characters are decoded.
QString DrawnText(const std::string& text);
// The 80 x 20 bar picture of a track or progress row.
QImage RenderBar(const TBarGeometry& g);

// Draws picture into box scaled to fit, keeping its proportions, centred.
void DrawFitted(QPainter& p, const QRect& box, const QImage& picture);

}  // namespace krv
