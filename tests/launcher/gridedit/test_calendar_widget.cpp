// The month calendar, its auto-repeat buttons and the calendar drop-down of the editor,
// offscreen.
#include <QLabel>
#include <QLocale>
#include <functional>

#include "DateText.h"
#include "EditorFixture.h"
#include "JapaneseEra.h"
#include "QtCalDate.h"
#include "TMOInplaceCalender.h"
#include "TMOPopupPanel.h"
#include "TMOSpeedButton.h"
#include "TMOStatusPanel.h"

namespace krv {
namespace {

TEST(InplaceCalender, HeadingDaysAndColours) {
    TMOInplaceCalender cal;
    cal.resize(160, 100);
    cal.SetDate(QDate(2024, 3, 14));
    EXPECT_EQ(cal.StartWeek(), TMODayWeekName::Mon);
    QLocale loc;
    const QLocale::FormatType names = cal.HeadingFormat();
    for (int col = 0; col < 7; ++col)  // Monday (Qt's 1) to Sunday (7)
        EXPECT_EQ(cal.GetCellText(col, 0), loc.dayName(col + 1, names));
    EXPECT_EQ(cal.GetCellText(4, 1), "1");
    EXPECT_EQ(cal.GetCellText(3, 1), "");
    EXPECT_EQ(cal.GetCellText(6, 5), "31");
    EXPECT_EQ(cal.GetCellText(0, 6), "");
    EXPECT_EQ(cal.CurrentCell(), (TCalCell{3, 3}));  // Thursday the 14th
    EXPECT_EQ(cal.CellTextColor(6), QColor(Qt::red));
    EXPECT_EQ(cal.CellTextColor(5), QColor(Qt::blue));
    EXPECT_EQ(cal.CellTextColor(0), cal.DayTextColor());
    cal.SetStartWeek(TMODayWeekName::Sun);
    EXPECT_EQ(cal.GetCellText(0, 0), loc.dayName(7, names));
    EXPECT_EQ(cal.GetCellText(5, 1), "1");
    EXPECT_EQ(cal.CellTextColor(0), QColor(Qt::red));
    EXPECT_EQ(cal.CellTextColor(6), QColor(Qt::blue));
}

// Sets the default locale for one test and puts the old one back.
class LocaleScope {
public:
    explicit LocaleScope(const char* name) { QLocale::setDefault(QLocale(name)); }
    ~LocaleScope() { QLocale::setDefault(FOld); }

private:
    QLocale FOld;
};

// The heading row drawn at the calendar's size: no weekday name reaches into the next
// column, in the fonts a grid uses, under English, German and Japanese names.
TEST(InplaceCalender, HeadingNamesStayInTheirColumns) {
    for (const char* name : {"en_US", "de_DE", "ja_JP"}) {
        LocaleScope scope(name);
        for (int points : {9, 12}) {
            TMOInplaceCalender cal;
            QFont f = cal.font();
            f.setPointSize(points);
            f.setBold(true);
            cal.setFont(f);
            cal.resize(160, 100);
            cal.SetDate(QDate(2024, 3, 14));
            QImage img = cal.grab().toImage();
            const int cw = 160 / 7, rh = (100 - 6) / 7;
            const QRgb fixed = cal.FixedColor().rgb();
            // Each boundary between two heading cells stays the heading's background.
            for (int col = 1; col < 7; ++col)
                for (int y = 0; y < rh; ++y)
                    EXPECT_EQ(img.pixel(col * cw, y), fixed)
                        << name << " " << points << "pt, between columns " << col - 1 << " and "
                        << col;
            if (QLocale().language() == QLocale::Japanese && points == 9)
                EXPECT_EQ(cal.HeadingFormat(), QLocale::ShortFormat) << "月, 火 fit";
        }
    }
}

TEST(InplaceCalender, OnlyTodayIsRinged) {
    TMOInplaceCalender cal;
    QDate today = QDate::currentDate();
    cal.SetDate(today);
    TCalCell c = cal.CurrentCell();
    int rings = 0;
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 7; ++col) rings += cal.IsTodayCell(col, row) ? 1 : 0;
    EXPECT_EQ(rings, 1);
    EXPECT_TRUE(cal.IsTodayCell(c.Col, c.Row));
    cal.SetDate(today.addYears(1));  // the same day a year later is not today
    EXPECT_FALSE(cal.IsTodayCell(cal.CurrentCell().Col, cal.CurrentCell().Row));
}

// Pixels of a colour within a cell.
int CountPixels(const QImage& img, const QRect& r, const std::function<bool(QRgb)>& match) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += match(img.pixel(x, y)) ? 1 : 0;
    return n;
}

TEST(InplaceCalender, PaintsTodaysRingAndTheWeekendColumns) {
    TMOInplaceCalender cal;
    cal.resize(160, 100);
    cal.SetColor(Qt::white);
    cal.SetFixedColor(Qt::white);
    cal.SetDayTextColor(Qt::black);
    cal.SetWeekEndColor(QColor(0, 170, 0));  // red is left to the ring
    cal.SetSaturDayColor(Qt::blue);
    QDate today = QDate::currentDate();
    cal.SetDate(today);
    QImage img = cal.grab().toImage();
    auto red = [](QRgb c) { return qRed(c) > 180 && qGreen(c) < 100 && qBlue(c) < 100; };
    auto green = [](QRgb c) { return qGreen(c) > 120 && qRed(c) < 80 && qBlue(c) < 80; };
    auto blue = [](QRgb c) { return qBlue(c) > 180 && qRed(c) < 80 && qGreen(c) < 80; };
    TCalCell t = cal.CurrentCell();
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 7; ++col) {
            int reds = CountPixels(img, cal.CellRect(col, row), red);
            if (col == t.Col && row == t.Row)
                EXPECT_GT(reds, 10);
            else
                EXPECT_EQ(reds, 0) << col << "," << row;
        }
    // Monday start: Saturday (column 5) blue and Sunday (column 6) in the weekend colour,
    // the heading included.
    EXPECT_GT(CountPixels(img, cal.CellRect(6, 0), green), 0);
    EXPECT_GT(CountPixels(img, cal.CellRect(5, 0), blue), 0);
    EXPECT_EQ(CountPixels(img, cal.CellRect(1, 0), green), 0);
    EXPECT_EQ(CountPixels(img, cal.CellRect(1, 0), blue), 0);
}

TEST(InplaceCalender, StepsClampAndRaiseOnChange) {
    TMOInplaceCalender cal;
    int changes = 0;
    cal.OnChange = [&] { ++changes; };
    cal.SetDate(QDate(2024, 1, 31));
    EXPECT_EQ(changes, 0);
    cal.NextMonth();
    EXPECT_EQ(cal.Date(), QDate(2024, 2, 29));
    cal.NextYear();
    EXPECT_EQ(cal.Date(), QDate(2025, 2, 28));
    cal.PrevYear();
    cal.PrevMonth();
    EXPECT_EQ(cal.Date(), QDate(2024, 1, 28));
    EXPECT_EQ(changes, 4);
    // 29 February has no year without it; a day below 1 fails; a day beyond the month is
    // ignored. The date stays.
    cal.SetDate(QDate(2024, 2, 29));
    EXPECT_FALSE(cal.SetYear(2023));
    EXPECT_FALSE(cal.SetDay(0));
    EXPECT_TRUE(cal.SetDay(30));
    EXPECT_EQ(cal.Date(), QDate(2024, 2, 29));
    EXPECT_TRUE(cal.SetYear(2028));
    EXPECT_EQ(cal.Date(), QDate(2028, 2, 29));
}

TEST(InplaceCalender, ClickOnADaySelectsItAndEmptyCellsDoNothing) {
    TMOInplaceCalender cal;
    cal.resize(160, 100);
    cal.show();
    cal.SetDate(QDate(2024, 9, 10));  // starts on a Sunday: row 1 holds only the 1st
    int ups = 0;
    cal.OnMouseUp = [&](const QMouseEvent&) { ++ups; };
    QTest::mouseClick(&cal, Qt::LeftButton, {}, cal.CellRect(2, 1).center());
    EXPECT_EQ(cal.Date(), QDate(2024, 9, 10));
    QTest::mouseClick(&cal, Qt::LeftButton, {}, cal.CellRect(3, 0).center());  // heading
    EXPECT_EQ(cal.Date(), QDate(2024, 9, 10));
    QTest::mouseClick(&cal, Qt::LeftButton, {}, cal.CellRect(0, 6).center());
    EXPECT_EQ(cal.Date(), QDate(2024, 9, 30));
    EXPECT_EQ(cal.CurrentCell(), (TCalCell{0, 6}));
    EXPECT_EQ(ups, 3);
    // Pressed on the 2nd, dragged over the empty cells to the 12th: the 12th is taken.
    QTest::mousePress(&cal, Qt::LeftButton, {}, cal.CellRect(0, 2).center());
    for (QPoint p : {cal.CellRect(0, 1).center(), cal.CellRect(3, 3).center()}) {
        QMouseEvent move(QEvent::MouseMove, p, cal.mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                         {});
        QCoreApplication::sendEvent(&cal, &move);
    }
    QTest::mouseRelease(&cal, Qt::LeftButton, {}, cal.CellRect(3, 3).center());
    EXPECT_EQ(cal.Date(), QDate(2024, 9, 12));
}

// A shown navigation button that counts its clicks.
class SpeedButton : public ::testing::Test {
protected:
    void SetUp() override {
        b.resize(14, 14);
        b.show();
        QObject::connect(&b, &TMOSpeedButton::clicked, [this] { ++clicks; });
    }
    TMOSpeedButton b;
    int clicks = 0;
};

TEST_F(SpeedButton, RepeatsWhileHeldAndStopsOnRelease) {
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(7, 7));
    EXPECT_TRUE(b.Repeating());
    EXPECT_EQ(clicks, 0);
    QTRY_VERIFY_WITH_TIMEOUT(clicks >= 2, 60000);
    int held = clicks;
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(7, 7));
    EXPECT_EQ(clicks, held + 1);  // the release over the button clicks once more
    EXPECT_FALSE(b.Repeating());
    EXPECT_FALSE(b.Held());
}

TEST_F(SpeedButton, AnotherButtonHeldRepeatsNothing) {
    QTest::mousePress(&b, Qt::RightButton, {}, QPoint(7, 7));
    EXPECT_TRUE(b.Held());
    QTest::qWait(800);  // past the first repeat and a few more
    QTest::mouseRelease(&b, Qt::RightButton, {}, QPoint(7, 7));
    EXPECT_EQ(clicks, 0);
}

TInplaceEditConfig CalendarColumn(TMODateFormat fmt) {
    TInplaceEditConfig cfg;
    cfg.ButtonStyle = TMOColumnButtonStyle::cbsCalendar;
    cfg.DateFormat = fmt;
    return cfg;
}

using CalendarEdit = EditorFixture;

TEST_F(CalendarEdit, MaskRoundTrips) {
    Open();
    struct Row {
        TMODateFormat fmt;
        const char* stored;
        const char* mask;
        QDate date;  // invalid: today
    } rows[] = {
        {TMODateFormat::dtLong, "2024年03月14日", "0000年00月00日;_", QDate(2024, 3, 14)},
        {TMODateFormat::dtShort, "24/03/14", "00/00/00;_", QDate(2024, 3, 14)},
        {TMODateFormat::dtShort, "", "00/00/00;_", QDate()},
        {TMODateFormat::dtLong, "", "0000年00月00日;_", QDate()},
        {TMODateFormat::dtShort, "99/99/99", "00/00/00;_", QDate()},
    };
    for (const Row& r : rows) {
        FEdit->LoadCell(CalendarColumn(r.fmt), r.stored);
        EXPECT_EQ(FEdit->inputMask(), r.mask);
        EXPECT_EQ(FEdit->Date(), r.date.isValid() ? r.date : QDate::currentDate()) << r.stored;
        EXPECT_EQ(FEdit->TakeText("old"), r.stored) << r.stored;
    }
    // An empty cell shows the blanks of its mask.
    FEdit->LoadCell(CalendarColumn(TMODateFormat::dtShort), "");
    EXPECT_EQ(FEdit->displayText(), "__/__/__");
    EXPECT_EQ(FEdit->text(), "//");
    // Typed digits land in the mask.
    FEdit->setCursorPosition(0);
    for (const char* c : {"2", "5", "1", "2", "3", "1"}) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, c);
        QCoreApplication::sendEvent(FEdit, &key);
    }
    EXPECT_EQ(FEdit->TakeText(""), "25/12/31");
}

TEST_F(CalendarEdit, DropDownNavigatesAndTakesTheClickedDay) {
    Open();
    FEdit->LoadCell(CalendarColumn(TMODateFormat::dtLong), "2024年03月14日");
    Click(FEdit, ButtonPoint());
    ASSERT_TRUE(FEdit->CalendarVisible());
    TMOPopupPanel* popup = FEdit->PopCalPanel();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->y(), FEdit->mapToGlobal(QPoint(0, FEdit->height())).y());
    auto* title = popup->findChild<QLabel*>("FTitleLabel");
    auto* status = popup->findChild<TMOStatusPanel*>("FStatusPanel");
    auto* cal = popup->findChild<TMOInplaceCalender*>("FCalendar");
    ASSERT_TRUE(title && status && cal);
    EXPECT_EQ(title->text(), "2024年3月");
    EXPECT_EQ(status->text(),
              "今日: " + QString::fromStdString(FormatEraDate(ToCalDate(QDate::currentDate()))));
    EXPECT_EQ(cal->Date(), QDate(2024, 3, 14));
    EXPECT_TRUE(FEdit->hasFocus());

    auto* nextMonth = popup->findChild<TMOSpeedButton*>("FButton2");
    auto* prevYear = popup->findChild<TMOSpeedButton*>("FButton0");
    ASSERT_TRUE(nextMonth && prevYear);
    // Raised buttons whose glyphs show black triangles over the button face (the glyph's
    // silver is transparent).
    EXPECT_FALSE(prevYear->autoRaise());
    QImage glyph = prevYear->icon().pixmap(10, 10).toImage();
    EXPECT_EQ(glyph.pixelColor(0, 9).alpha(), 0);
    EXPECT_EQ(glyph.pixelColor(2, 5), QColor(Qt::black));
    QTest::mouseClick(nextMonth, Qt::LeftButton, {}, QPoint(7, 7));
    EXPECT_EQ(title->text(), "2024年4月");
    QTest::mouseClick(prevYear, Qt::LeftButton, {}, QPoint(7, 7));
    EXPECT_EQ(title->text(), "2023年4月");
    EXPECT_TRUE(FEdit->hasFocus());

    // April 2023 starts on a Saturday: row 1 column 0 is empty and keeps the popup open.
    QTest::mouseClick(cal, Qt::LeftButton, {}, cal->CellRect(0, 1).center());
    EXPECT_TRUE(FEdit->CalendarVisible());
    // A day clicked with a modifier, or while another button is held, moves the date there
    // but keeps the popup open.
    QTest::mouseClick(cal, Qt::LeftButton, Qt::ShiftModifier, cal->CellRect(3, 3).center());
    EXPECT_TRUE(FEdit->CalendarVisible());
    EXPECT_EQ(cal->Date(), QDate(2023, 4, 13));
    QPoint day = cal->CellRect(4, 3).center();
    QMouseEvent press(QEvent::MouseButtonPress, day, cal->mapToGlobal(day), Qt::LeftButton,
                      Qt::LeftButton | Qt::RightButton, {});
    QCoreApplication::sendEvent(cal, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, day, cal->mapToGlobal(day), Qt::LeftButton,
                        Qt::RightButton, {});
    QCoreApplication::sendEvent(cal, &release);
    EXPECT_TRUE(FEdit->CalendarVisible());
    EXPECT_EQ(cal->Date(), QDate(2023, 4, 14));
    QTest::mouseClick(cal, Qt::LeftButton, {}, cal->CellRect(3, 4).center());  // the 20th
    EXPECT_FALSE(FEdit->CalendarVisible());
    EXPECT_EQ(FEdit->text(), "2023年04月20日");
    EXPECT_EQ(FEdit->Date(), QDate(2023, 4, 20));
    EXPECT_EQ(FEdit->TakeText(""), "2023年04月20日");
}

TEST_F(CalendarEdit, StatusLineGoesToTodayAndFocusLossCloses) {
    Open();
    FEdit->LoadCell(CalendarColumn(TMODateFormat::dtShort), "20/01/05");
    FEdit->ShowCalendar();
    auto* status = FEdit->PopCalPanel()->findChild<TMOStatusPanel*>("FStatusPanel");
    EXPECT_EQ(status->toolTip(), "ここをダブルクリックすると\n今日に移動します。");
    QTest::mouseDClick(status, Qt::LeftButton);
    EXPECT_EQ(FEdit->Calendar()->Date(), QDate::currentDate());
    FOther->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(FEdit->CalendarVisible());
    EXPECT_EQ(FEdit->text(), QString::fromStdString(FormatDateText(ToCalDate(QDate::currentDate()),
                                                                   TMODateFormat::dtShort)));
}

TEST_F(CalendarEdit, OpensAboveNearTheScreenBottomAndClosesOnASecondArrowClick) {
    int bottom = QGuiApplication::primaryScreen()->geometry().bottom();
    Open(bottom - 80);
    FEdit->LoadCell(CalendarColumn(TMODateFormat::dtShort), "");
    EXPECT_EQ(FEdit->Date(), QDate::currentDate());
    Click(FEdit, ButtonPoint());
    ASSERT_TRUE(FEdit->CalendarVisible());
    TMOPopupPanel* popup = FEdit->PopCalPanel();
    EXPECT_EQ(popup->y() + popup->height(), FEdit->mapToGlobal(QPoint(0, 0)).y());
    Click(FEdit, ButtonPoint());
    EXPECT_FALSE(FEdit->CalendarVisible());
}

TEST_F(CalendarEdit, ClickElsewhereClosesTheCalendar) {
    Open();
    FOther->setFocusPolicy(Qt::NoFocus);  // a click that moves no focus
    FEdit->LoadCell(CalendarColumn(TMODateFormat::dtShort), "24/03/14");
    FEdit->ShowCalendar();
    FEdit->Calendar()->NextMonth();
    QTest::mouseClick(FOther, Qt::LeftButton);
    EXPECT_FALSE(FEdit->CalendarVisible());
    EXPECT_EQ(FEdit->TakeText(""), "24/04/14");
}

// Date texts and masks of calendar cells under the locale in force when a cell opens.
TEST_F(CalendarEdit, DateFormsFollowTheLocale) {
    Open();
    struct Row {
        const char* locale;
        TMODateFormat fmt;
        const char* mask;
        const char* stored;  // opens on 14 March 2024, shown again in the same form
    } rows[] = {
        {"ja_JP", TMODateFormat::dtShort, "00/00/00;_", "24/03/14"},
        {"ja_JP", TMODateFormat::dtLong, "0000年00月00日;_", "2024年03月14日"},
        {"en_US", TMODateFormat::dtShort, "00/00/00;_", "03/14/24"},
        {"en_GB", TMODateFormat::dtShort, "00/00/00;_", "14/03/24"},
        {"de_DE", TMODateFormat::dtShort, "00.00.00;_", "14.03.24"},
        {"en_US", TMODateFormat::dtLong, "", "Thursday, March 14, 2024"},
    };
    for (const Row& r : rows) {
        LocaleScope scope(r.locale);
        FEdit->LoadCell(CalendarColumn(r.fmt), r.stored);
        EXPECT_EQ(FEdit->inputMask(), r.mask) << r.locale;
        EXPECT_EQ(FEdit->Date(), QDate(2024, 3, 14)) << r.locale << " " << r.stored;
        // Through the drop-down and back: the editor writes the date in the same form.
        Click(FEdit, ButtonPoint());
        Click(FEdit, ButtonPoint());
        EXPECT_EQ(FEdit->TakeText("old"), r.stored) << r.locale;
    }
    // An English long date has no Japanese characters.
    LocaleScope scope("en_GB");
    FEdit->LoadCell(CalendarColumn(TMODateFormat::dtLong), "");
    Click(FEdit, ButtonPoint());
    Click(FEdit, ButtonPoint());
    EXPECT_FALSE(FEdit->text().contains(QStringLiteral("年"))) << FEdit->text().toStdString();
    EXPECT_TRUE(FEdit->text().contains(QString::number(QDate::currentDate().year())));
}

}  // namespace
}  // namespace krv
