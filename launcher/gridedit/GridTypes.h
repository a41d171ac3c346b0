#pragma once

#include <cstdint>

namespace krv {

// The typed-column grid's column kinds, shared by its model, its painting, its in-place
// editors and the drop-down calendar. Values keep their order: launcher forms store them.
enum class TInputDataType { dtString, dtInteger, dtFloat };

enum class TMOColumnButtonStyle {
    cbsList,
    cbsDropList,
    cbsEllipsis,
    cbsCheckBox,
    cbsSimple,
    cbsSpin,
    cbsCalendar,
    cbsButton
};

enum class TAlignmentV { tavTop, tavCenter, tavBottom };

enum class TMOGridStyle { mgsNormal, mgsStriped };

enum class TMODateFormat { dtLong, dtShort };

// Letter case a column's editor forces on what is typed.
enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// Spin editor limits: equal MinValue and MaxValue mean no limits.
struct TMOSpinButtonOption {
    int Increment = 1;
    int MaxValue = 0;
    int MinValue = 0;
};

// Colours of a calendar column's drop-down calendar, 0xAARRGGBB.
struct TMOMonthCalColors {
    uint32_t MonthFixedColor = 0xFFFFFFFF;
    uint32_t MonthBackColor = 0xFFFFFFFF;
    uint32_t SaturDayColor = 0xFF0000FF;
    uint32_t TitleBackColor = 0xFF99B4D1;  // an active window caption
    uint32_t TitleTextColor = 0xFFFFFFFF;
    uint32_t WeekEndColor = 0xFFFF0000;
    uint32_t DayTextColor = 0xFF000000;  // window text
};

}  // namespace krv
