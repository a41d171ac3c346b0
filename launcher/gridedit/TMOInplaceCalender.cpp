/*
 * Draws a 7 by 7 month grid, a heading row of weekday names over the week rows, and picks a day
 * with the left mouse button. FDate holds the shown date. Each setter that changes the date or the
 * first weekday runs ComputeLayout, which takes FMonthOffset and the selected cell FCurrent from a
 * TCalendarLayout and repaints; colour setters only repaint. Cell geometry is worked out from the
 * widget size at every paint. A press starts a pending click, moves carry the selection, and the
 * release commits the selected cell's day before OnMouseUp runs.
 */
#include "TMOInplaceCalender.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include "QtCalDate.h"

namespace krv {

namespace {
// Pixel gap after each row; seven rows have six gaps, which RowHeight takes off the height before
// dividing.
constexpr int kGridLine = 1;
}

TMOInplaceCalender::TMOInplaceCalender(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    FColor = palette().color(QPalette::Button);
    FFixedColor = FColor;
    FDayTextColor = palette().color(QPalette::WindowText);
    FDate = ToCalDate(QDate::currentDate());
    resize(160, 100);
    ComputeLayout();
}

QDate TMOInplaceCalender::Date() const {
    return ToQDate(FDate);
}

void TMOInplaceCalender::SetDate(const QDate& d) {
    if (!d.isValid() || !IsValidDate(ToCalDate(d))) return;
    TCalDate v = ToCalDate(d);
    if (v == FDate) return;
    FDate = v;
    ComputeLayout();
}

bool TMOInplaceCalender::SetYear(int v) {
    if (v == FDate.Year) return true;
    TCalDate d{v, FDate.Month, FDate.Day};
    if (!IsValidDate(d)) return false;
    FDate = d;
    ComputeLayout();
    return true;
}

bool TMOInplaceCalender::SetDay(int v) {
    if (v < 1) return false;
    // Both a day past the month's end and the current day report success and change nothing: 31 in
    // a 30-day month leaves FDate as it was.
    if (v > DaysInMonth(FDate.Year, FDate.Month) || v == FDate.Day) return true;
    FDate.Day = v;
    ComputeLayout();
    return true;
}

void TMOInplaceCalender::SetStartWeek(TMODayWeekName v) {
    if (v == FStartWeek) return;
    FStartWeek = v;
    ComputeLayout();
}

void TMOInplaceCalender::SetDayTextColor(const QColor& c) {
    if (c != FDayTextColor) FDayTextColor = c, update();
}
void TMOInplaceCalender::SetWeekEndColor(const QColor& c) {
    if (c != FWeekEndColor) FWeekEndColor = c, update();
}
void TMOInplaceCalender::SetSaturDayColor(const QColor& c) {
    if (c != FSaturDayColor) FSaturDayColor = c, update();
}
void TMOInplaceCalender::SetColor(const QColor& c) {
    if (c != FColor) FColor = c, update();
}
void TMOInplaceCalender::SetFixedColor(const QColor& c) {
    if (c != FFixedColor) FFixedColor = c, update();
}

void TMOInplaceCalender::StepMonths(int months) {
    TCalDate d = AddMonths(FDate, months);
    if (!(d == FDate)) {
        FDate = d;
        ComputeLayout();
    }
    // OnChange fires even when AddMonths gave back the same date, so every step request is
    // reported.
    if (OnChange) OnChange();
}

void TMOInplaceCalender::NextMonth() {
    StepMonths(1);
}
void TMOInplaceCalender::PrevMonth() {
    StepMonths(-1);
}
void TMOInplaceCalender::NextYear() {
    StepMonths(12);
}
void TMOInplaceCalender::PrevYear() {
    StepMonths(-12);
}

void TMOInplaceCalender::ComputeLayout() {
    TCalendarLayout lay(FDate.Year, FDate.Month, FStartWeek);
    FMonthOffset = lay.MonthOffset();
    FCurrent = lay.CellOfDay(FDate.Day);
    update();
}

// Built anew from FDate and FStartWeek on each call, so it always matches the shown month;
// GetCellText and SelectAt treat a result below 1 as a cell without a day.
int TMOInplaceCalender::DayAt(int col, int row) const {
    TCalendarLayout lay(FDate.Year, FDate.Month, FStartWeek);
    return lay.DayAt(col, row);
}

QString TMOInplaceCalender::GetCellText(int col, int row) const {
    if (col < 0 || col > 6) return {};
    if (row == 0) {
        int wd = WeekdayOfColumn(col, FStartWeek);  // Sunday = 0; Qt counts Monday = 1 to 7
        return QLocale().dayName(wd == 0 ? 7 : wd, HeadingFormat());
    }
    int d = DayAt(col, row);
    return d ? QString::number(d) : QString();
}

QLocale::FormatType TMOInplaceCalender::HeadingFormat() const {
    // The short names ("Mon", "Tue") run into each other in a narrow column at the grid's
    // font; then every heading takes the narrow name, so the row stays one style.
    const QLocale locale;
    const QFontMetrics fm(font());
    // Two pixels of margin: a 22-pixel column leaves 20 for the name.
    const int room = ColWidth() - 2;
    for (int day = 1; day <= 7; ++day)
        if (fm.horizontalAdvance(locale.dayName(day, QLocale::ShortFormat)) > room)
            return QLocale::NarrowFormat;
    return QLocale::ShortFormat;
}

// With RowHeight 13, row 2 starts at y = 2 * 14 = 28.
QRect TMOInplaceCalender::CellRect(int col, int row) const {
    // Only the heading's lower line is drawn: columns lie side by side, rows one line apart.
    return QRect(col * ColWidth(), row * (RowHeight() + kGridLine), ColWidth(), RowHeight());
}

// Linear search over the 49 cells; points in the gaps between rows or in the leftover width past
// seven columns hit no cell and give nullopt.
std::optional<TCalCell> TMOInplaceCalender::CellAt(const QPoint& pos) const {
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 7; ++col)
            if (CellRect(col, row).contains(pos)) return TCalCell{col, row};
    return std::nullopt;
}

QColor TMOInplaceCalender::CellTextColor(int col) const {
    switch (ColumnColor(col, FStartWeek)) {
        case TCalDayColor::WeekEnd:
            return FWeekEndColor;
        case TCalDayColor::Saturday:
            return FSaturDayColor;
        case TCalDayColor::DayText:
            break;
    }
    return FDayTextColor;
}

bool TMOInplaceCalender::IsTodayCell(int col, int row) const {
    int d = DayAt(col, row);
    QDate today = QDate::currentDate();
    return d >= 1 && FDate.Year == today.year() && FDate.Month == today.month() && d == today.day();
}

void TMOInplaceCalender::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    update();
}

// Integer division can leave up to six pixels unused at the right: width 160 gives 22-pixel
// columns that cover 154.
int TMOInplaceCalender::ColWidth() const {
    return width() / 7;
}
// At the default height of 100: (100 - 6) / 7 = 13, so rows sit 14 pixels apart and the last one
// ends at 6 * 14 + 13 = 97.
int TMOInplaceCalender::RowHeight() const {
    return (height() - 6 * kGridLine) / 7;
}

void TMOInplaceCalender::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), FColor);
    for (int row = 0; row < 7; ++row) {
        for (int col = 0; col < 7; ++col) {
            QRect r = CellRect(col, row);
            bool selected = row > 0 && FCurrent == TCalCell{col, row};
            p.fillRect(r, selected   ? palette().color(QPalette::Highlight)
                          : row == 0 ? FFixedColor
                                     : FColor);
            p.setPen(selected ? palette().color(QPalette::HighlightedText) : CellTextColor(col));
            QString text = GetCellText(col, row);
            QFontMetrics fm(font());
            // Text is centred by hand; TextDontClip lets a name wider than its cell spill over
            // instead of being cut.
            int x = r.left() + (r.width() - fm.horizontalAdvance(text)) / 2;
            int y = r.top() + (r.height() - fm.height()) / 2;
            p.drawText(QRect(x, y, fm.horizontalAdvance(text), fm.height()), Qt::TextDontClip,
                       text);
            // The ring goes over the text, one pixel inside the cell, in a saved painter state so
            // the next cells keep their pen and brush.
            if (IsTodayCell(col, row)) {
                p.save();
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(QPen(Qt::red, 2));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(r.adjusted(1, 1, -1, -1));
                p.restore();
            }
        }
    }
    // The heading row's lower line.
    p.setPen(palette().color(QPalette::Mid));
    int y = RowHeight();
    p.drawLine(0, y, width() - 1, y);
}

void TMOInplaceCalender::SelectAt(const QPoint& pos) {
    std::optional<TCalCell> c = CellAt(pos);
    // Only cells that hold a day can be selected.
    if (c && DayAt(c->Col, c->Row) > 0 && !(*c == FCurrent)) {
        FCurrent = *c;
        update();
    }
}

void TMOInplaceCalender::mousePressEvent(QMouseEvent* e) {
    QWidget::mousePressEvent(e);
    if (e->button() != Qt::LeftButton) return;
    // Moves and the release act only while this flag shows that the left press began on this
    // widget.
    FClickPending = true;
    SelectAt(e->position().toPoint());
}

void TMOInplaceCalender::mouseMoveEvent(QMouseEvent* e) {
    QWidget::mouseMoveEvent(e);
    // Dragging with the button held moves the selection along, as in any grid.
    if (FClickPending && (e->buttons() & Qt::LeftButton)) SelectAt(e->position().toPoint());
}

void TMOInplaceCalender::mouseReleaseEvent(QMouseEvent* e) {
    QWidget::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && FClickPending) {
        FClickPending = false;
        // A release outside the widget leaves FDate alone, though FCurrent stays on the cell the
        // drag reached.
        if (rect().contains(e->position().toPoint())) {
            int d = DayAt(FCurrent.Col, FCurrent.Row);
            if (d > 0) SetDay(d);
        }
    }
    // Runs on every release of any button, whether or not a day was committed.
    if (OnMouseUp) OnMouseUp(*e);
}

}  // namespace krv
