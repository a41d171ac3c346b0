// Default painting of one cell of the typed-column grid.
#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

#include "MOStringGrid.h"

namespace krv {

namespace {

// Centre, and any value not listed, gives vertical centring.
int VerticalFlag(TAlignmentV v) {
    switch (v) {
        case TAlignmentV::tavTop:
            return Qt::AlignTop;
        case TAlignmentV::tavBottom:
            return Qt::AlignBottom;
        case TAlignmentV::tavCenter:
            break;
    }
    return Qt::AlignVCenter;
}

void DrawFocusFrame(QPainter& p, QWidget* widget, const QRect& r) {
    QStyleOptionFocusRect opt;
    opt.initFrom(widget);
    opt.rect = r;
    // Marked as a keyboard focus change, so styles that draw focus frames only after keyboard use
    // still draw this one.
    opt.state |= QStyle::State_KeyboardFocusChange;
    widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, widget);
}

}  // namespace

void TMOStringGrid::PaintCell(QPainter& p, int col, int row, const QRect& rect,
                              TGridDrawState state) {
    QRect r = rect;
    // r goes by reference: the hook sees the rectangle as the default painting left it, usually
    // inset by a pixel, while the focus frame below uses the cell's own rectangle.
    if (DefaultDrawing) PaintDefault(p, col, row, r, state);
    if (OnDrawCell) OnDrawCell(p, col, row, r, state);
    if (state.focused && !state.fixed && hasFocus())
        DrawFocusFrame(p, this, rect.adjusted(1, 1, -1, -1));
}

void TMOStringGrid::PaintDefault(QPainter& p, int col, int row, QRect& r, TGridDrawState state) {
    const TMOGridModel& m = *fModel;
    // A column past the column count paints nothing, not even the background.
    if (col >= m.ColCount()) return;
    const TMOGridModel::TPaintText paint = m.PaintText(col, row);
    QString text = paint.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const bool rowSelect = RowSelect();
    // The dotted frame of a selected cell that is not the current one.
    auto selectionFrame = [&](const QRect& at) {
        if (state.selected && !state.focused && !rowSelect) DrawFocusFrame(p, this, at);
    };
    const TMOGridColumn& column = m.Column(col);
    int flags;
    if (state.fixed) {
        // The fixed cell's face, as the base grid paints it.
        p.fillRect(r, palette().color(QPalette::Button));
        p.setFont(column.FixCellFont);
        flags = int(column.FixAlignment) | VerticalFlag(column.FixAlignmentV);
    } else {
        p.fillRect(r, m.GetBrushColor(col, row));
        if (column.ButtonStyle() == TMOColumnButtonStyle::cbsCheckBox) {
            // A 14-pixel strip centred on the cell; e.g. a cell 40 wide and 10 high at the origin
            // gives left 13, side 10 and a 10 by 10 box at (15, 0).
            const int left = r.left() + r.width() / 2 - 7;
            // The frame control draws a square box centred in the 14-pixel strip, not one
            // stretched over the row's height.
            const int side = std::min(14, r.height());
            QStyleOptionButton box;
            box.initFrom(this);
            box.rect = QRect(left + (14 - side) / 2, r.top() + (r.height() - side) / 2, side, side);
            box.state |= text == QLatin1String("1") ? QStyle::State_On : QStyle::State_Off;
            box.state |= QStyle::State_Enabled;
            style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &p, this);
            r.adjust(1, 1, -1, -1);
            selectionFrame(r);
            // Check-box cells draw no text.
            return;
        }
        p.setFont(column.Font);
        flags = int(column.Alignment) | VerticalFlag(column.AlignmentV);
    }
    if (!paint.multiLine) flags |= Qt::TextSingleLine;
    r.adjust(1, 1, -1, -1);
    p.setPen(palette().color(QPalette::Text));

    if (!state.fixed && column.ButtonStyle() == TMOColumnButtonStyle::cbsButton) {
        // With the inset above this nets one pixel out on each side at the cell's full height.
        r.adjust(-2, -1, 2, 1);  // one pixel beyond the cell sideways
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = r;
        // Sunken while the held button is on this cell.
        const bool held = FButtonDown == QPoint(col, row);
        button.state |= held ? QStyle::State_Sunken : QStyle::State_Raised;
        button.state |= QStyle::State_Enabled;
        style()->drawControl(QStyle::CE_PushButtonBevel, &button, &p, this);
        DrawGridButton(p, col, row, r);
        p.drawText(r, flags, text);  // one line: data cells never break
        selectionFrame(r);
        return;
    }

    if (fDoTextColor) {
        QColor cl1 = p.pen().color(), cl2;
        // The hook may change cl1; the text is drawn in that colour and the pen is put back
        // afterwards.
        fDoTextColor(col, row, cl1, cl2);
        const QPen old = p.pen();
        p.setPen(cl1);
        p.drawText(r, flags, text);
        p.setPen(old);
    } else {
        // Highlight fill only in row selection with the fill option on and no text-colour hook.
        if (fbFillForcus && state.selected && rowSelect) {
            p.fillRect(r, palette().color(QPalette::Highlight));
            p.setPen(palette().color(QPalette::HighlightedText));
        }
        if (paint.multiLine) {
            // Multi-line text is centred vertically whatever the alignment says.
            const QRect measured = p.boundingRect(r, flags, text);
            // Half the unused height goes above the text: a 40-pixel rectangle holding 20 pixels
            // of text moves down 10, then the text is top-aligned.
            r.setTop(r.top() + (r.height() - measured.height()) / 2);
            flags = (flags & ~Qt::AlignVertical_Mask) | Qt::AlignTop;
        }
        p.drawText(r, flags, text);
    }
    selectionFrame(r);
}

}  // namespace krv
