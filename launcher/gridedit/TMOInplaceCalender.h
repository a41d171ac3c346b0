#pragma once

#include <QColor>
#include <QDate>
#include <QLocale>
#include <QWidget>
#include <functional>
#include <optional>

class QMouseEvent;

#include "CalendarLayout.h"

namespace krv {

// The month calendar of a calendar cell's drop-down: a heading row of weekday names and six
// week rows, laid out from StartWeek with day 1 always in the first week row. It never takes
// the keyboard focus; a click on a day selects it.
class TMOInplaceCalender : public QWidget {
    Q_OBJECT
public:
    explicit TMOInplaceCalender(QWidget* parent = nullptr);

    QDate Date() const;
    void SetDate(const QDate& d);
    int Year() const { return FDate.Year; }
    int Month() const { return FDate.Month; }
    int Day() const { return FDate.Day; }
    // False, leaving the date alone, when the day does not exist in that year (29 February).
    bool SetYear(int v);
    // False when v is below 1; a day beyond the month is ignored.
    bool SetDay(int v);

    TMODayWeekName StartWeek() const { return FStartWeek; }
    void SetStartWeek(TMODayWeekName v);

    QColor DayTextColor() const { return FDayTextColor; }
    QColor WeekEndColor() const { return FWeekEndColor; }
    QColor SaturDayColor() const { return FSaturDayColor; }
    QColor Color() const { return FColor; }
    QColor FixedColor() const { return FFixedColor; }
    void SetDayTextColor(const QColor& c);
    void SetWeekEndColor(const QColor& c);
    void SetSaturDayColor(const QColor& c);
    void SetColor(const QColor& c);
    void SetFixedColor(const QColor& c);

    // Steps of one month or one year; a day missing in the target month becomes its last day.
    // Each raises OnChange.
    void NextMonth();
    void PrevMonth();
    void NextYear();
    void PrevYear();

    // Weekday name in the heading row, the day number in a week cell, empty elsewhere.
    QString GetCellText(int col, int row) const;
    // The weekday names of the heading: the locale's short ones when they fit a column at
    // the calendar's font, else its narrow ones.
    QLocale::FormatType HeadingFormat() const;
    TCalCell CurrentCell() const { return FCurrent; }
    QRect CellRect(int col, int row) const;
    std::optional<TCalCell> CellAt(const QPoint& pos) const;
    // The colour a cell's text takes when it is not selected.
    QColor CellTextColor(int col) const;
    // Whether a cell carries today's ring.
    bool IsTodayCell(int col, int row) const;

    std::function<void()> OnChange;
    // Every mouse release, after a click on a day has moved the date there.
    std::function<void(const QMouseEvent&)> OnMouseUp;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void ComputeLayout();
    void StepMonths(int months);
    void SelectAt(const QPoint& pos);
    int DayAt(int col, int row) const;
    int ColWidth() const;
    int RowHeight() const;

    TCalDate FDate;
    int FMonthOffset = 0;
    TMODayWeekName FStartWeek = TMODayWeekName::Mon;
    TCalCell FCurrent;
    QColor FDayTextColor;
    QColor FWeekEndColor = Qt::red;
    QColor FSaturDayColor = Qt::blue;
    QColor FColor;
    QColor FFixedColor;
    bool FClickPending = false;
};

}  // namespace krv
