// The list and detail texts of an alarm, the filters and the document kind.
#include <gtest/gtest.h>

#include "AlarmBytes.h"
#include "AlarmTexts.h"

namespace krv {
namespace {

// 2024-03-05 06:07:08 as wall-clock seconds.
constexpr uint32_t kT1 = 1709618828;
// An hour after kT1, used as a recovery time (fDt2).
constexpr uint32_t kT2 = kT1 + 3600;

// List slots: 0 is the caption, 1 is caption 2, 2 is "LEVEL n, status", 3 is the occurrence time
// as yy/mm/dd hh:mm:ss, 4 is info 1, and 5 is the recovery time. Slot 5 stays empty while fDt2 is
// 0.
TEST(AlarmTexts, ListAndDetail) {
    auto r = Alarm(1, kT1, 0, 3, "HIGH", "Tank A");
    const auto list = AlarmListTexts(r);
    EXPECT_EQ(list[0], "Tank A");
    EXPECT_EQ(list[1], "Cap2 1");
    EXPECT_EQ(list[2], "LEVEL 3, HIGH");
    EXPECT_EQ(list[3], "24/03/05 06:07:08");
    EXPECT_EQ(list[4], "Info1");
    EXPECT_EQ(list[5], "");
    r.fDt2 = kT2;
    EXPECT_EQ(AlarmListTexts(r)[5], "24/03/05 07:07:08");
    // Detail rows print a four-digit year and join the two times with two spaces. Once fDt2 goes
    // back to 0, row 0 holds only the occurrence time.
    const auto rows = AlarmDetailRows(r);
    EXPECT_EQ(rows[0], "2024/03/05 06:07:08  2024/03/05 07:07:08");
    EXPECT_EQ(rows[1], "LEVEL 3   HIGH");
    EXPECT_EQ(rows[4], "Cap3");
    EXPECT_EQ(rows[9], "Info5");
    r.fDt2 = 0;
    EXPECT_EQ(AlarmDetailRows(r)[0], "2024/03/05 06:07:08");
}

// "Active" hides alarms that have a recovery time, and "unread" hides alarms whose fiReaded is
// set. Text is a plain case-sensitive substring match, untrimmed, over caption 1, caption 2, the
// level line, info 1 and both times. Caption 3, info 2 and the comment count are not searched.
TEST(AlarmTexts, FilterTable) {
    auto activeUnread = Alarm(1, kT1, 0, 3, "HIGH", "Tank");
    auto recoveredRead = Alarm(2, kT1, kT2, 1, "LOW", "Pump");
    recoveredRead.fiReaded = 1;
    auto level3 = Alarm(3, kT1, kT2, 3, "X", "Valve");
    level3.fiComment = 42;
    const struct {
        const char* name;
        // A reference, so each case checks one of the three alarm objects above as they were set
        // up.
        const TAlarmRec1& r;
        bool active, unread;
        std::string text;
        bool shown;
    } cases[] = {
        {"no filter", recoveredRead, false, false, "", true},
        {"active only hides recovered", recoveredRead, true, false, "", false},
        {"active only keeps active", activeUnread, true, false, "", true},
        {"unread only hides read", recoveredRead, false, true, "", false},
        {"both keep active unread", activeUnread, true, true, "", true},
        {"both hide recovered unread", level3, true, true, "", false},
        {"level line", level3, false, false, "LEVEL 3", true},
        {"level line of level 1", recoveredRead, false, false, "LEVEL 3", false},
        {"case-sensitive", activeUnread, false, false, "tank", false},
        {"caption 2", activeUnread, false, false, "Cap2", true},
        {"caption 3 is not searched", activeUnread, false, false, "Cap3", false},
        {"info 1", activeUnread, false, false, "Info1", true},
        {"info 2 is not searched", activeUnread, false, false, "Info2", false},
        {"comment count is not searched", level3, false, false, "42", false},
        {"occurrence time", activeUnread, false, false, "24/03/05 06:07", true},
        {"recovery time", level3, false, false, "07:07:08", true},
        {"no trimming", activeUnread, false, false, " Tank", false},
    };
    // The case name is streamed into the failure message so a failing row can be identified.
    for (const auto& c : cases) {
        EXPECT_EQ(AlarmShown(c.r, c.active, c.unread, c.text), c.shown) << c.name;
    }
}

// The extension match ignores case but needs the dot and nothing after "pdf". A bare name "pdf" or
// an extension ".pdfx" is not a PDF.
TEST(AlarmTexts, PdfByExtension) {
    EXPECT_TRUE(IsPdfDocument("/c/manual.pdf"));
    EXPECT_TRUE(IsPdfDocument("/c/manual.PdF"));
    EXPECT_FALSE(IsPdfDocument("/c/clip.mp4"));
    EXPECT_FALSE(IsPdfDocument("/c/pdf"));
    EXPECT_FALSE(IsPdfDocument("/c/x.pdfx"));
}

}  // namespace
}  // namespace krv
